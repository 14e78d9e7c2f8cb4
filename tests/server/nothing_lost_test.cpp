// Nothing acknowledged is lost when ormen-server is killed: clients submit
// distinct verified games to the real program on a loopback port while it is
// SIGKILLed and started again on its SQLite file, several times; afterwards
// every game answered 201 (or 200) is kept once under its id and the file
// passes SQLite's integrity check. scripts/soak-server does the same at
// length.
#include "tests/server/nothing_lost.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "replay/replay_format.h"
#include "tests/server/bot_games.h"
#include "tests/support/play_dir.h"

namespace ormen::world {
namespace {

namespace fs = std::filesystem;

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        answer += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      sqlite3_finalize(statement);
    }
  }
  sqlite3_close(db);
  return answer;
}

// The fixtures that are whole games, then the bot's, all different.
std::vector<std::string> Games(int bot_games) {
  std::vector<std::string> games;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(ORMEN_TEST_DATA_DIR) / "replays")) {
    if (entry.path().extension() != ".txt") continue;
    std::string replay = ormen::testing::ReadWholeFile(entry.path());
    if (!ReadReplay(replay).replay.cut) games.push_back(std::move(replay));
  }
  testing::BotGameSettings settings;
  settings.count = bot_games;
  settings.processes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (std::string& game : testing::PlayBotGames(settings)) games.push_back(std::move(game));
  return games;
}

TEST(NothingLostTest, EveryAcknowledgedGameSurvivesTheServerKilled) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("ormen-nothing-lost-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string db = (dir / "world.sqlite").string();
  testing::SoakSettings settings;
  settings.server = ORMEN_SERVER_PROGRAM;
  settings.db = db;
  settings.arguments = {"--db",
                        db,
                        "--web",
                        dir.string(),
                        "--submit-rate",
                        "1000000",
                        "--submit-burst",
                        "1000000",
                        "--connections-per-address",
                        "1000"};
  settings.games = Games(400);
  ASSERT_GE(settings.games.size(), 400U);
  settings.clients = 8;
  settings.cycles = 20;
  settings.seed = static_cast<unsigned>(std::random_device()());
  settings.note = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  std::printf("seed %u, %zu games\n", settings.seed, settings.games.size());
  const testing::SoakOutcome outcome = testing::RunSoak(settings);
  std::printf("%d kills: %d answered 201, %d answered 200, %d answers lost, %d busy; %d kept\n",
              outcome.cycles, outcome.created, outcome.again, outcome.lost_answers, outcome.busy,
              outcome.kept);
  for (const std::string& fault : outcome.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(outcome.cycles, settings.cycles);
  EXPECT_EQ(outcome.kept, static_cast<int>(settings.games.size()));
  EXPECT_EQ(IntegrityCheck(db), "ok");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ormen::world
