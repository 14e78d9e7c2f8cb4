# The verifier (server/verify.*): the library the server links and its tests.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

add_library(ormen_world_verify STATIC
  ${PROJECT_SOURCE_DIR}/server/verify.cpp
  ${PROJECT_SOURCE_DIR}/server/worker_protocol.cpp)
target_link_libraries(ormen_world_verify PUBLIC ormen_game OpenSSL::Crypto)

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  # The verdicts of replays and names, in-process.
  add_executable(world_verify_test ${PROJECT_SOURCE_DIR}/tests/server/world_verify_test.cpp)
  target_link_libraries(world_verify_test PRIVATE ormen_world_verify ormen_test_support
                                                  GTest::gtest_main)
  target_compile_definitions(world_verify_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(world_verify_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
