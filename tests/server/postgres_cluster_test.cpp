// The tests' PostgreSQL cluster is removed when its test program ends,
// however it ends: by returning, or killed in the middle of a test.
#include "tests/server/postgres_cluster.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ormen::world::testing {
namespace {

bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// Waits (up to 30 s) until `path` is gone; whether it is.
bool WaitUntilGone(const std::string& path) {
  for (int tries = 0; tries < 300 && Exists(path); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !Exists(path);
}

enum class Ending { kReturns, kKilled };

// This test program started again as a test program of its own: it
// starts the cluster, makes a database, writes its URL to the file
// ORMEN_PG_CLUSTER_ANSWER names, and ends as ORMEN_PG_CLUSTER_ENDING says
// ("returns": as a main returning, its static objects destroyed; "killed":
// by SIGKILL), before any test runs.
const bool kRunAsProgram = [] {
  const char* ending = std::getenv("ORMEN_PG_CLUSTER_ENDING");
  const char* answer = std::getenv("ORMEN_PG_CLUSTER_ANSWER");
  if (ending == nullptr || answer == nullptr) return false;
  PostgresCluster& cluster = PostgresCluster::Shared();
  const std::string url = cluster.NewDatabase();
  {
    std::ofstream out(answer);
    out << (url.empty() ? "error " + cluster.Error() : url);
  }
  if (std::string(ending) == "killed") raise(SIGKILL);
  std::exit(0);
}();

// Runs this program again as a test program that ends as `ending` says;
// the URL of the database it made.
std::string RunProgramThatEnds(Ending ending) {
  char answer[] = "/tmp/ormen-pg-answer.XXXXXX";
  const int answer_file = mkstemp(answer);
  if (answer_file < 0) return "";
  close(answer_file);
  std::vector<std::string> environment = {
      std::string("ORMEN_PG_CLUSTER_ENDING=") + (ending == Ending::kKilled ? "killed" : "returns"),
      std::string("ORMEN_PG_CLUSTER_ANSWER=") + answer};
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp.data()) != 0) return "";
  int status = 0;
  waitpid(child, &status, 0);
  if (ending == Ending::kKilled) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(answer);
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(answer);
  return said;
}

// The cluster's folder, from its database's URL ("...?host=FOLDER&...").
std::string FolderOf(const std::string& url) {
  const std::size_t host = url.find("host=");
  if (host == std::string::npos) return "";
  const std::size_t end = url.find('&', host);
  return url.substr(host + 5, end - host - 5);
}

class PostgresClusterTest : public ::testing::TestWithParam<Ending> {};

TEST_P(PostgresClusterTest, TheClusterIsRemovedWhenItsProgramEnds) {
  const std::string url = RunProgramThatEnds(GetParam());
  ASSERT_EQ(url.rfind("postgresql:///", 0), 0u) << url;
  const std::string folder = FolderOf(url);
  ASSERT_EQ(folder.rfind("/tmp/ormen-pg.", 0), 0u) << url;
  EXPECT_TRUE(WaitUntilGone(folder)) << folder;
  // And its server is gone with it: nothing answers at its socket.
  PGconn* connection = PQconnectdb(url.c_str());
  EXPECT_NE(PQstatus(connection), CONNECTION_OK);
  PQfinish(connection);
}

INSTANTIATE_TEST_SUITE_P(Endings, PostgresClusterTest,
                         ::testing::Values(Ending::kReturns, Ending::kKilled),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return info.param == Ending::kReturns ? "Returning" : "Killed";
                         });

TEST(PostgresClusterServerTest, ItsServerRunsAsNobodyOnASocketWithFsyncOn) {
  PostgresCluster& cluster = PostgresCluster::Shared();
  const std::string url = cluster.NewDatabase();
  ASSERT_FALSE(url.empty()) << cluster.Error();
  PGconn* connection = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
  const auto setting = [&](const char* name) {
    PGresult* result = PQexec(connection, (std::string("SHOW ") + name).c_str());
    std::string value = PQresultStatus(result) == PGRES_TUPLES_OK ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    return value;
  };
  EXPECT_EQ(setting("fsync"), "on");
  EXPECT_EQ(setting("synchronous_commit"), "on");
  EXPECT_EQ(setting("listen_addresses"), "");
  EXPECT_EQ(setting("unix_socket_directories"), cluster.Folder());
  PQfinish(connection);
  // Its data belongs to the server's user: nobody when the tests run as root.
  struct stat data;
  ASSERT_EQ(stat((cluster.Folder() + "/data").c_str(), &data), 0);
  if (geteuid() == 0) {
    EXPECT_NE(data.st_uid, 0u);
  } else {
    EXPECT_EQ(data.st_uid, geteuid());
  }
}

}  // namespace
}  // namespace ormen::world::testing
