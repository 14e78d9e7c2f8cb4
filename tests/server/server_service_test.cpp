// The service as ormen-server puts it together, in-process over a SQLite
// file, with real worker processes: what a full queue, a worker out of time
// and a worker that dies answer, and the figures /metrics shows.
#include "programs/server_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server/token_buckets.h"
#include "tests/server/http_test_support.h"
#include "tests/server/replay_fixture.h"

namespace ormen::world {
namespace {

using namespace std::chrono_literals;
using testing::Exchange;
using testing::Post;
using testing::Reply;

std::string Fixture(const std::string& name) { return testing::ReplayFixture(name); }

// Nothing is built in SetUp but the folder and the settings, so a test can still change settings_
// before its first Send, which builds the service from them.
class ServerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ormen-service-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    settings_.db = folder_ + "/world.sqlite";
    settings_.worker_program = ORMEN_VERIFY_WORKER;
    // A single worker lets the metrics test expect exact figures, such as one worker started for
    // two verifications.
    settings_.verify_threads = 1;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A worker program of the test's own: a shell script doing `what`.
  std::string Script(const std::string& what) {
    const std::string path = folder_ + "/worker.sh";
    // The temporary stream closes at the end of this statement, so the script is complete on disk,
    // with no writer left on it, before it is run.
    std::ofstream(path) << "#!/bin/sh\n" << what << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Builds the service and serves it; `post` is sent, its reply returned.
  Reply Send(const std::string& request) {
    std::string error;
    // Built once and then reused by later calls. A change to settings_ after that has no effect
    // until service_, router_ and server_ are reset, as the worker test does for each case.
    if (!service_) service_ = BuildService(settings_, metrics_, error);
    EXPECT_NE(service_, nullptr) << error;
    // EXPECT does not end the function, so without this return a failed build would go on to
    // dereference null.
    if (!service_) return {};
    if (!router_) {
      router_ = std::make_unique<Router>(&metrics_, &buckets_);
      // The routes are added before the server starts, so its threads do not meet a router that is
      // still being filled.
      AddApiRoutes(*router_, service_->api);
      HttpLimits limits;
      limits.threads = 2;
      server_ = std::make_unique<testing::RunningServer>(*router_, limits, &metrics_);
    }
    return Exchange(server_->port(), request);
  }

  std::string folder_;
  ServiceSettings settings_;
  // Members are destroyed in reverse order, so metrics_ and buckets_, which the service, router
  // and server are given by reference or address, must stay declared above them.
  Metrics metrics_;
  TokenBuckets buckets_{1000, 1000};
  std::unique_ptr<Service> service_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<testing::RunningServer> server_;

 public:
  ~ServerServiceTest() override {
    // The server goes first, since its routes reach into the service's api; the service must
    // outlive the last request.
    server_.reset();
    service_.reset();
  }
};

TEST_F(ServerServiceTest, AFullQueueAsksForTheGameAgainInAFewSeconds) {
  settings_.verify_queue = 0;  // takes nothing
  const Reply busy = Send(Post("/api/games?name=Anna", Fixture("extrem-esc.txt")));
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.Header("retry-after"), std::to_string(kFullQueueRetrySeconds));
  EXPECT_NE(busy.body.find("later"), std::string::npos) << busy.body;
  EXPECT_EQ(metrics_.Value("ormen_verifications_total", "outcome=\"queue_full\""), 1);
}

TEST_F(ServerServiceTest, WhatAWorkerCannotAnswerIsRefusedOrAskedForAgain) {
  struct Case {
    std::string worker;  // what the worker does with its job
    std::chrono::milliseconds time;
    int status;
    std::string retry_after;
    std::string says;
    std::string outcome;
  };
  // With exec, sleep takes the shell's place under the same process id, so ending the worker
  // leaves no sleep running behind it.
  const std::vector<Case> cases = {
      // Never answers: out of time, a game that would take as long again.
      {"exec sleep 60", 300ms, 422, "", "takes longer than 300 ms to verify", "timed_out"},
      // Leaves at once: the game was never verified, and may come again.
      {"exit 0", 10s, 503, std::to_string(kWorkerDiedRetrySeconds), "died", "worker_died"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.worker);
    // Taken down from the user to the used: server, router, service. With the pointers empty, Send
    // builds them again with this row's script and time limit.
    server_.reset();
    router_.reset();
    service_.reset();
    std::filesystem::remove(settings_.db);
    settings_.worker_program = Script(row.worker);
    settings_.verify_time = row.time;
    const Reply reply = Send(Post("/api/games?name=Anna", Fixture("extrem-esc.txt")));
    EXPECT_EQ(reply.status, row.status) << reply.body;
    EXPECT_EQ(reply.Header("retry-after"), row.retry_after);
    EXPECT_NE(reply.body.find(row.says), std::string::npos) << reply.body;
    // metrics_ is kept across the rows, so its counts are not reset; each row looks at its own
    // outcome label and asks for at least one.
    EXPECT_GE(metrics_.Value("ormen_verifications_total", "outcome=\"" + row.outcome + "\""), 1);
  }
}

TEST_F(ServerServiceTest, MetricsShowThePoolAndTheStore) {
  const std::string replay = Fixture("extrem-esc.txt");
  ASSERT_EQ(Send(Post("/api/games?name=Anna", replay)).status, 201);
  std::string changed = replay;
  // Both texts are 8 characters, so the length stays the same and only the claimed score differs
  // from the game as played. If the fixture lost "score 70", find would give npos and replace
  // would throw.
  changed.replace(changed.find("score 70"), 8, "score 75");
  ASSERT_EQ(Send(Post("/api/games?name=Anna", changed)).status, 422);
  ASSERT_EQ(Send(testing::Get("/api/tables/extrem")).status, 200);
  const std::string text = metrics_.Render();
  struct Figure {
    std::string line;  // the sample's name and labels, then its value
  };
  // The newline after a value makes it exact: " 1\n" does not match a count of 12. One add for two
  // posted games shows that the refused one did not reach the store.
  const std::vector<Figure> figures = {
      {"ormen_verifications_total{outcome=\"verified\"} 1\n"},
      {"ormen_verifications_total{outcome=\"not_verified\"} 1\n"},
      {"ormen_verify_queue_depth 0\n"},
      {"ormen_verify_busy_workers 0\n"},
      {"ormen_verify_workers_started_total 1\n"},
      {"ormen_verify_workers_died_total 0\n"},
      {"ormen_verify_workers_timed_out_total 0\n"},
      {"ormen_store_operations_total{operation=\"add\"} 1\n"},
      {"ormen_store_operations_total{operation=\"table\"} 1\n"},
      {"# TYPE ormen_verification_seconds_total counter\n"},
      {"# TYPE ormen_store_seconds_total counter\n"},
  };
  for (const Figure& figure : figures)
    EXPECT_NE(text.find(figure.line), std::string::npos) << figure.line << text;
  // Times differ from run to run, so these are only asked to be above zero.
  EXPECT_GT(metrics_.Value("ormen_verification_seconds_total"), 0);
  EXPECT_GT(metrics_.Value("ormen_store_seconds_total", "operation=\"add\""), 0);
}

TEST(ServerNameTest, TheTableTakesANameAsTheGamesEntryDoes) {
  struct Case {
    std::string given;
    std::string kept;  // "" when refused
  };
  // The first letter is raised and a trailing space dropped. The two long rows mark the limit: 16
  // letters are kept, 17 refused. A lone 0xff byte is not valid UTF-8.
  const std::vector<Case> cases = {
      {"anna ås", "Anna ås"},
      {"Bo", "Bo"},
      {"Öjvind", ""},
      {"bo ", "Bo"},
      {"<b>", ""},
      {"a\tb", ""},
      {"Robert'); DROP", ""},
      {"abcdefghijklmnopq", ""},
      {"abcdefghijklmnop", "Abcdefghijklmnop"},
      {"   ", ""},
      {"\xff", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.given);
    std::string error;
    const auto kept = NameForTable(row.given, error);
    EXPECT_EQ(kept.value_or(""), row.kept);
    // The error is new for each row, so this holds both ways: a refusal gives a reason, and a kept
    // name leaves none.
    EXPECT_EQ(error.empty(), kept.has_value()) << error;
  }
}

}  // namespace
}  // namespace ormen::world
