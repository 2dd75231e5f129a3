# cmake -DSDK=<Windows SDK> -DBUNDLE=<bundle/> -DOBJDUMP=<objdump> -P deploy.cmake
# Copies into the bundle what the built program loads from the SDK, and every DLL those
# need in turn (the names its files import, followed until none is left). DLLs of Windows
# itself stay out.
cmake_policy(VERSION 3.25)

# What Qt loads by name at run time rather than by import.
set(qt_plugins
  platforms/qwindows.dll           # the window system
  tls/qschannelbackend.dll         # https through Windows' own TLS
  imageformats/qjpeg.dll           # member photos
  imageformats/qsvg.dll            # the logo and icons
  iconengines/qsvgicon.dll)
# Without it the program counts the PC as always online: it syncs on its timer and after
# local changes, not the moment a connection comes back.
set(wanted_plugins networkinformation/qnetworklistmanager.dll)
foreach(plugin IN LISTS qt_plugins wanted_plugins)
  if(NOT EXISTS ${SDK}/plugins/${plugin})
    if(plugin IN_LIST wanted_plugins)
      message(WARNING "The Windows SDK has no ${plugin}: the program will not notice a connection coming back")
      continue()
    endif()
    message(FATAL_ERROR "The Windows SDK has no ${plugin}")
  endif()
  get_filename_component(folder ${plugin} DIRECTORY)
  file(COPY ${SDK}/plugins/${plugin} DESTINATION ${BUNDLE}/${folder})
endforeach()
# The QML modules the app imports (QtQuick, Controls with the Basic style, Layouts, Shapes,
# and QtQml's own).
foreach(module QtQml QtQuick)
  file(COPY ${SDK}/qml/${module} DESTINATION ${BUNDLE}/qml PATTERN "*.qmltypes" EXCLUDE)
endforeach()
file(WRITE ${BUNDLE}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nQmlImports = qml\n")
file(COPY ${SDK}/data/icudtl.dat DESTINATION ${BUNDLE}/data)

# DLLs found in the SDK's bin/ (Qt, ICU, the libraries, and the mingw runtime that they
# and the program's DLLs share).
file(GLOB_RECURSE queue ${BUNDLE}/*.exe ${BUNDLE}/*.dll ${BUNDLE}/data/app.so)
list(FILTER queue EXCLUDE REGEX "_test\\.exe$")
set(seen)
set(missing)
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump cannot read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  foreach(line IN LISTS names)
    string(REPLACE "DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${key})
    if(EXISTS ${BUNDLE}/${name})
      continue()
    endif()
    file(GLOB candidate LIST_DIRECTORIES false ${SDK}/bin/${name})
    if(candidate)
      file(COPY ${candidate} DESTINATION ${BUNDLE})
      list(APPEND queue ${BUNDLE}/${name})
    elseif(key MATCHES "^(qt6|lib|icu|sqlite|qcoro|qt6keychain|phonenumber|qrencode|korvane)")
      list(APPEND missing ${name})
    endif()
  endforeach()
endwhile()
if(missing)
  message(FATAL_ERROR "The program needs DLLs that neither it nor the SDK has: ${missing}")
endif()
