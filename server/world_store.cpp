// Which store a location names.
#include "server/world_store.h"

#include <string_view>

#include "server/sqlite_store.h"
#ifdef ORMEN_WITH_POSTGRES
#include "server/postgres_store.h"
#endif

namespace ormen::world {

std::unique_ptr<WorldStore> OpenWorldStore(const std::string& location, std::string& error) {
  const std::string_view where = location;
  // The prefix is tested whether or not PostgreSQL is built in; without it such a location gives
  // an error here instead of reaching SQLite as a file path. Any other text that isn't empty is
  // taken as a path.
  if (where.starts_with("postgresql://") || where.starts_with("postgres://")) {
#ifdef ORMEN_WITH_POSTGRES
    return OpenPostgresStore(location, error);
#else
    error = "PostgreSQL support is not built in";
    return nullptr;
#endif
  }
  if (location.empty()) {
    error = "no database named";
    return nullptr;
  }
  return OpenSqliteStore(location, error);
}

}  // namespace ormen::world
