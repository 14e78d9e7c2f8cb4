# The verifier (server/verify.*) and its sandboxed workers: the library the
# server links, ormen-verify-worker (the process each verification runs in),
# their tests and the benchmark of the verification's limit.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORMEN_SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
find_package(Threads REQUIRED)

# Installed out of the way of the commands, found from the server's own
# place: the installed server looks in ../libexec/ormen-server from bin/.
set(ORMEN_VERIFY_WORKER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/ormen-server)
file(RELATIVE_PATH ORMEN_VERIFY_WORKER_FROM_PROGRAM /${CMAKE_INSTALL_BINDIR}
     /${ORMEN_VERIFY_WORKER_DIR}/ormen-verify-worker)
add_library(ormen_world_verify STATIC
  ${PROJECT_SOURCE_DIR}/server/verify.cpp
  ${PROJECT_SOURCE_DIR}/server/verify_worker.cpp
  ${PROJECT_SOURCE_DIR}/server/worker_pool.cpp
  ${PROJECT_SOURCE_DIR}/server/worker_protocol.cpp)
target_link_libraries(ormen_world_verify PUBLIC ormen_game OpenSSL::Crypto PkgConfig::ORMEN_SECCOMP
                                                Threads::Threads)
set_source_files_properties(${PROJECT_SOURCE_DIR}/server/worker_pool.cpp PROPERTIES
  COMPILE_DEFINITIONS ORMEN_VERIFY_WORKER_FROM_PROGRAM="${ORMEN_VERIFY_WORKER_FROM_PROGRAM}")

add_executable(ormen-verify-worker ${PROJECT_SOURCE_DIR}/server/verify_worker_main.cpp)
target_link_libraries(ormen-verify-worker PRIVATE ormen_world_verify)
install(TARGETS ormen-verify-worker RUNTIME DESTINATION ${ORMEN_VERIFY_WORKER_DIR})

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  # The verdicts of replays and names, in-process.
  add_executable(world_verify_test ${PROJECT_SOURCE_DIR}/tests/server/world_verify_test.cpp)
  target_link_libraries(world_verify_test PRIVATE ormen_world_verify ormen_test_support
                                                  GTest::gtest_main)
  target_compile_definitions(world_verify_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(world_verify_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)

  # The pool with real worker processes; a worker that opens a file once
  # shut in, to show the filter kills it (built for the test only).
  add_executable(world_sandbox_probe ${PROJECT_SOURCE_DIR}/tests/server/world_sandbox_probe.cpp)
  target_link_libraries(world_sandbox_probe PRIVATE ormen_world_verify)
  add_executable(world_worker_pool_test ${PROJECT_SOURCE_DIR}/tests/server/world_worker_pool_test.cpp)
  target_link_libraries(world_worker_pool_test PRIVATE ormen_world_verify ormen_test_support
                                                       GTest::gtest_main)
  add_dependencies(world_worker_pool_test ormen-verify-worker world_sandbox_probe)
  target_compile_definitions(world_worker_pool_test PRIVATE
    ORMEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORMEN_VERIFY_WORKER="$<TARGET_FILE:ormen-verify-worker>"
    ORMEN_SANDBOX_PROBE="$<TARGET_FILE:world_sandbox_probe>")
  gtest_discover_tests(world_worker_pool_test WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS program DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()

# The verification's limit, in-process and through the pool, over games the
# player bot plays (run by hand: bench/server/verify_limit.cpp says how).
if(ORMEN_BUILD_BENCHMARKS AND TARGET ormen_test_support)
  add_executable(verify_limit ${PROJECT_SOURCE_DIR}/bench/server/verify_limit.cpp)
  target_link_libraries(verify_limit PRIVATE ormen_world_verify ormen_test_support)
  add_dependencies(verify_limit ormen-verify-worker)
endif()
