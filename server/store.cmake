# The stores of the world table (server/world_store.h): SQLite here, and
# PostgreSQL when server/postgres.cmake defines the target
# ormen_world_postgres (with OpenPostgresStore of server/postgres_store.h):
# OpenWorldStore then opens "postgresql://" locations through it, else it
# answers that PostgreSQL is not built in.
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
add_library(ormen_world_store STATIC
  ${PROJECT_SOURCE_DIR}/server/world_store.cpp
  ${PROJECT_SOURCE_DIR}/server/sqlite_store.cpp)
target_include_directories(ormen_world_store PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(ormen_world_store PUBLIC cxx_std_20)
# Evaluated when the build is generated, so postgres.cmake may come later.
target_compile_definitions(ormen_world_store PUBLIC
  $<$<TARGET_EXISTS:ormen_world_postgres>:ORMEN_WITH_POSTGRES>)
target_link_libraries(ormen_world_store PUBLIC SQLite::SQLite3 Threads::Threads
  $<TARGET_NAME_IF_EXISTS:ormen_world_postgres>)

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  # The stores' shared suite (tests/server/world_store_suite.h) over SQLite,
  # and what only the SQLite store has: its migrations, a writer killed.
  add_executable(sqlite_store_test ${PROJECT_SOURCE_DIR}/tests/server/sqlite_store_test.cpp)
  target_link_libraries(sqlite_store_test PRIVATE ormen_world_store ormen_test_support
                                                  GTest::gtest_main)
  gtest_discover_tests(sqlite_store_test
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ORMEN_DATA_DIR=${PROJECT_SOURCE_DIR}/data" LABELS unit
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endif()

if(ORMEN_BUILD_BENCHMARKS AND benchmark_FOUND)
  add_executable(store_bench ${PROJECT_SOURCE_DIR}/bench/server/store_bench.cpp)
  target_link_libraries(store_bench PRIVATE ormen_world_store benchmark::benchmark)
endif()
