# mingw-w64-common.cmake -- what the two Windows toolchains share: Debian's
# mingw-w64 compilers of TARVELKIT_TRIPLET, and Wine to run the tests.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GoogleTest needs std::thread and std::mutex,
# which the win32 model lacks.
set(CMAKE_C_COMPILER ${TARVELKIT_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVELKIT_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVELKIT_TRIPLET}-windres)

# Libraries, headers and packages come from the triplet's sysroot only;
# programs (the build tools) from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVELKIT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the compiler's runtime, the thread library and
# zlib are linked in, so no DLL of the build machine (nor Wine's own
# zlib1.dll) is needed to run it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)

# Line tables are all a failure report or a debugger's backtrace needs;
# full debug info took a third of the compile time of every object.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
