# The PostgreSQL store (libpq): OpenWorldStore opens it for a
# "postgresql://" or "postgres://" location. Without libpq the server is
# built with the SQLite store alone. Its tests start a real PostgreSQL 15
# server of their own (scripts/pg-temp), which the build then needs.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ORMEN_LIBPQ QUIET IMPORTED_TARGET libpq)
endif()
if(NOT ORMEN_LIBPQ_FOUND)
  message(STATUS "libpq not found: ormen-server is built without its PostgreSQL store")
  return()
endif()
find_package(Threads REQUIRED)

add_library(ormen_world_postgres STATIC ${PROJECT_SOURCE_DIR}/server/postgres_store.cpp)
target_include_directories(ormen_world_postgres PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ormen_world_postgres PUBLIC PkgConfig::ORMEN_LIBPQ Threads::Threads)
# server/store.cmake links it into ormen_world_store and defines
# ORMEN_WITH_POSTGRES there when this target exists.

if(ORMEN_BUILD_TESTS AND BUILD_TESTING)
  find_program(ORMEN_PG_INITDB initdb PATHS /usr/lib/postgresql/15/bin NO_DEFAULT_PATH)
  if(NOT ORMEN_PG_INITDB)
    message(FATAL_ERROR "The PostgreSQL store's tests need PostgreSQL 15's server "
                        "(/usr/lib/postgresql/15/bin/initdb): scripts/setup.sh installs postgresql-15")
  endif()
  get_filename_component(ORMEN_PG_BINDIR ${ORMEN_PG_INITDB} DIRECTORY)
  # A PostgreSQL cluster of a test program's own (tests/server/postgres_cluster.h).
  add_library(ormen_postgres_cluster STATIC ${PROJECT_SOURCE_DIR}/tests/server/postgres_cluster.cpp)
  target_include_directories(ormen_postgres_cluster PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(ormen_postgres_cluster PUBLIC
    ORMEN_PG_TEMP="${PROJECT_SOURCE_DIR}/scripts/pg-temp" ORMEN_PG_BINDIR="${ORMEN_PG_BINDIR}")
  target_link_libraries(ormen_postgres_cluster PUBLIC PkgConfig::ORMEN_LIBPQ)

  foreach(postgres_test postgres_cluster_test postgres_store_test)
    add_executable(${postgres_test} ${PROJECT_SOURCE_DIR}/tests/server/${postgres_test}.cpp)
    target_link_libraries(${postgres_test} PRIVATE ormen_world_postgres ormen_postgres_cluster
                                                   ormen_test_support GTest::gtest_main)
    gtest_discover_tests(${postgres_test}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      PROPERTIES LABELS program ENVIRONMENT "ORMEN_PG_BINDIR=${ORMEN_PG_BINDIR}"
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES)
  endforeach()
endif()

# The stores' shared suite over PostgreSQL, through OpenWorldStore: with the
# SQLite store's part (server/store.cmake), which brings the suite.
if(ORMEN_BUILD_TESTS AND BUILD_TESTING AND TARGET ormen_world_store
   AND EXISTS ${PROJECT_SOURCE_DIR}/tests/server/world_store_suite.h)
  add_executable(postgres_suite_test ${PROJECT_SOURCE_DIR}/tests/server/postgres_suite_test.cpp)
  target_link_libraries(postgres_suite_test PRIVATE ormen_world_store ormen_postgres_cluster
                                                    ormen_test_support GTest::gtest_main)
  gtest_discover_tests(postgres_suite_test
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS program
               ENVIRONMENT "ORMEN_DATA_DIR=${PROJECT_SOURCE_DIR}/data;ORMEN_PG_BINDIR=${ORMEN_PG_BINDIR}"
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endif()

# Its speed against a real server (by hand: build/postgres_store_bench).
if(ORMEN_BUILD_BENCHMARKS AND TARGET ormen_postgres_cluster)
  add_executable(postgres_store_bench ${PROJECT_SOURCE_DIR}/bench/server/postgres_store_bench.cpp)
  target_link_libraries(postgres_store_bench PRIVATE ormen_world_postgres ormen_postgres_cluster)
endif()
