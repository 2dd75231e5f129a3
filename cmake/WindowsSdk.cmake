# The libraries of the Windows SDK (scripts/windows-sdk) that the app, the engine, the
# plug-ins and the test programs link, found in KORVANE_WINDOWS_SDK.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network Qml Quick QuickControls2 Svg Concurrent Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network Qml)
find_package(SQLite3 REQUIRED)
set(ICU_ROOT ${KORVANE_WINDOWS_SDK})
find_package(ICU REQUIRED COMPONENTS uc i18n)

# The app links libphonenumber by its library name.
find_package(libphonenumber CONFIG QUIET)
if(TARGET libphonenumber::phonenumber-shared)
  add_library(phonenumber INTERFACE)
  target_link_libraries(phonenumber INTERFACE libphonenumber::phonenumber-shared)
elseif(TARGET libphonenumber::phonenumber)
  add_library(phonenumber INTERFACE)
  target_link_libraries(phonenumber INTERFACE libphonenumber::phonenumber)
else()
  find_library(KORVANE_PHONENUMBER_LIBRARY NAMES phonenumber REQUIRED)
  find_path(KORVANE_PHONENUMBER_INCLUDE phonenumbers/phonenumberutil.h REQUIRED)
  add_library(phonenumber UNKNOWN IMPORTED)
  set_target_properties(phonenumber PROPERTIES IMPORTED_LOCATION ${KORVANE_PHONENUMBER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${KORVANE_PHONENUMBER_INCLUDE})
endif()

# Built without Boost: its headers then take std::mutex, and say so only when told.
target_compile_definitions(phonenumber INTERFACE I18N_PHONENUMBERS_USE_STDMUTEX)

# The ICU data the program carries as data\icudtl.dat.
set(KORVANE_ICU_DATA_FILE ${KORVANE_WINDOWS_SDK}/data/icudtl.dat)
if(NOT EXISTS ${KORVANE_ICU_DATA_FILE})
  message(FATAL_ERROR "The Windows SDK has no ICU data at ${KORVANE_ICU_DATA_FILE}")
endif()

# The test programs run under Wine and find the program's DLLs in bundle/ (Wine's own
# search path variable; Windows paths under the Z: drive).
find_program(KORVANE_WINE wine)
set(KORVANE_WINE_BUNDLE "Z:${CMAKE_BINARY_DIR}/bundle")

# The test programs link GoogleTest as tests/windows builds it with the cross compiler (whose
# own CMake names the targets so already).
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
endif()
if(NOT TARGET GTest::gmock)
  add_library(GTest::gmock ALIAS gmock)
endif()
