// A whole run of the headless runner in English, played by keys alone from
// the title to the closing: the Level menu and a Difficulty by their English
// letters, a game that enters the table with a name, "y" for another game,
// "n" and "q" out. What it leaves in its play directory is what an English
// player keeps: replays that say their language and verify, and the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "records/highscore_file.h"
#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"

namespace ormen {
namespace {

using Outcome = testing::CommandOutcome;

Outcome RunRunner(const std::string& arguments) {
  return testing::RunCommand(std::string(ORMEN_HEADLESS_RUNNER) + " " + arguments);
}

// At this time of day the snake, going straight on at Extrem (Insane), eats
// one food and meets the wall: 5 points, the first place of an empty table.
// The game after it, played the same way, ends with none.
constexpr const char* kTime = "--time 02:30:21";
constexpr const char* kEnglishGameKeys =
    "520 l\n"        // the main menu: Level
    "610 i\n"        // Insane, not the Medium a fresh play directory starts with
    "700 p\n"        // back at the main menu: Play
    "790 space\n"    // the stage banner's key
    "900 \"Ann\"\n"  // the name, at "Name:"
    "910 enter\n"    // the table shows it; "Play again? (y/n)"
    "930 y\n"        // yes: the second game
    "1020 space\n"   // its banner
    "1130 space\n"   // its "Game Over"
    "1150 n\n"       // no: the main menu
    "1240 q\n";      // Quit: the closing, then the end

// The value of the line "KEY VALUE" of a replay's text ("" when none).
std::string LineValue(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + " ");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + key.size() + 2;
  return text.substr(begin, text.find('\n', begin) - begin);
}

std::vector<std::string> ReplayNames() {
  std::vector<std::string> names;
  std::error_code none;
  for (const auto& entry : std::filesystem::directory_iterator("replays", none))
    names.push_back("replays/" + entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EnglishGame, AWholeRunByKeysKeepsEnglishReplaysThatVerifyAndTheTable) {
  testing::PlayDir dir;
  dir.Write("keys.txt", kEnglishGameKeys);
  const Outcome run =
      RunRunner(std::string("--language en ") + kTime + " --keys keys.txt --frames 6000");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\nended: exit status 0\n"), std::string::npos) << run.output;

  // Two games, each kept in English; the first with the table entered.
  const std::vector<std::string> names = ReplayNames();
  ASSERT_EQ(names.size(), 2u);
  std::vector<std::string> scores;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(name.find("-extrem-"), std::string::npos);
    const std::string text = dir.Read(name);
    EXPECT_NE(text.find("\ndifficulty 5\nlanguage en\nrandom "), std::string::npos) << text;
    const std::string score = LineValue(text, "score");
    scores.push_back(score);
    EXPECT_EQ(LineValue(text, "table"), score == "5" ? "yes" : "no") << text;
    const Outcome verified = RunRunner("--verify " + name);
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(verified.output.rfind("score " + score + " stage 1 frames ", 0), 0u)
        << verified.output;
    EXPECT_EQ(verified.output.substr(verified.output.find('\n') + 1), "ok\n");
  }
  std::sort(scores.begin(), scores.end());
  EXPECT_EQ(scores, (std::vector<std::string>{"0", "5"}));

  // Insane's table holds the name typed and the score, alone; Medium's,
  // never played, nothing.
  const std::string table = dir.Read("hi5.dat");
  ASSERT_EQ(table.size(), 180u);
  for (std::int16_t record = 1; record <= 10; ++record) {
    SCOPED_TRACE(record);
    StoredHighscore stored;
    std::memcpy(stored.data(), table.data() + (record - 1) * stored.size(), stored.size());
    const HighscoreRecord read = ReadStoredHighscore(stored, record);
    EXPECT_EQ(read.score, record == 1 ? 5 : 0);
    if (record == 1) {
      EXPECT_EQ(read.name, "Ann" + std::string(13, ' '));
    }
  }
  // The settings remember Insane and the name.
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Ann\"\r\n5\r\n");
}

// The English letter of Play does nothing at the Swedish main menu, whose
// entries are Spela, Level and Avsluta: no game, no replay.
TEST(EnglishGame, PlaysLetterStartsAGameInEnglishAlone) {
  struct Case {
    const char* language;
    std::size_t replays;
  };
  for (const Case& c : {Case{"en", 1}, Case{"sv", 0}}) {
    SCOPED_TRACE(c.language);
    testing::PlayDir dir;
    dir.Write("keys.txt", "600 p\n700 space\n");
    const Outcome run = RunRunner(std::string("--language ") + c.language + " " + kTime +
                                  " --keys keys.txt --frames 2500");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReplayNames().size(), c.replays);
  }
}

}  // namespace
}  // namespace ormen
