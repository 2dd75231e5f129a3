# Shared build helpers.

# Test programs are not what ships: most of their compile is instantiating coroutine frames,
# mocks and templates, which -Og with line tables builds in under half the time of -O2 -g.
# The libraries they test keep the build type's flags.
set(KORVANE_TEST_COMPILE_OPTIONS "-Og;-g1" CACHE STRING "Extra compile options of the test programs")

# The test folders of one area share one program (two when some of its tests need a GUI
# application): a program per file linked the whole app dozens of times and parsed the same
# headers in every one. The area is the folder's name up to its first "_", with these joined.
set(KORVANE_TEST_AREAS
  session=server devserver=server
  card=cards
  cash=accounts expenses=accounts
  notifications=sync push=sync)

# korvane_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [TIMEOUT <seconds>])
# Adds GoogleTest sources to their area's test program; every case becomes a ctest entry. GUI
# tests get a QGuiApplication (offscreen unless a display is set), others a QCoreApplication.
# Each case may run for TIMEOUT seconds (120 unless given; the largest of an area's calls).
# NAME names the group in the CMake file only; KORVANE_TEST_PROGRAM is set to the program's
# target for the caller's own settings of it.
function(korvane_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Instrumented code runs a few times slower.
  if(KORVANE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()

  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  string(REGEX REPLACE "_.*" "" area "${folder}")
  foreach(pair IN LISTS KORVANE_TEST_AREAS)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(area STREQUAL from)
      set(area ${to})
    endif()
  endforeach()
  if(T_GUI)
    set(program ${area}_gui_tests)
  else()
    set(program ${area}_tests)
  endif()

  if(NOT TARGET ${program})
    add_executable(${program})
    set_target_properties(${program} PROPERTIES UNITY_BUILD_MODE GROUP)
    target_compile_options(${program} PRIVATE ${KORVANE_TEST_COMPILE_OPTIONS})
    if(KORVANE_SANITIZE)
      # The tests' own code under AddressSanitizer only: the undefined-behaviour checks are for
      # the libraries, and over the tests' mocks and templates they doubled the compile.
      target_compile_options(${program} PRIVATE -fno-sanitize=undefined)
    endif()
    if(T_GUI)
      target_link_libraries(${program} PRIVATE korvane_test_main_gui)
    else()
      target_link_libraries(${program} PRIVATE korvane_test_main)
    endif()
    set_target_properties(${program} PROPERTIES KORVANE_TEST_TIMEOUT ${T_TIMEOUT})
    # The cases are listed once the area's last folder has added its sources.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}/tests\"
      CALL korvane_discover_tests ${program} \"${CMAKE_CURRENT_BINARY_DIR}\")")
  else()
    get_target_property(timeout ${program} KORVANE_TEST_TIMEOUT)
    if(T_TIMEOUT GREATER timeout)
      set_target_properties(${program} PROPERTIES KORVANE_TEST_TIMEOUT ${T_TIMEOUT})
    endif()
  endif()
  set(sources)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND sources ${src})
  endforeach()
  target_sources(${program} PRIVATE ${sources})
  # A program's sources compile as one unit: the headers of a test unit are most of its
  # compile. A file whose helpers share a name with another file's of the program keeps them,
  # and its tests, in a namespace named after the file.
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$")
      set_source_files_properties(${src} TARGET_DIRECTORY ${program} PROPERTIES UNITY_GROUP ${program})
    endif()
  endforeach()
  target_link_libraries(${program} PRIVATE ${T_LIBS})
  set(KORVANE_TEST_PROGRAM ${program} PARENT_SCOPE)
endfunction()

function(korvane_discover_tests program folder)
  get_target_property(timeout ${program} KORVANE_TEST_TIMEOUT)
  if(WIN32)
    # Cross-built: one entry per program, run under Wine with the program's DLLs found in
    # bundle/ (tests/windows/run gives the prefix and the display).
    add_test(NAME ${program} COMMAND ${KORVANE_WINE} $<TARGET_FILE:${program}>)
    # The SDK's bin/ after it: what only the tests import (Qt Test) is not part of the bundle.
    set_tests_properties(${program} PROPERTIES
      ENVIRONMENT "WINEPATH=${KORVANE_WINE_BUNDLE}\\;Z:${KORVANE_WINDOWS_SDK}/bin" TIMEOUT ${timeout})
    add_dependencies(${program} korvane_bundle_runtime)
    return()
  endif()
  # One variable only: the discovery splits the properties at every ";". The test main
  # points KORVANE_SOURCE_DIR at the source tree.
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${folder}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${timeout})
endfunction()
