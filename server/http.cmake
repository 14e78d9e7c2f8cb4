# The HTTP front of ormen-server: the listener and its limits (Boost.Beast),
# the router, the API's handlers, the page's files, /healthz and /metrics.
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
add_library(ormen_world_http STATIC
  ${PROJECT_SOURCE_DIR}/server/api.cpp
  ${PROJECT_SOURCE_DIR}/server/beast_request.cpp
  ${PROJECT_SOURCE_DIR}/server/http_exchange.cpp
  ${PROJECT_SOURCE_DIR}/server/http_message.cpp
  ${PROJECT_SOURCE_DIR}/server/http_server.cpp
  ${PROJECT_SOURCE_DIR}/server/metrics.cpp
  ${PROJECT_SOURCE_DIR}/server/router.cpp
  ${PROJECT_SOURCE_DIR}/server/static_files.cpp
  ${PROJECT_SOURCE_DIR}/server/token_buckets.cpp)
target_include_directories(ormen_world_http PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ormen_world_http PUBLIC Boost::headers nlohmann_json::nlohmann_json
                                              Threads::Threads)
# Boost.Beast 1.74's parser, inlined under the sanitizers, draws a false
# -Wmaybe-uninitialized from GCC 12 (inside boost::optional's storage).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${PROJECT_SOURCE_DIR}/server/beast_request.cpp
                              ${PROJECT_SOURCE_DIR}/server/http_exchange.cpp
                              ${PROJECT_SOURCE_DIR}/server/http_server.cpp
                              PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
endif()
# Asio's own threads, no deprecated names.
target_compile_definitions(ormen_world_http PUBLIC BOOST_ASIO_NO_DEPRECATED)

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  # The front's tests, on real loopback connections in-process (unit), and
  # those that start ormen-server or a process of their own (program).
  foreach(server_test server_http_test)
    add_executable(${server_test} ${PROJECT_SOURCE_DIR}/tests/server/${server_test}.cpp)
    target_link_libraries(${server_test} PRIVATE ormen_server_service ormen_test_support
                                                 GTest::gtest_main)
    target_compile_definitions(${server_test} PRIVATE
      ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${server_test} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "ORMEN_DATA_DIR=${PROJECT_SOURCE_DIR}/data" LABELS unit
      DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endforeach()
endif()

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  add_executable(server_program_test ${PROJECT_SOURCE_DIR}/tests/server/server_program_test.cpp)
  target_link_libraries(server_program_test PRIVATE ormen_world_http ormen_test_support
                                                    GTest::gtest_main)
  add_dependencies(server_program_test ormen-server)
  target_compile_definitions(server_program_test PRIVATE
    ORMEN_SERVER_PROGRAM="$<TARGET_FILE:ormen-server>")
  gtest_discover_tests(server_program_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS program DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()

# The front's benchmark, run by hand (bench/server/table_reads.cpp).
if(ORMEN_BUILD_BENCHMARKS)
  add_executable(table_reads ${PROJECT_SOURCE_DIR}/bench/server/table_reads.cpp)
  target_link_libraries(table_reads PRIVATE ormen_world_http)
endif()
