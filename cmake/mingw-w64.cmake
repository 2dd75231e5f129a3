# Cross-builds the Windows program with mingw-w64 (POSIX threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows SDK (scripts/windows-sdk): Qt for Windows and the libraries the app links.
# Given as -DKORVANE_WINDOWS_SDK=<folder> or in the environment.
if(NOT KORVANE_WINDOWS_SDK AND DEFINED ENV{KORVANE_WINDOWS_SDK})
  set(KORVANE_WINDOWS_SDK "$ENV{KORVANE_WINDOWS_SDK}")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_WINDOWS_SDK)
if(KORVANE_WINDOWS_SDK)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KORVANE_WINDOWS_SDK})
  list(APPEND CMAKE_PREFIX_PATH ${KORVANE_WINDOWS_SDK})
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVANE_WINDOWS_SDK}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  # Qt's build tools (moc, rcc, qmlcachegen ...) are the machine's own Qt of the same version.
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# korvane.exe carries the C++ runtime and threads inside it, so it needs nothing from
# mingw (host/windows links it with -static). The DLLs built with the SDK share the
# runtime DLLs that Qt itself uses.
