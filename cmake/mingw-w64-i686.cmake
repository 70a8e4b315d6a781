# mingw-w64-i686.cmake -- cross build of the Windows i686 program and its
# tests; the tests run under Wine (wine32).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TARVELKIT_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
