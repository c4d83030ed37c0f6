# trondel_layer(<name> [DEPS <layers/targets>...])
# Builds src/<name>/*.cpp into the static library trondel_<name>. Files ending in _windows.cpp build only
# for Windows and those ending in _posix.cpp everywhere else (only src/plataforma has such files).
function(trondel_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  if(NOT srcs)  # a floor not built yet
    add_library(trondel_${name} INTERFACE)
    target_include_directories(trondel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(trondel_${name} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(trondel_${name} STATIC ${srcs})
  target_include_directories(trondel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # Static libraries pass their floors on to whoever links them.
  target_link_libraries(trondel_${name} PUBLIC ${L_DEPS})
endfunction()

# trondel_test(<name> [DB] [LOCALE] LIBS <targets>...)
# One GoogleTest executable per area from tests/<area>/*.cpp. LOCALE: the tests run in the user's
# locale, and a second time under pt_BR.UTF-8 (decimal comma), with the suffix ".pt_BR".
function(trondel_test name)
  cmake_parse_arguments(T "DB;GUI;LOCALE" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)  # an area without tests yet
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The shared helpers (database, stand-ins) are the Linux build's; the Windows one has the platform's
  # tests alone.
  if(TARGET trondel_testsupport)
    target_link_libraries(test_${name} PRIVATE trondel_testsupport)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    TRONDEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TRONDEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One variable per property: gtest_discover_tests splits a list value and would swallow what follows.
  set(props ENVIRONMENT "TRONDEL_TESTDB_INFO=${TRONDEL_TESTDB_DIR}/server.info"
            ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  if(T_DB)
    list(APPEND props FIXTURES_REQUIRED testdb)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
  if(T_LOCALE)
    target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/locale/UserLocale.cpp)
    list(TRANSFORM props REPLACE "^QT_QPA_PLATFORM=set:offscreen$" "LC_ALL=set:pt_BR.UTF-8")
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST TEST_SUFFIX ".pt_BR" PROPERTIES ${props})
  endif()
endfunction()
