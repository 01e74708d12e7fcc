# Cross build of the whole program for 64-bit Windows (MinGW-w64) against the
# Qt kit scripts/windows-qt builds: the program links Qt's DLLs and the
# compiler's runtime DLLs (both in the kit's bin/), and its tests run here
# under Wine, which finds them through WINEPATH. The kit is QUELLNOR_WINDOWS_QT (a cache variable or
# the environment's), else the one scripts/windows-qt makes from the Qt
# source tarball in shared/ beside the checkout.
if(NOT QUELLNOR_WINDOWS_QT AND DEFINED ENV{QUELLNOR_WINDOWS_QT})
  set(QUELLNOR_WINDOWS_QT "$ENV{QUELLNOR_WINDOWS_QT}")
endif()
if(NOT QUELLNOR_WINDOWS_QT)
  set(tarball "${CMAKE_CURRENT_LIST_DIR}/../../shared/qtbase-6.1.2-src.tar.xz")
  if(NOT EXISTS "${tarball}")
    message(FATAL_ERROR "No Qt kit for Windows: set QUELLNOR_WINDOWS_QT, or put ${tarball} in place and run scripts/windows-qt")
  endif()
  file(SHA256 "${tarball}" hash)
  string(SUBSTRING "${hash}" 0 16 hash)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(cache "$ENV{XDG_CACHE_HOME}/quellnor")
  else()
    set(cache "$ENV{HOME}/.cache/quellnor")
  endif()
  set(QUELLNOR_WINDOWS_QT "${cache}/qtbase-6.1.2-mingw-w64-${hash}")
endif()
# try_compile runs this file again, in projects of its own: the environment
# carries the kit to them.
set(ENV{QUELLNOR_WINDOWS_QT} "${QUELLNOR_WINDOWS_QT}")
if(NOT EXISTS "${QUELLNOR_WINDOWS_QT}/.complete")
  message(FATAL_ERROR "No Qt kit for Windows at ${QUELLNOR_WINDOWS_QT}: run scripts/windows-qt")
endif()

# Qt's own toolchain file: the kit's copy of mingw-w64-x86_64-dll.cmake, the
# kit's prefix and its host tools.
include("${QUELLNOR_WINDOWS_QT}/target/lib/cmake/Qt6/qt.toolchain.cmake")

# Test programs run under Wine with the kit's DLLs (Qt's and the compiler's
# runtime) on its path, and Qt's plugins (the platform plugin) from the kit.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "WINEPATH=Z:${QUELLNOR_WINDOWS_QT}/target/bin"
        "QT_PLUGIN_PATH=Z:${QUELLNOR_WINDOWS_QT}/target/plugins"
        "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
