# Helpers of the Windows tree.

# The version block follows the version of record, "<a>.<b>.<c>+<build>".
if(NOT KORVANE_VERSION_TEXT MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\+([0-9]+)$")
  message(FATAL_ERROR "KORVANE_VERSION_TEXT must look like 1.2.3+4, not '${KORVANE_VERSION_TEXT}'")
endif()
set(KORVANE_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")

# korvane_module_version(<target> <file name> [VERSION <text>])
# Gives a library of the program its version block; VERSION only for test stand-ins
# of another release.
function(korvane_module_version target file)
  cmake_parse_arguments(V "" "VERSION" "" ${ARGN})
  set(module_version ${KORVANE_VERSION_TEXT})
  if(V_VERSION)
    set(module_version ${V_VERSION})
  endif()
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\+([0-9]+)$" ok "${module_version}")
  set(KORVANE_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
  set(module_file ${file})
  get_filename_component(module_name ${file} NAME_WE)
  set(module_description "korvane ${module_name}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/module_version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
