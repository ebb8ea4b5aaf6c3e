# Tests: GoogleTest programs registered with CTest.
include(CTest)
find_package(GTest REQUIRED)
include(GoogleTest)

# qvr_add_gtest(NAME name SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [LABELS ...])
function(qvr_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}" LABELS "${T_LABELS}")
endfunction()
