// The stores' shared suite (tests/server/world_store_suite.h) over the
// PostgreSQL store, each store in a new database of the test program's own
// PostgreSQL cluster.
#include <filesystem>
#include <memory>
#include <string>

#include "server/postgres_store.h"
#include "tests/server/postgres_cluster.h"
#include "tests/server/world_store_suite.h"

namespace ormen::world::testing {
namespace {

std::unique_ptr<WorldStore> MakePostgresStore(const std::filesystem::path&) {
  PostgresCluster& cluster = PostgresCluster::Shared();
  const std::string url = cluster.NewDatabase();
  EXPECT_FALSE(url.empty()) << cluster.Error();
  if (url.empty()) return nullptr;
  std::string error;
  std::unique_ptr<WorldStore> store = OpenWorldStore(url, error);
  EXPECT_NE(store, nullptr) << error;
  return store;
}

INSTANTIATE_TEST_SUITE_P(Postgres, WorldStoreSuite,
                         ::testing::Values(StoreMaker{"Postgres", MakePostgresStore}),
                         StoreMakerName);

}  // namespace
}  // namespace ormen::world::testing
