# Cross-builds for x86_64 Windows (mingw-w64, POSIX threads) against korvane's
# Windows SDK. The SDK keeps a copy of this file in <sdk>/share/korvane/ and finds
# itself from there; a build that uses this copy from the checkout names the SDK
# with -DKORVANE_WINDOWS_SDK=<folder> (scripts/windows-sdk --print-prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KORVANE_WINDOWS_SDK)
  # The SDK's own copy (<sdk>/share/korvane/): the SDK is two folders up, from its first
  # step on, before any package of it is installed.
  if(CMAKE_CURRENT_LIST_DIR MATCHES "/share/korvane$")
    get_filename_component(KORVANE_WINDOWS_SDK "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  elseif(DEFINED ENV{KORVANE_WINDOWS_SDK})
    set(KORVANE_WINDOWS_SDK "$ENV{KORVANE_WINDOWS_SDK}")
  endif()
endif()
# try_compile projects read the toolchain again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH ${KORVANE_WINDOWS_SDK} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc, rcc, qmlcachegen, ...) come from the host's Qt of the same
# version, Debian's /usr.
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt")
if(EXISTS /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host's Qt CMake packages")
endif()
