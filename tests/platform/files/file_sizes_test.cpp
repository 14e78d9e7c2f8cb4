// Each of the game's files has a largest size the game reads: namn.dat 4 KiB,
// palette.pal, vilbor.img and 2.img 64 KiB each, a highscore table its 180
// bytes. A file up to its limit reads as it always did; a larger one is
// refused by its size before a byte of it is read, with the stop a damaged
// one gives ("Input past end of file"), so that a file of a gigabyte (here
// sparse: nothing of it is written) costs no memory; and the table's save
// writes the table alone, whatever lay past it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "presentation/palette.h"
#include "presentation/title.h"
#include "records/highscore_file.h"
#include "records/settings.h"
#include "tests/support/memory_child.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;
using testing::kGiB;
using testing::kMiB;
using testing::PlayDir;

// The room a child running a reader has, and how far its memory may grow:
// far below the size of the files it is given.
constexpr std::uint64_t kRoom = 256 * kMiB;
constexpr std::int64_t kMostGrowth = 64 * kMiB;

constexpr const char* kSettings = "\"Kalle\"\r\n\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Åsa\"\r\n3\r\n";

// A reader of one of the game's files, as the game reads it, telling what it
// read: the names and Difficulty, the colours, the pictures' pixels.
struct Reader {
  const char* file;
  std::int32_t largest;
  std::string (*read)(Game& game);
};

std::string ReadSettings(Game& game) {
  LoadSettings(game);
  std::string read;
  for (std::size_t i = 1; i <= 5; ++i) read += ToUtf8(game.recent_names[i]) + "|";
  return read + std::to_string(game.difficulty);
}

std::string ReadPalette(Game& game) {
  LoadPalette(game);
  std::string read;
  for (const PaletteEntry& entry : game.palette) {
    read += std::to_string(entry.red) + "," + std::to_string(entry.green) + "," +
            std::to_string(entry.blue) + " ";
  }
  return read;
}

// The title sequence (a key ends its show at once): the pixels of the
// show's first frame, with both pictures, and of the game screen after it,
// with the banner.
std::string ReadPictures(Game& game) {
  auto& display = static_cast<HeadlessDisplay&>(game.display);
  std::string read;
  display.OnFrame([&read](HeadlessDisplay& d) {
    if (read.empty() && d.CurrentMode() == VideoMode::Mode320x200x256)
      read.assign(d.FrameBuffer().begin(), d.FrameBuffer().end());
  });
  display.QueueKey("x");
  PlayTitleSequence(game);
  display.OnFrame({});
  read.append(display.FrameBuffer().begin(), display.FrameBuffer().end());
  return read;
}

const Reader kReaders[] = {
    {"namn.dat", kLargestSettingsBytes, ReadSettings},
    {"palette.pal", kLargestPaletteBytes, ReadPalette},
    {"vilbor.img", kLargestPictureBytes, ReadPictures},
    {"2.img", kLargestPictureBytes, ReadPictures},
};

// What the reader makes of the files in the current directory: what it
// read, or the fatal stop it gave with the file it named.
std::string ReadWith(const Reader& reader) {
  HeadlessOptions options;
  options.frame_limit = 3000;  // far beyond the title show; a hang stops here
  HeadlessDisplay display(options);
  Game game(display);
  std::string read;
  const ProgramResult result = RunToEnd(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    read = reader.read(game);
  });
  return result.message.empty() ? read : "stop: " + display.FatalStopTold();
}

// The file as the game ships or saves it.
std::string UsualBytes(const PlayDir& dir, const Reader& reader) {
  return std::string(reader.file) == "namn.dat" ? std::string(kSettings) : dir.Read(reader.file);
}

// The game's file grown to `size` bytes: after its usual bytes, blanks, which
// none of the readers reaches.
std::string GrownTo(std::string bytes, std::size_t size) {
  bytes.resize(size, ' ');
  return bytes;
}

TEST(FileSizes, AFileUpToItsLimitReadsAsItAlwaysDidAndOneByteMoreIsRefused) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.file);
    PlayDir dir;
    const std::string usual = UsualBytes(dir, reader);
    const auto largest = static_cast<std::size_t>(reader.largest);
    ASSERT_LT(usual.size(), largest);
    dir.Write(reader.file, usual);
    const std::string as_usual = ReadWith(reader);
    ASSERT_EQ(as_usual.rfind("stop: ", 0), std::string::npos) << as_usual;

    dir.Write(reader.file, GrownTo(usual, largest));
    EXPECT_TRUE(ReadWith(reader) == as_usual) << "a file of " << largest << " bytes";

    dir.Write(reader.file, GrownTo(usual, largest + 1));
    EXPECT_EQ(ReadWith(reader).substr(0, 80),
              "stop: Input past end of file (" + std::string(reader.file) + ")");
    EXPECT_EQ(fs::file_size(dir.path() / reader.file), largest + 1) << "the file is left";
  }
}

// A sparse file of `size` bytes that begins with `bytes`.
void WriteSparse(const PlayDir& dir, const std::string& name, const std::string& bytes,
                 std::uint64_t size) {
  dir.Write(name, bytes);
  fs::resize_file(dir.path() / name, size);
}

TEST(FileSizes, AGigabyteFileIsRefusedWithoutBeingRead) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.file);
    PlayDir dir;
    WriteSparse(dir, reader.file, UsualBytes(dir, reader), kGiB);
    const testing::ChildRun run = testing::RunInChild(kRoom, [&] { return ReadWith(reader); });
    ASSERT_TRUE(run.ended) << "the child ended with status " << run.exit_status << ", signal "
                           << run.signal;
    EXPECT_EQ(run.told.substr(0, 80),
              "stop: Input past end of file (" + std::string(reader.file) + ")");
    EXPECT_GE(run.grown, 0);
    EXPECT_LT(run.grown, kMostGrowth) << "bytes of memory taken";
    EXPECT_EQ(fs::file_size(dir.path() / reader.file), kGiB);
  }
}

// The table as the game holds it, a place a line.
std::string TableOf(const Game& game) {
  std::string table;
  for (std::size_t r = 1; r <= 10; ++r)
    table += ToUtf8(game.highscores[r].name) + " " + std::to_string(game.highscores[r].score) + "|";
  return table;
}

// A table grown to a gigabyte past its tenth record loads its ten records,
// and its save writes those 180 bytes alone, without reading or copying the
// rest. Saving the settings over a namn.dat of a gigabyte (which the save
// reads first, for another game's names) leaves it unread too: the file is
// then this run's own settings.
TEST(FileSizes, SavesOverAGigabyteFileWriteTheGamesFileAlone) {
  PlayDir dir;
  std::string table;
  {
    HeadlessDisplay display;
    Game game(display);
    game.difficulty = 2;
    for (std::size_t r = 1; r <= 10; ++r) {
      game.highscores[r].name = Cp437("Place " + std::to_string(r));
      game.highscores[r].name.resize(16, ' ');
      game.highscores[r].score = static_cast<std::int16_t>(1100 - 100 * r);
    }
    ASSERT_EQ(RunToEnd(display, [&] { SaveHighscores(game); }).message, "");
    table = TableOf(game);
  }
  const std::string table_bytes = dir.Read("hi2.dat");
  ASSERT_EQ(table_bytes.size(), 180u);
  WriteSparse(dir, "hi2.dat", table_bytes, kGiB);
  WriteSparse(dir, "namn.dat", kSettings, kGiB);
  const testing::ChildRun run = testing::RunInChild(kRoom, [] {
    HeadlessDisplay display;
    Game game(display);
    game.difficulty = 2;
    std::string loaded;
    const ProgramResult result = RunToEnd(display, [&] {
      LoadHighscores(game);
      loaded = TableOf(game);
      SaveHighscores(game);
      game.recent_names[5] = Cp437("Nisse");
      SaveSettings(game);
    });
    return result.message + "|" + loaded;
  });
  ASSERT_TRUE(run.ended) << "the child ended with status " << run.exit_status << ", signal "
                         << run.signal;
  EXPECT_EQ(run.told, "|" + table);
  EXPECT_GE(run.grown, 0);
  EXPECT_LT(run.grown, kMostGrowth) << "bytes of memory taken";
  ASSERT_EQ(fs::file_size(dir.path() / "hi2.dat"), 180u);
  EXPECT_TRUE(dir.Read("hi2.dat") == table_bytes);
  ASSERT_LT(fs::file_size(dir.path() / "namn.dat"), 100u);
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Nisse\"\r\n2\r\n");
}

}  // namespace
}  // namespace ormen
