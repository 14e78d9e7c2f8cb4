// Two real ormen-server programs, each with its own verifying workers, on
// one PostgreSQL 15 database (a cluster of the test program's own,
// tests/server/postgres_cluster.h): a game sent to one is in the other's
// tables; the same game sent to both at the very same moment is kept once,
// under one id both answers give; two servers started together on an empty
// database bring its schema up once and both serve; a database of a newer
// schema than this build's is refused by the program and left as it is.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_format.h"
#include "tests/server/bot_games.h"
#include "tests/server/http_test_support.h"
#include "tests/server/postgres_cluster.h"
#include "tests/server/server_process.h"
#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"

namespace ormen::world {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::Get;
using testing::Post;
using testing::PostgresCluster;
using testing::Reply;
using testing::ServerProcess;

const std::string kServer = ORMEN_SERVER_PROGRAM;

// The schema's versions as this build brings a database through them.
constexpr const char* kVersionsApplied = "1,2";
constexpr const char* kVersionsQuery =
    "SELECT string_agg(version::text, ',' ORDER BY version) FROM schema_version";

// The first value `sql` gives on the database, "" for none, "ERROR: ..."
// when it failed.
std::string Query(const std::string& url, const std::string& sql) {
  PGconn* connection = PQconnectdb(url.c_str());
  std::string value;
  if (PQstatus(connection) != CONNECTION_OK) {
    value = std::string("ERROR: ") + PQerrorMessage(connection);
  } else {
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
      value = std::string("ERROR: ") + PQresultErrorMessage(result);
    else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0 && !PQgetisnull(result, 0, 0))
      value = PQgetvalue(result, 0, 0);
    PQclear(result);
  }
  PQfinish(connection);
  return value;
}

// Distinct games that verify: the fixtures that are whole games, then the
// player bot's, at least `wanted` in all.
const std::vector<std::string>& Games(std::size_t wanted) {
  static std::vector<std::string> games;
  if (games.size() >= wanted) return games;
  games.clear();
  std::vector<fs::path> fixtures;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(ORMEN_TEST_DATA_DIR) / "replays"))
    if (entry.path().extension() == ".txt") fixtures.push_back(entry.path());
  std::sort(fixtures.begin(), fixtures.end());
  for (const fs::path& path : fixtures) {
    std::string replay = ormen::testing::ReadWholeFile(path);
    if (!ReadReplay(replay).replay.cut) games.push_back(std::move(replay));
  }
  if (games.size() < wanted) {
    testing::BotGameSettings settings;
    settings.count = static_cast<int>(wanted - games.size());
    settings.processes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (std::string& game : testing::PlayBotGames(settings)) games.push_back(std::move(game));
  }
  return games;
}

// A server on `url` with room for the test's submissions.
std::unique_ptr<ServerProcess> StartServer(
    const std::string& url, ServerProcess::Start start = ServerProcess::Start::kAndAwaitServing) {
  return std::make_unique<ServerProcess>(
      kServer,
      std::vector<std::string>{"--db", url, "--verify-threads", "2", "--submit-rate", "1000",
                               "--submit-burst", "1000"},
      start);
}

Reply Send(const ServerProcess& server, const std::string& request) {
  return testing::Exchange(server.port(), request);
}

Reply Submit(const ServerProcess& server, const std::string& replay) {
  return Send(server, Post("/api/games?name=Anna", replay));
}

// The ids a table lists, all its pages.
std::set<std::int64_t> TableIds(const ServerProcess& server, const std::string& table) {
  std::set<std::int64_t> ids;
  for (int offset = 0;; offset += 100) {
    const Reply page =
        Send(server, Get("/api/tables/" + table + "?limit=100&offset=" + std::to_string(offset)));
    if (page.status != 200) return ids;
    const Json entries = Json::parse(page.body)["entries"];
    for (const Json& entry : entries) ids.insert(entry["id"].get<std::int64_t>());
    if (entries.size() < 100) return ids;
  }
}

// Exits 0 after SIGTERM, as a server that failed at nothing does.
bool StopsCleanly(ServerProcess& server) {
  ::kill(server.pid(), SIGTERM);
  const int status = server.Wait();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TwoServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = PostgresCluster::Shared().NewDatabase();
    ASSERT_FALSE(url_.empty()) << PostgresCluster::Shared().Error();
  }
  std::string url_;
};

TEST_F(TwoServersTest, AGameSentToOneIsInTheOthersTable) {
  const auto a = StartServer(url_);
  const auto b = StartServer(url_);
  ASSERT_NE(a->port(), 0) << a->first_line();
  ASSERT_NE(b->port(), 0) << b->first_line();
  const std::string& replay = Games(1).front();

  const Reply kept = Submit(*a, replay);
  ASSERT_EQ(kept.status, 201) << kept.body;
  const Json answer = Json::parse(kept.body);
  const std::int64_t id = answer["id"].get<std::int64_t>();
  const std::string table = answer["table"].get<std::string>();

  EXPECT_EQ(TableIds(*b, table), std::set<std::int64_t>{id});
  const Reply stored = Send(*b, Get("/api/games/" + std::to_string(id)));
  EXPECT_EQ(stored.status, 200);
  EXPECT_EQ(stored.body, replay);
  const Reply entry = Send(*b, Get("/api/games/" + std::to_string(id) + "/entry"));
  ASSERT_EQ(entry.status, 200) << entry.body;
  EXPECT_EQ(Json::parse(entry.body)["entry"]["score"], answer["score"]);
  // Sent to the other server afterwards: the one entry.
  const Reply again = Submit(*b, replay);
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(Json::parse(again.body)["id"], id);

  EXPECT_TRUE(StopsCleanly(*a));
  EXPECT_TRUE(StopsCleanly(*b));
}

TEST_F(TwoServersTest, TheSameGameSentToBothAtOnceIsKeptOnce) {
  const auto a = StartServer(url_);
  const auto b = StartServer(url_);
  ASSERT_NE(a->port(), 0) << a->first_line();
  ASSERT_NE(b->port(), 0) << b->first_line();
  const std::vector<std::string>& games = Games(10);
  ASSERT_GE(games.size(), 10U);

  std::set<std::int64_t> ids;
  for (std::size_t game = 0; game < games.size(); ++game) {
    SCOPED_TRACE("game " + std::to_string(game));
    // Both senders wait at the gate, then send together.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    Reply replies[2];
    auto sender = [&](int which) {
      {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
      }
      replies[which] = Submit(which == 0 ? *a : *b, games[game]);
    };
    std::thread first(sender, 0);
    std::thread second(sender, 1);
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
    first.join();
    second.join();

    // One of them kept it, the other found it kept: the same id.
    std::multiset<int> statuses = {replies[0].status, replies[1].status};
    EXPECT_EQ(statuses, (std::multiset<int>{200, 201}))
        << replies[0].status << " " << replies[0].body << " / " << replies[1].status << " "
        << replies[1].body;
    if (replies[0].status / 100 != 2 || replies[1].status / 100 != 2) continue;
    const Json one = Json::parse(replies[0].body);
    const Json other = Json::parse(replies[1].body);
    EXPECT_EQ(one["id"], other["id"]);
    EXPECT_EQ(one["rank"], other["rank"]);
    ids.insert(one["id"].get<std::int64_t>());
    ids.insert(other["id"].get<std::int64_t>());
  }
  // A row for each game, and no more.
  EXPECT_EQ(ids.size(), games.size());
  EXPECT_EQ(Query(url_, "SELECT count(*) FROM entries"), std::to_string(games.size()));
  EXPECT_EQ(Query(url_, "SELECT count(*) FROM replays"), std::to_string(games.size()));
  // And each server's tables list every one of them once.
  for (const ServerProcess* server : {a.get(), b.get()}) {
    std::set<std::int64_t> listed;
    std::size_t count = 0;
    for (const char* table : {"latt", "mellan", "svar", "extrem"}) {
      const std::set<std::int64_t> these = TableIds(*server, table);
      count += these.size();
      listed.insert(these.begin(), these.end());
    }
    EXPECT_EQ(count, games.size());
    EXPECT_EQ(listed, ids);
  }
  EXPECT_TRUE(StopsCleanly(*a));
  EXPECT_TRUE(StopsCleanly(*b));
}

TEST(TwoServersStartTest, TwoStartedTogetherOnAnEmptyDatabaseBothServe) {
  // A fresh database each round: the two race to bring its schema up.
  const std::vector<std::string>& games = Games(2);
  ASSERT_GE(games.size(), 2U);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string url = PostgresCluster::Shared().NewDatabase();
    ASSERT_FALSE(url.empty()) << PostgresCluster::Shared().Error();
    ASSERT_EQ(Query(url, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");

    // Both started before either is waited for.
    const auto a = StartServer(url, ServerProcess::Start::kOnly);
    const auto b = StartServer(url, ServerProcess::Start::kOnly);
    a->AwaitServing();
    b->AwaitServing();
    for (ServerProcess* server : {a.get(), b.get()}) {
      EXPECT_EQ(server->first_line().rfind("ormen-server: serving http://127.0.0.1:", 0), 0U)
          << server->first_line();
      ASSERT_NE(server->port(), 0) << server->first_line();
      EXPECT_TRUE(server->Running());
    }
    EXPECT_EQ(Query(url, kVersionsQuery), kVersionsApplied);

    // A game to each, each in both tables.
    const Reply to_a = Submit(*a, games[0]);
    const Reply to_b = Submit(*b, games[1]);
    ASSERT_EQ(to_a.status, 201) << to_a.body;
    ASSERT_EQ(to_b.status, 201) << to_b.body;
    for (const Reply* kept : {&to_a, &to_b}) {
      const Json answer = Json::parse(kept->body);
      const std::string table = answer["table"].get<std::string>();
      const std::int64_t id = answer["id"].get<std::int64_t>();
      EXPECT_EQ(TableIds(*a, table).count(id), 1U);
      EXPECT_EQ(TableIds(*b, table).count(id), 1U);
    }
    EXPECT_TRUE(StopsCleanly(*a));
    EXPECT_TRUE(StopsCleanly(*b));
  }
}

TEST_F(TwoServersTest, ADatabaseOfANewerSchemaIsRefusedAndLeftAsItIs) {
  {
    const auto first = StartServer(url_);
    ASSERT_NE(first->port(), 0) << first->first_line();
    ASSERT_EQ(Submit(*first, Games(1).front()).status, 201);
    ASSERT_TRUE(StopsCleanly(*first));
  }
  ASSERT_EQ(Query(url_, "INSERT INTO schema_version (version) VALUES (3)"), "");
  // What the database holds: its versions, its tables' columns, its rows.
  const std::vector<std::string> looks = {
      kVersionsQuery,
      "SELECT string_agg(table_name || '.' || column_name || ' ' || data_type, ',' "
      "ORDER BY table_name, column_name) FROM information_schema.columns "
      "WHERE table_schema = 'public'",
      "SELECT md5(string_agg(e::text, ',' ORDER BY id)) FROM entries e",
      "SELECT md5(string_agg(r::text, ',' ORDER BY id)) FROM replays r",
      "SELECT md5(string_agg(t::text, ',' ORDER BY difficulty)) FROM table_versions t",
      "SELECT md5(string_agg(c::text, ',' ORDER BY difficulty, score)) FROM score_counts c",
  };
  std::vector<std::string> before;
  for (const std::string& look : looks) before.push_back(Query(url_, look));
  EXPECT_EQ(before[0], "1,2,3");

  // Bounded: a server that took the database would serve until stopped.
  const ormen::testing::CommandOutcome refused = ormen::testing::RunCommand(
      "timeout 60 '" + kServer + "' --listen 127.0.0.1:0 --db '" + url_ + "' --verify-threads 1");
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_NE(refused.status, 124) << "it served: " << refused.output;
  EXPECT_EQ(refused.output.rfind("ormen-server: ", 0), 0U) << refused.output;
  EXPECT_NE(refused.output.find("schema version 3, newer than this ormen-server's 2"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(refused.output.find("serving"), std::string::npos) << refused.output;

  for (std::size_t i = 0; i < looks.size(); ++i) EXPECT_EQ(Query(url_, looks[i]), before[i]) << i;
}

}  // namespace
}  // namespace ormen::world
