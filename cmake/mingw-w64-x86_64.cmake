# mingw-w64-x86_64.cmake -- cross build of the Windows x86-64 program and
# its tests; the tests run under Wine (wine64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARVELKIT_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
