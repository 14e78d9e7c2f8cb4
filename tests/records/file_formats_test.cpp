// The player's files as bytes. tests/data holds a highscore file (hi2.dat)
// and a settings file (namn.dat) written once by the game's own savers and
// kept as they are; here they must load as the names, scores and Difficulty
// written out below, and saving those must give the same bytes again. The
// key and the score offset of the highscore file stand here as numbers too,
// so that a change to either in the game, which would make every player's
// files read as other names and scores, fails these tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "records/highscore_file.h"
#include "records/settings.h"
#include "tests/support/records_fixture.h"

#ifndef ORMEN_TEST_DATA_DIR
#error "ORMEN_TEST_DATA_DIR (the folder tests/data) is set by CMakeLists.txt"
#endif

namespace ormen {
namespace {

using testing::RecordsTest;
using testing::TableName;

// The whole contents of a file of tests/data.
std::string Fixture(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(ORMEN_TEST_DATA_DIR) / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Place {
  const char* name;  // UTF-8; the table holds it in code page 437, blank-padded to 16
  std::int16_t score;
};

// The table of tests/data/hi2.dat, places 1 to 10.
constexpr Place kTable[10] = {
    {"Kalle Anka", 1250},
    {"lång räv", 905},
    {"björn öst", 640},
    {" ärlig", 415},
    {"Sixten Bengtsson", 300},
    {"a  b", 185},
    {"Mia", 90},
    {"Ola", 35},
    {"Brunhov", 0},
    {"Brunhov", 0},
};

// The recent names (oldest first) and the Difficulty of tests/data/namn.dat.
constexpr const char* kRecentNames[5] = {"Kalle Anka", " ärlig", "", "björn öst", "Mia"};
constexpr Difficulty kSettingsDifficulty = 3;

// The format of a record, as numbers of its own: name byte p is the name's
// byte plus key byte p plus the record number (mod 256), and the score is a
// little-endian 16-bit word, the score plus 1723 times the record number.
constexpr std::string_view kNameKey = "Sl1ngr4-Hv4r-Dag";
constexpr int kScoreOffsetFactor = 1723;

using FileFormatTest = RecordsTest;

TEST_F(FileFormatTest, HighscoreFixtureLoadsAsItsNamesAndScores) {
  const std::string fixture = Fixture("hi2.dat");
  ASSERT_EQ(fixture.size(), 180U) << "ten records of 18 bytes";
  dir.Write("hi2.dat", fixture);
  game.difficulty = 2;  // Mellan reads hi2.dat
  for (HighscoreRecord& record : game.highscores) record = {"not loaded", -7};
  LoadHighscores(game);
  for (int place = 1; place <= 10; ++place) {
    SCOPED_TRACE(::testing::Message() << "place " << place);
    const HighscoreRecord& loaded = game.highscores[static_cast<std::size_t>(place)];
    EXPECT_EQ(ToUtf8(loaded.name), ToUtf8(TableName(kTable[place - 1].name)));
    EXPECT_EQ(loaded.score, kTable[place - 1].score);
  }
  EXPECT_EQ(dir.Read("hi2.dat"), fixture) << "loading writes nothing";
}

TEST_F(FileFormatTest, SavingTheTableGivesTheHighscoreFixtureByteForByte) {
  const std::string fixture = Fixture("hi2.dat");
  ASSERT_EQ(fixture.size(), 180U);
  game.difficulty = 2;
  for (int place = 1; place <= 10; ++place) {
    game.highscores[static_cast<std::size_t>(place)] = {TableName(kTable[place - 1].name),
                                                        kTable[place - 1].score};
  }
  SaveHighscores(game);
  const std::string saved = dir.Read("hi2.dat");
  ASSERT_EQ(saved.size(), fixture.size());
  for (std::size_t i = 0; i < fixture.size(); ++i) {
    EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(saved[i])),
              static_cast<int>(static_cast<std::uint8_t>(fixture[i])))
        << "byte " << i << " (record " << i / 18 + 1 << ", byte " << i % 18 << ")";
  }
}

// The fixture itself, decoded by hand: it holds the table above in the
// format above, so it cannot have been written with another key or offset.
TEST_F(FileFormatTest, HighscoreFixtureHoldsTheTableInTheRecordFormat) {
  const std::string fixture = Fixture("hi2.dat");
  ASSERT_EQ(fixture.size(), 180U);
  for (int record = 1; record <= 10; ++record) {
    SCOPED_TRACE(::testing::Message() << "record " << record);
    const std::size_t start = static_cast<std::size_t>(18 * (record - 1));
    const auto byte = [&](std::size_t k) {
      return static_cast<int>(static_cast<std::uint8_t>(fixture[start + k]));
    };
    const Text name = TableName(kTable[record - 1].name);
    for (std::size_t p = 0; p < 16; ++p) {
      const int expected =
          (static_cast<std::uint8_t>(name[p]) + static_cast<std::uint8_t>(kNameKey[p]) + record) &
          0xFF;
      EXPECT_EQ(byte(p), expected) << "name byte " << p;
    }
    EXPECT_EQ(byte(16) | (byte(17) << 8), kTable[record - 1].score + kScoreOffsetFactor * record);
  }
  // Two hand-worked bytes: 'K' (75) + 'S' (83) + 1 = 159, and 1250 + 1723 =
  // 2973 = 0x0B9D.
  EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(fixture[0])), 159);
  EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(fixture[16])), 0x9D);
  EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(fixture[17])), 0x0B);
}

TEST_F(FileFormatTest, SettingsFixtureIsFiveQuotedNamesAndTheDifficulty) {
  // Code page 437: ä is 0x84, ö is 0x94; each line ends in CR LF.
  EXPECT_EQ(Fixture("namn.dat"),
            "\"Kalle Anka\"\r\n"
            "\" \x84rlig\"\r\n"
            "\"\"\r\n"
            "\"bj\x94rn \x94st\"\r\n"
            "\"Mia\"\r\n"
            "3\r\n");
}

TEST_F(FileFormatTest, SettingsFixtureLoadsAsItsNamesAndDifficulty) {
  const std::string fixture = Fixture("namn.dat");
  ASSERT_FALSE(fixture.empty());
  dir.Write("namn.dat", fixture);
  for (Text& name : game.recent_names) name = "not loaded";
  game.difficulty = 2;
  LoadSettings(game);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ToUtf8(game.recent_names[i + 1]), kRecentNames[i]) << "recent name " << i + 1;
  }
  EXPECT_EQ(game.difficulty, kSettingsDifficulty);
  EXPECT_EQ(dir.Read("namn.dat"), fixture) << "loading writes nothing";
}

TEST_F(FileFormatTest, SavingTheSettingsGivesTheSettingsFixtureByteForByte) {
  const std::string fixture = Fixture("namn.dat");
  ASSERT_FALSE(fixture.empty());
  for (std::size_t i = 0; i < 5; ++i) game.recent_names[i + 1] = Cp437(kRecentNames[i]);
  game.difficulty = kSettingsDifficulty;
  SaveSettings(game);
  EXPECT_EQ(dir.Read("namn.dat"), fixture);
}

}  // namespace
}  // namespace ormen
