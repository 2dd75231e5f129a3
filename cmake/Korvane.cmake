# Shared build helpers.

# Qt warns "XDG_RUNTIME_DIR not set" in every test of a session without one; such
# sessions give the tests a private folder (0700, as Qt requires) in the build tree.
set(KORVANE_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
if("$ENV{XDG_RUNTIME_DIR}" STREQUAL "")
  set(_korvane_runtime "${CMAKE_BINARY_DIR}/test-runtime")
  file(MAKE_DIRECTORY "${_korvane_runtime}")
  file(CHMOD "${_korvane_runtime}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  list(APPEND KORVANE_TEST_ENVIRONMENT "XDG_RUNTIME_DIR=${_korvane_runtime}")
endif()

# korvane_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [TIMEOUT <seconds>])
# One GoogleTest executable; every case becomes a ctest entry. GUI tests get a
# QGuiApplication (offscreen unless a display is set), others a QCoreApplication.
# Each case may run for TIMEOUT seconds (120 unless given).
function(korvane_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Instrumented code runs a few times slower.
  if(KORVANE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE korvane_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE korvane_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${KORVANE_TEST_ENVIRONMENT}"
               TIMEOUT ${T_TIMEOUT})
endfunction()
