// The settings file "namn.dat": its bytes, the names with their blanks, the
// Difficulty with the range test of start-up, a missing and a short file.
#include <gtest/gtest.h>

#include <string>

#include "app/program.h"
#include "records/name_entry.h"
#include "records/settings.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using testing::RecordsTest;

using SettingsTest = RecordsTest;

TEST_F(SettingsTest, SaveWritesSixQuotedLinesWithCrLf) {
  game.difficulty = 3;
  RememberName(game, "Kalle");
  RememberName(game, "Lisa");
  SaveSettings(game);
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"Kalle\"\r\n\"Lisa\"\r\n3\r\n");
}

TEST_F(SettingsTest, SaveReplacesALongerFileWhole) {
  dir.Write("namn.dat", std::string(300, 'x'));
  game.difficulty = 5;
  SaveSettings(game);
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n5\r\n");
}

TEST_F(SettingsTest, NamesWithBlanksAndSwedishLettersSurviveSaveAndLoad) {
  const char* names[] = {" a ", "  Anna Berg", "Åsa  ", "", "ö"};
  for (std::size_t i = 0; i < 5; ++i) game.recent_names[i + 1] = Cp437(names[i]);
  game.difficulty = 1;
  SaveSettings(game);

  Game loaded(display);
  LoadSettings(loaded);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(loaded.recent_names[i + 1], Cp437(names[i])) << i;
  EXPECT_EQ(loaded.difficulty, 1);
}

// A quote cannot stand inside a quoted field: it is left out of the file, so
// the other names and the Difficulty read back as saved.
TEST_F(SettingsTest, AQuoteInANameIsLeftOutAndNothingElseIsLost) {
  // Edited by hand: one field a line, the first one unquoted.
  dir.Write("namn.dat", "Ka\"lle\r\nBo\r\n\r\n\r\nCi\r\n3\r\n");
  LoadSettings(game);
  ASSERT_EQ(game.recent_names[1], "Ka\"lle");
  game.recent_names[3] = "\"\"";
  SaveSettings(game);
  EXPECT_EQ(dir.Read("namn.dat"), "\"Kalle\"\r\n\"Bo\"\r\n\"\"\r\n\"\"\r\n\"Ci\"\r\n3\r\n");
  Game loaded(display);
  LoadSettings(loaded);
  const char* expected[] = {"Kalle", "Bo", "", "", "Ci"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(loaded.recent_names[i + 1], expected[i]) << i;
  EXPECT_EQ(loaded.difficulty, 3);
}

TEST_F(SettingsTest, DifficultyOutsideOneToFiveBecomesTwo) {
  const struct {
    const char* field;
    Difficulty loaded;
    Difficulty after_range_test;
  } cases[] = {{"0", 0, 2}, {"6", 6, 2}, {"-3", -3, 2}, {"4", 4, 4},
               {"1", 1, 1}, {"5", 5, 5}, {"3", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    dir.Write("namn.dat",
              "\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n\"E\"\r\n" + std::string(c.field) + "\r\n");
    Game loaded(display);
    LoadSettings(loaded);
    EXPECT_EQ(loaded.recent_names[1], "A");
    EXPECT_EQ(loaded.recent_names[5], "E");
    EXPECT_EQ(loaded.difficulty, c.loaded);
    EnsureValidDifficulty(loaded);
    EXPECT_EQ(loaded.difficulty, c.after_range_test);
  }
}

TEST_F(SettingsTest, MissingFileIsCreatedEmptyAndGivesNoNamesAndDifficultyTwo) {
  Game fresh(display);
  LoadSettings(fresh);
  ASSERT_TRUE(dir.Exists("namn.dat"));
  EXPECT_EQ(dir.Read("namn.dat"), "");
  for (std::size_t i = 0; i <= 5; ++i) EXPECT_EQ(fresh.recent_names[i], "") << i;
  EXPECT_EQ(fresh.difficulty, 0);
  EnsureValidDifficulty(fresh);
  EXPECT_EQ(fresh.difficulty, 2);
}

TEST_F(SettingsTest, LoadingLeavesTheFileAsItWas) {
  const std::string bytes = "\"Kalle\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n3\r\n";
  dir.Write("namn.dat", bytes);
  LoadSettings(game);
  EXPECT_EQ(dir.Read("namn.dat"), bytes);
  EXPECT_EQ(game.recent_names[1], "Kalle");
  EXPECT_EQ(game.recent_names[5], "Lisa");
  EXPECT_EQ(game.difficulty, 3);
}

// A settings file written with LF line ends (by a Linux editor) loads as its
// CR LF twin, and the next save writes CR LF again.
TEST_F(SettingsTest, AFileWithLfLineEndsLoadsAndIsSavedWithCrLf) {
  const struct {
    const char* what;
    std::string bytes;
    const char* names[5];
    Difficulty difficulty;
    std::string saved;
  } cases[] = {
      {"quoted",
       "\"Kalle\"\n\"\"\n\" G\x94ran \"\n\"Anna Berg\"\n\"Lisa\"\n4\n",
       {"Kalle", "", " G\x94ran ", "Anna Berg", "Lisa"},
       4,
       "\"Kalle\"\r\n\"\"\r\n\" G\x94ran \"\r\n\"Anna Berg\"\r\n\"Lisa\"\r\n4\r\n"},
      {"unquoted, no line end after the Difficulty",
       "Kalle\nBo\n\n\nCi\n3",
       {"Kalle", "Bo", "", "", "Ci"},
       3,
       "\"Kalle\"\r\n\"Bo\"\r\n\"\"\r\n\"\"\r\n\"Ci\"\r\n3\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("namn.dat", c.bytes);
    Game loaded(display);
    const ProgramResult result = Run([&] { LoadSettings(loaded); });
    ASSERT_EQ(result.message, "");
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(loaded.recent_names[i + 1], c.names[i]) << i;
    EXPECT_EQ(loaded.difficulty, c.difficulty);
    EXPECT_EQ(dir.Read("namn.dat"), c.bytes) << "loading leaves the file as it was";
    SaveSettings(loaded);
    EXPECT_EQ(dir.Read("namn.dat"), c.saved);
  }
}

TEST_F(SettingsTest, ShortFileStopsWithInputPastEndOfFile) {
  const std::string shorts[] = {"\"A\"\r\n\"B\"\r\n",
                                "\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n\"E\"\r\n", "  "};
  for (const std::string& bytes : shorts) {
    SCOPED_TRACE(bytes);
    dir.Write("namn.dat", bytes);
    const ProgramResult result = Run([&] { LoadSettings(game); });
    EXPECT_EQ(result.message, "Input past end of file");
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(dir.Read("namn.dat"), bytes);
  }
}

// The whole program stops during start-up, before its game screen opens.
TEST(SettingsStartUp, ShortFileEndsStartUpWithItsMessage) {
  testing::PlayDir dir;
  const std::string bytes = "\"Kalle\"\r\n\"Lisa\"\r\n3\r\n";
  dir.Write("namn.dat", bytes);
  HeadlessOptions options;
  options.frame_limit = 2000;
  HeadlessDisplay display(options);
  const ProgramResult result = RunProgram(display);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.message, "Input past end of file");
  EXPECT_NE(result.exit_status, 0);
  EXPECT_EQ(display.CurrentMode(), VideoMode::TextScreen);
  EXPECT_EQ(dir.Read("namn.dat"), bytes);
}

// Before, an LF-only file was one field to the readers and stopped the start
// with "Input past end of file"; now the game starts with its Difficulty.
TEST(SettingsStartUp, AFileWithLfLineEndsStartsTheGameWithItsDifficulty) {
  testing::PlayDir dir;
  dir.Write("namn.dat", "\"\"\n\"\"\n\"\"\n\"Kalle\"\n\"Lisa\"\n5\n");
  HeadlessOptions options;
  options.frame_limit = 20000;
  HeadlessDisplay display(options);
  std::string title;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (d.CurrentMode() == VideoMode::Mode640x480x16 && d.ScreenText(14, 24, 5) == "Spela") {
      title = d.ScreenText(7, 53, 18);
      d.Stop();
    }
  });
  const ProgramResult result = RunProgram(display);
  EXPECT_EQ(result.message, "");
  EXPECT_TRUE(result.stopped) << "stopped at the main menu";
  EXPECT_EQ(title, "Highscore - Extrem");
}

}  // namespace
}  // namespace ormen
