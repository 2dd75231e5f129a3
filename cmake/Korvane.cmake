# Shared build helpers.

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
  # One variable only: the discovery splits the properties at every ";". The test main
  # points KORVANE_SOURCE_DIR at the source tree.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${T_TIMEOUT})
endfunction()
