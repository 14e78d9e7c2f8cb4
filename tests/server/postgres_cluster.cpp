#include "tests/server/postgres_cluster.h"

#include <errno.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace ormen::world::testing {
namespace {

// scripts/pg-temp, as the build names it.
constexpr const char* kPgTemp = ORMEN_PG_TEMP;

// Runs `argv` with its standard output and error read into `output`; its exit
// status, -1 when it could not be started or did not exit by itself.
int RunProgram(const std::vector<std::string>& argv, std::string& output) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return -1;
  }
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) != 0) {
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

PostgresCluster& PostgresCluster::Shared() {
  static PostgresCluster cluster;
  return cluster;
}

PostgresCluster::PostgresCluster() {
  char folder[] = "/tmp/ormen-pg.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    error_ = "could not make a folder in /tmp";
    return;
  }
  folder_ = folder;
  // The watcher, in a session of its own so that a terminal's signals leave
  // it be: it waits for its standard input to close, which happens when
  // this program ends however it ends, then removes the cluster.
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    error_ = "could not make a pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::string shell = "/bin/sh";
  std::string dash_c = "-c";
  std::string script = "trap '' INT TERM HUP; read -r _; exec \"$0\" remove \"$1\"";
  std::string pg_temp = kPgTemp;
  char* args[] = {shell.data(),   dash_c.data(),  script.data(),
                  pg_temp.data(), folder_.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipe_ends[0]);
  if (spawned != 0) {
    close(pipe_ends[1]);
    rmdir(folder_.c_str());
    error_ = "could not start the cluster's watcher";
    return;
  }
  watcher_pipe_ = pipe_ends[1];
  watcher_pid_ = pid;
  owner_pid_ = getpid();

  std::string output;
  if (RunProgram({kPgTemp, "start", folder_}, output) != 0) {
    error_ = "scripts/pg-temp start failed: " + Trimmed(output);
    return;
  }
  url_ = Trimmed(output);
}

PostgresCluster::~PostgresCluster() {
  if (watcher_pipe_ < 0) return;
  close(watcher_pipe_);
  // A process forked from the program has its copy of the cluster but
  // not the watcher: only the program that made it waits for its removal.
  if (getpid() != owner_pid_) return;
  int status = 0;
  while (waitpid(watcher_pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string PostgresCluster::NewDatabase() {
  if (!error_.empty()) return "";
  PGconn* connection = PQconnectdb(url_.c_str());
  std::string name = "test" + std::to_string(++databases_made_);
  std::string problem;
  if (PQstatus(connection) != CONNECTION_OK) {
    problem = PQerrorMessage(connection);
  } else {
    // A name the tests number, not one from outside: made into the
    // statement, as CREATE DATABASE takes no parameters.
    PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
    if (PQresultStatus(result) != PGRES_COMMAND_OK) problem = PQresultErrorMessage(result);
    PQclear(result);
  }
  PQfinish(connection);
  if (!problem.empty()) {
    error_ = "could not make a database: " + Trimmed(problem);
    return "";
  }
  // The URL of "ormen" with the new database's name in its place.
  const std::string prefix = "postgresql:///ormen?";
  return "postgresql:///" + name + "?" + url_.substr(prefix.size());
}

bool PostgresCluster::Run(const char* command) {
  if (!error_.empty()) return false;
  std::string output;
  if (RunProgram({kPgTemp, command, folder_}, output) != 0) {
    error_ = std::string("scripts/pg-temp ") + command + " failed: " + Trimmed(output);
    return false;
  }
  return true;
}

bool PostgresCluster::Stop() { return Run("stop"); }
bool PostgresCluster::Start() { return Run("start"); }

}  // namespace ormen::world::testing
