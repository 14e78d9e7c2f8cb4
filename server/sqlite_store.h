// The SQLite store: the world table in one file, written by one thread that
// commits every waiting entry at once, read by connections of their own.
#pragma once

#include <memory>
#include <string>

#include "server/world_store.h"

struct sqlite3;

namespace ormen::world {

// The schema version this build writes: the number of its migrations.
int SqliteSchemaVersion();

struct SqliteOptions {
  // How long a connection waits for another one's lock (a second server
  // setting the file up, an operator's hide in another process) before the
  // store answers that it is unavailable.
  int busy_milliseconds = 10000;
};

// Opens (or makes) the SQLite file at `path`, in WAL mode, and brings its
// schema up to SqliteSchemaVersion(). Null with a one-line `error` when it
// cannot, or when the file was made by a newer version (left unchanged).
std::unique_ptr<WorldStore> OpenSqliteStore(const std::string& path, std::string& error,
                                            const SqliteOptions& options = {});

// Brings the schema of `db` (at most) up to version `up_to`, in one
// transaction that holds the write lock (a second opener waits for it).
// False with `error` when it cannot, or when `db` is newer than this build.
bool MigrateSqlite(sqlite3* db, int up_to, std::string& error);

}  // namespace ormen::world
