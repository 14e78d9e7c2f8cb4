// The PostgreSQL store: one database shared by several servers. OpenWorldStore
// calls it for a "postgresql://" (or "postgres://") location when the build
// has it (the target ormen_world_postgres, which defines it).
#pragma once

#include <memory>
#include <string>

#include "server/world_store.h"

namespace ormen::world {

// Connects to the database `location` names and brings its schema up to this
// version. Null with a one-line `error` when it cannot.
std::unique_ptr<WorldStore> OpenPostgresStore(const std::string& location, std::string& error);

}  // namespace ormen::world
