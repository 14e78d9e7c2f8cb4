// ormen-server as a process: its command line as the game's programs have
// theirs, and its stop on SIGTERM or SIGINT with requests in flight (a child
// process serving the build's listener, so that what is stopped is a whole
// process that must end by itself with status 0).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>

#include "tests/server/http_test_support.h"
#include "tests/server/nothing_lost.h"
#include "tests/support/run_command.h"

namespace ormen::world {
namespace {

using namespace std::chrono_literals;
using ormen::testing::RunCommand;

const std::string kServer = ORMEN_SERVER_PROGRAM;

TEST(ServerProgramTest, TheCommandLineIsTheGamesWay) {
  struct Case {
    std::string arguments;
    int status;
    std::string starts;  // what the output starts with
  };
  const std::vector<Case> cases = {
      {"--help", 0, "Usage: ormen-server"},
      {"-h", 0, "Usage: ormen-server"},
      {"--version", 0, "ormen-server 2.01\n"},
      {"--frobnicate", 2, "ormen-server: unknown option --frobnicate\n"},
      {"--listen", 2, "ormen-server: --listen: needs a value\n"},
      {"--listen 127.0.0.1", 2, "ormen-server: --listen: not HOST:PORT"},
      {"--listen ::1:80", 2, "ormen-server: --listen: not HOST:PORT"},
      {"--listen 127.0.0.1:70000", 2, "ormen-server: --listen: not HOST:PORT"},
      {"--threads 0", 2, "ormen-server: --threads: a number from 1"},
      {"--request-time soon", 2, "ormen-server: --request-time: a number of seconds"},
      {"--trust-proxy proxy.example", 2, "ormen-server: --trust-proxy: not an IP address"},
      {"--body-limit 12", 2, "ormen-server: --body-limit: a number of bytes"},
      {"hide", 2, "ormen-server: hide takes one game's id"},
      {"hide abc", 2, "ormen-server: hide takes one game's id"},
      {"unhide 1 2", 2, "ormen-server: unhide takes one game's id"},
      {"check now", 2, "ormen-server: check takes nothing more\n"},
      {"serve", 2, "ormen-server: no command 'serve'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.arguments);
    const auto outcome = RunCommand(kServer + " --db " + ::testing::TempDir() +
                                    "/ormen-server-unused.sqlite " + row.arguments);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.output.rfind(row.starts, 0), 0U) << outcome.output;
    if (row.status == 2) {
      EXPECT_NE(outcome.output.find("Try 'ormen-server --help'"), std::string::npos);
    }
  }
}

// A child serving GET /slow (answered a moment after it starts, from
// another thread, as a verification is) and stopping on signals.
struct Child {
  pid_t pid = -1;
  int port_pipe = -1;
  int started_pipe = -1;
};

Child StartChild() {
  int port_pipe[2];
  int started_pipe[2];
  if (::pipe(port_pipe) != 0 || ::pipe(started_pipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(port_pipe[0]);
    ::close(started_pipe[0]);
    const int started = started_pipe[1];
    Router router(nullptr, nullptr);
    router.Add("GET", "/slow", [started](const HttpRequest&, Respond respond) {
      std::thread([started, respond] {
        const char mark = 'r';
        (void)!::write(started, &mark, 1);
        std::this_thread::sleep_for(1500ms);
        respond(TextResponse(200, "done\n"));
      }).detach();
    });
    router.Add("GET", "/fast",
               [](const HttpRequest&, Respond respond) { respond(TextResponse(200, "fast\n")); });
    HttpLimits limits;
    limits.threads = 2;
    limits.stop_on_signals = true;
    limits.stop_time = 20s;
    HttpServer server(router, limits, nullptr);
    std::string error;
    if (!server.Listen("127.0.0.1:0", error)) ::_exit(3);
    const unsigned short port = server.Port();
    (void)!::write(port_pipe[1], &port, sizeof port);
    server.Run();
    ::_exit(0);
  }
  ::close(port_pipe[1]);
  ::close(started_pipe[1]);
  return {pid, port_pipe[0], started_pipe[0]};
}

TEST(ServerProgramTest, ConnectionsAreNotBoundByTheSoftLimitOfOpenFiles) {
  // Started with a soft limit of open files far below its connections (as
  // a shell's 1024 is below the default 4096), the program still takes
  // them all, each answered and held open. As root the test can raise the
  // hard limit it gives the program, so the test runs on any machine.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ormen-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = 64;
  low.rlim_max = std::max<rlim_t>(before.rlim_max, 4096);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  testing::ServerProcess server(
      kServer, {"--db", (dir / "world.sqlite").string(), "--web", dir.string(), "--verify-threads",
                "1", "--connections-per-address", "1000"});
  rlimit mine = low;
  mine.rlim_cur = low.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &mine), 0);
  ASSERT_NE(server.port(), 0) << server.first_line();
  constexpr int kConnections = 200;
  std::vector<int> held;
  int answered = 0;
  for (int i = 0; i < kConnections; ++i) {
    const int fd = testing::Connect(server.port());
    if (fd < 0) break;
    held.push_back(fd);
    if (!testing::SendAll(fd, testing::Get("/healthz")) || testing::ReadReply(fd, 5s).status != 200)
      break;
    ++answered;
  }
  EXPECT_EQ(answered, kConnections);
  for (const int fd : held) ::close(fd);
  ::kill(server.pid(), SIGTERM);
  const int status = server.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::setrlimit(RLIMIT_NOFILE, &before);
  fs::remove_all(dir);
}

class ServerStopTest : public ::testing::TestWithParam<int> {};

TEST_P(ServerStopTest, RequestsInFlightAreAnsweredThenTheProgramEnds) {
  const Child child = StartChild();
  ASSERT_GT(child.pid, 0);
  unsigned short port = 0;
  ASSERT_EQ(::read(child.port_pipe, &port, sizeof port), static_cast<ssize_t>(sizeof port));
  // A kept-alive connection that has had its answer and waits.
  const int idle = testing::Connect(port);
  ASSERT_TRUE(testing::SendAll(idle, testing::Get("/fast")));
  ASSERT_EQ(testing::ReadReply(idle).status, 200);
  constexpr int kInFlight = 3;
  std::vector<int> waiting;
  for (int i = 0; i < kInFlight; ++i) {
    const int fd = testing::Connect(port);
    ASSERT_TRUE(testing::SendAll(fd, testing::Get("/slow")));
    waiting.push_back(fd);
  }
  for (int i = 0; i < kInFlight; ++i) {
    char mark = 0;
    ASSERT_EQ(::read(child.started_pipe, &mark, 1), 1);
  }
  ASSERT_EQ(::kill(child.pid, GetParam()), 0);
  // The waiting connection is closed; no new one is taken.
  bool closed = false;
  testing::ReadFor(idle, 10s, closed);
  EXPECT_TRUE(closed);
  ::close(idle);
  bool refused = false;
  for (int attempt = 0; attempt < 100 && !refused; ++attempt) {
    const int fd = testing::Connect(port);
    refused = fd < 0;
    if (fd >= 0) ::close(fd);
    if (!refused) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(refused);
  for (const int fd : waiting) {
    const testing::Reply reply = testing::ReadReply(fd);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "done\n");
    EXPECT_EQ(reply.Header("connection"), "close");
    ::close(fd);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(child.port_pipe);
  ::close(child.started_pipe);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerStopTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

}  // namespace
}  // namespace ormen::world
