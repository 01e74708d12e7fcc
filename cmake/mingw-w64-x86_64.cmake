# Cross build for 64-bit Windows with MinGW-w64 (the compilers of
# mingw-w64-x86_64-dll.cmake). Programs are linked statically, so that they
# need no DLL of the compiler's beside them, and run here under Wine
# (scripts/wine-run) for their tests.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-dll.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine, in a Wine prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
