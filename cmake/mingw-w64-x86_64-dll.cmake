# Cross build for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64,
# the posix-threads compilers, which std::thread needs), linked against the
# compiler's runtime DLLs. Qt for Windows is built with this file
# (scripts/windows-qt); the static engine build adds to it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELLNOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELLNOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLNOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLNOR_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLNOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
