# ormen-server, the program: its command line, the service put together from
# the server's parts (programs/server_service.cpp: the store, the pool of
# verifying workers, the HTTP front) and the listener.
add_library(ormen_server_service STATIC ${PROJECT_SOURCE_DIR}/programs/server_service.cpp)
target_link_libraries(ormen_server_service PUBLIC ormen_world_http ormen_world_verify
                                                  ormen_world_store ormen_start)
add_executable(ormen-server ${PROJECT_SOURCE_DIR}/programs/server_main.cpp)
target_link_libraries(ormen-server PRIVATE ormen_server_service)
# The server starts its workers from beside it in the build tree.
add_dependencies(ormen-server ormen-verify-worker)
# The page scripts/web builds, served by default when the program runs from
# this build folder.
target_compile_definitions(ormen-server PRIVATE
  ORMEN_SERVER_BUILD_DIR="${PROJECT_BINARY_DIR}"
  ORMEN_SERVER_BUILD_WEB="${PROJECT_SOURCE_DIR}/build-web/web")
# A service, not a game to play: in bin/ in every layout (the worker's path
# from it, ORMEN_VERIFY_WORKER_FROM_PROGRAM, is reckoned from bin/).
install(TARGETS ormen-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/ormen-server.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/dist/ormen-server.service DESTINATION lib/systemd/system)

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  # The service put together in-process with real workers: a full queue, a
  # game out of time, the figures on /metrics.
  add_executable(server_service_test ${PROJECT_SOURCE_DIR}/tests/server/server_service_test.cpp)
  target_link_libraries(server_service_test PRIVATE ormen_server_service ormen_test_support
                                                    GTest::gtest_main)
  add_dependencies(server_service_test ormen-verify-worker)
  target_compile_definitions(server_service_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORMEN_VERIFY_WORKER="$<TARGET_FILE:ormen-verify-worker>")
  gtest_discover_tests(server_service_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS program DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)

  # The real ormen-server on a loopback port with a SQLite file and its
  # workers, as a player's page and an operator use it.
  add_executable(server_end_to_end_test
    ${PROJECT_SOURCE_DIR}/tests/server/server_end_to_end_test.cpp)
  target_link_libraries(server_end_to_end_test PRIVATE ormen_world_http SQLite::SQLite3
                                                       ormen_test_support GTest::gtest_main)
  add_dependencies(server_end_to_end_test ormen-server ormen-verify-worker ormen-headless)
  target_compile_definitions(server_end_to_end_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORMEN_SERVER_PROGRAM="$<TARGET_FILE:ormen-server>"
    ORMEN_HEADLESS_PROGRAM="$<TARGET_FILE:ormen-headless>")
  gtest_discover_tests(server_end_to_end_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ORMEN_DATA_DIR=${PROJECT_SOURCE_DIR}/data" LABELS program
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()

# Two real ormen-servers on one PostgreSQL database of a cluster of the
# test's own (with the PostgreSQL store's part, server/postgres.cmake).
if(ORMEN_BUILD_TESTS AND BUILD_TESTING AND TARGET ormen_postgres_cluster)
  add_executable(two_servers_test ${PROJECT_SOURCE_DIR}/tests/server/two_servers_test.cpp)
  target_link_libraries(two_servers_test PRIVATE ormen_world_http ormen_postgres_cluster
                                                 ormen_test_support GTest::gtest_main)
  add_dependencies(two_servers_test ormen-server ormen-verify-worker)
  target_compile_definitions(two_servers_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORMEN_SERVER_PROGRAM="$<TARGET_FILE:ormen-server>")
  gtest_discover_tests(two_servers_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS program
               ENVIRONMENT "ORMEN_DATA_DIR=${PROJECT_SOURCE_DIR}/data;ORMEN_PG_BINDIR=${ORMEN_PG_BINDIR}"
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
