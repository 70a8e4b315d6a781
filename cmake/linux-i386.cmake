# The Linux i386 program, built on an x86-64 Debian machine with the
# multilib compilers and the i386 libraries (scripts/dependencies.sh).
# Its tests run natively, or where the kernel cannot, through qemu; the
# filesystem tools they call stay 64-bit.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# -m32 everywhere, and 64-bit file offsets for the C library's own file
# calls (fopen, stat, lseek) beside the platform layer's *64 calls: the
# flags reach every target, GoogleTest's included.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# This build exists for its tests: line tables are all a failure report
# or a debugger's backtrace needs, and full debug info took a third of the
# compile time of every object.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")

# The libraries are the i386 ones of the multiarch tree; the x86-64
# directories are never searched, so no 64-bit zlib, ncursesw or gpm is
# picked by mistake.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH
  /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64
  /usr/lib/x86_64-linux-gnu/cmake /usr/include/x86_64-linux-gnu)
# Build tools (ccache, python3) are the machine's own, never looked up
# under a root path.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Debian ships GoogleTest's sources for other architectures: the tests build
# it here with the flags above instead of linking the x86-64 library.
set(TARVELKIT_GTEST_SOURCE /usr/src/googletest)

# pkg-config (which the curses lookup asks) reads the i386 package files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# A kernel that runs no 32-bit programs (some virtual machines) runs them
# through qemu's user-mode emulator, named here rather than registered with
# the kernel, so that a run changes nothing on the machine: CTest and the
# test listings start the test programs through it, and the tests start the
# programs they run through it too (tests/CMakeLists.txt).
execute_process(COMMAND /lib/ld-linux.so.2 --help RESULT_VARIABLE runs_32_bit OUTPUT_QUIET ERROR_QUIET)
if(NOT runs_32_bit EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-i386-static)
endif()
