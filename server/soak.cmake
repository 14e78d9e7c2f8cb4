# The server's checks under load: nothing acknowledged is lost when the
# server is killed (tests/server/nothing_lost_test.cpp, and scripts/soak-server
# at length), and the figures of submissions through the real server
# (bench/server/submissions.cpp, bench/server/tables.lua), and each defence
# tried against it (bench/server/defences.cpp).
if(ORMEN_BUILD_BENCHMARKS AND TARGET ormen_test_support)
  # Real games of the player bot, written to a folder.
  add_executable(make_games ${PROJECT_SOURCE_DIR}/bench/server/make_games.cpp)
  target_link_libraries(make_games PRIVATE ormen_test_support)
  # The nothing-lost check at length (scripts/soak-server runs it).
  add_executable(nothing_lost ${PROJECT_SOURCE_DIR}/bench/server/nothing_lost.cpp)
  target_link_libraries(nothing_lost PRIVATE ormen_world_store ormen_world_http ormen_test_support)
  add_dependencies(nothing_lost ormen-server make_games)
  # Durable verified submissions through the real server, with the
  # verification's limit in-process beside them.
  add_executable(submissions ${PROJECT_SOURCE_DIR}/bench/server/submissions.cpp)
  target_link_libraries(submissions PRIVATE ormen_world_verify ormen_world_http ormen_test_support)
  add_dependencies(submissions ormen-server ormen-verify-worker)
  target_compile_definitions(submissions PRIVATE ORMEN_SERVER_PROGRAM="$<TARGET_FILE:ormen-server>")
  # Each of the server's defences tried against the real server, with an
  # honest client beside the attack (run by hand; it prints what came back).
  add_executable(defences ${PROJECT_SOURCE_DIR}/bench/server/defences.cpp)
  target_link_libraries(defences PRIVATE ormen_world_http ormen_test_support)
  add_dependencies(defences ormen-server ormen-verify-worker)
  target_compile_definitions(defences PRIVATE ORMEN_SERVER_PROGRAM="$<TARGET_FILE:ormen-server>"
    ORMEN_REPLAY_DIR="${PROJECT_SOURCE_DIR}/tests/data/replays")
endif()

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  add_executable(nothing_lost_test ${PROJECT_SOURCE_DIR}/tests/server/nothing_lost_test.cpp)
  target_link_libraries(nothing_lost_test PRIVATE ormen_world_store ormen_world_http
                                                  ormen_test_support GTest::gtest_main)
  add_dependencies(nothing_lost_test ormen-server)
  target_compile_definitions(nothing_lost_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORMEN_SERVER_PROGRAM="$<TARGET_FILE:ormen-server>")
  gtest_discover_tests(nothing_lost_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ORMEN_DATA_DIR=${PROJECT_SOURCE_DIR}/data" LABELS program
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
