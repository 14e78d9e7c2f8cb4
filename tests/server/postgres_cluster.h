// A real PostgreSQL 15 server for the tests of the PostgreSQL store: a
// throwaway cluster made by scripts/pg-temp in a folder of /tmp, listening
// on a Unix socket there only, run as nobody when the tests run as root. One
// cluster serves a test program: made at its first use, removed when the
// program ends, by its own exit or any other way (a watcher process, left
// behind at the start, removes it when the program is gone). Each test takes
// a fresh database of it.
#pragma once

#include <string>

namespace ormen::world::testing {

class PostgresCluster {
 public:
  // The test program's cluster, started at the first call.
  static PostgresCluster& Shared();

  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;
  ~PostgresCluster();

  // Empty while the cluster is there; else why it could not be made.
  const std::string& Error() const { return error_; }

  // Makes a new empty database and gives its URL,
  // "postgresql:///NAME?host=DIR&port=5432&user=ormen"; empty (with Error())
  // when it could not.
  std::string NewDatabase();

  // Stops the server (a fast shutdown: connections are closed, the data
  // kept) and starts it again; false (with Error()) when it did not.
  bool Stop();
  bool Start();

  // The folder of the cluster (its socket, data and logs).
  const std::string& Folder() const { return folder_; }

 private:
  PostgresCluster();
  bool Run(const char* command);

  std::string folder_;
  std::string url_;  // of its database "ormen"
  std::string error_;
  int watcher_pipe_ = -1;  // its closing tells the watcher to remove the cluster
  int watcher_pid_ = -1;
  int owner_pid_ = -1;  // the program that made it
  int databases_made_ = 0;
};

}  // namespace ormen::world::testing
