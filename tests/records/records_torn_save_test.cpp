// Saves cut short (a full disk, a killed process) leave the old highscore and
// settings files as they were; a complete save of a highscore file longer
// than ten records writes the ten records alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/files_testing.h"
#include "platform/files/shared_saves.h"
#include "records/highscore_file.h"
#include "records/settings.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using testing::RecordsTest;

class TornSaveTest : public RecordsTest {
 protected:
  // The files of the directory but the lock that saves take (it stays).
  int FilesInDirectory() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename() != kPlayDirLockFile) ++count;
    }
    return count;
  }
};

std::string SomeBytes(std::size_t length, int seed) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 7 + seed) & 0xFF);
  return bytes;
}

TEST_F(TornSaveTest, HighscoreSaveCutShortLeavesTheOldFile) {
  for (long limit : {0L, 17L, 18L, 100L, 179L}) {
    SCOPED_TRACE(limit);
    const std::string old_bytes = SomeBytes(200, static_cast<int>(limit));
    dir.Write("hi2.dat", old_bytes);
    TableWithScores({500, 400, 300, 200, 100, 90, 80, 70, 60, 50});
    FilesTesting::SetWriteLimit(game.files, limit);
    const ProgramResult result = Run([&] { SaveHighscores(game); });
    FilesTesting::SetWriteLimit(game.files, -1);
    EXPECT_EQ(result.message, "Disk full");
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(dir.Read("hi2.dat"), old_bytes);
    EXPECT_EQ(FilesInDirectory(), 1) << "nothing is left beside it";
  }
}

// The save is the table's ten records alone: bytes some other program left
// past the tenth record are not copied into the new file.
TEST_F(TornSaveTest, CompleteHighscoreSaveWritesTheTableAlone) {
  const std::string old_bytes = SomeBytes(203, 5);
  dir.Write("hi2.dat", old_bytes);
  TableWithScores({500, 400, 300});
  SaveHighscores(game);
  const std::string bytes = dir.Read("hi2.dat");
  ASSERT_EQ(bytes.size(), 180U);
  EXPECT_NE(bytes, old_bytes.substr(0, 180));
  DefaultTable();
  LoadHighscores(game);
  EXPECT_EQ(game.highscores[3].score, 300);
  EXPECT_EQ(game.highscores[4].score, 0);
}

TEST_F(TornSaveTest, SettingsSaveCutShortLeavesTheOldFile) {
  const std::string old_bytes = "\"Kalle\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n3\r\n";
  for (long limit : {0L, 5L, 20L, 23L}) {
    SCOPED_TRACE(limit);
    dir.Write("namn.dat", old_bytes);
    for (Text& name : game.recent_names) name = "Anna";
    game.difficulty = 5;
    FilesTesting::SetWriteLimit(game.files, limit);
    const ProgramResult result = Run([&] { SaveSettings(game); });
    FilesTesting::SetWriteLimit(game.files, -1);
    EXPECT_EQ(result.message, "Disk full");
    EXPECT_EQ(dir.Read("namn.dat"), old_bytes);
    EXPECT_EQ(FilesInDirectory(), 1);
  }
}

}  // namespace
}  // namespace ormen
