// Fuzzes the highscore files (records/highscore_file.h). The first byte of the
// input chooses the Difficulty (1, 2, 3 or 5, so hi1.dat, hi2.dat, hi3.dat or
// hi5.dat), the rest is the file, of any length. Loading never stops and
// leaves the file as it was. Whatever was loaded is checked through save,
// load and save again:
//  - the saved file holds the ten 18-byte records alone: whatever the file
//    had past them is not kept;
//  - a record whose stored score, less its record number times 1723, is not
//    negative holds a score and is saved back byte for byte; any other is an
//    empty place, saved as "Brunhov" with 0 points;
//  - loading the saved file gives the same table, and saving it again gives
//    the same bytes.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/game.h"
#include "fuzz/support/fuzz_support.h"
#include "records/highscore_file.h"

namespace ormen::fuzz {
namespace {

constexpr std::size_t kRecordLength = 18;
constexpr std::size_t kRecords = 10;
constexpr std::size_t kTableBytes = kRecordLength * kRecords;
constexpr std::string_view kNameKey = "Sl1ngr4-Hv4r-Dag";
constexpr int kScoreOffsetFactor = 1723;
constexpr Difficulty kDifficulties[] = {1, 2, 3, 5};

struct Entry {
  Text name;
  std::int16_t score = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Table = std::array<Entry, kRecords>;

std::string FileName(Difficulty difficulty) { return "hi" + std::to_string(difficulty) + ".dat"; }

// Runs `body` on a game of the Difficulty; the file services stop on nothing
// that a highscore file can hold.
void RunWithDifficulty(Difficulty difficulty, const std::function<void(Game&)>& body) {
  const ProgramResult result = RunWithGame([&](Game& game) {
    game.difficulty = difficulty;
    body(game);
  });
  if (!result.message.empty() || result.exit_status != 0) {
    Finding("the highscore file " + FileName(difficulty) + " stops the game with \"" +
            result.message + "\"");
  }
}

Table Load(Difficulty difficulty) {
  Table table;
  RunWithDifficulty(difficulty, [&](Game& game) {
    LoadHighscores(game);
    for (std::size_t r = 0; r < kRecords; ++r) {
      table[r] = {game.highscores[r + 1].name, game.highscores[r + 1].score};
    }
  });
  return table;
}

std::string Save(Difficulty difficulty, const Table& table) {
  RunWithDifficulty(difficulty, [&](Game& game) {
    for (std::size_t r = 0; r < kRecords; ++r) {
      game.highscores[r + 1] = {table[r].name, table[r].score};
    }
    SaveHighscores(game);
  });
  return ReadFile(FileName(difficulty));
}

// Record r (1 to 10) of the file's bytes, zeros past its end.
std::string RecordOf(std::string_view bytes, std::size_t r) {
  std::string record(kRecordLength, '\0');
  const std::size_t start = (r - 1) * kRecordLength;
  for (std::size_t i = 0; i < kRecordLength && start + i < bytes.size(); ++i) {
    record[i] = bytes[start + i];
  }
  return record;
}

std::int16_t Wrap16(int value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// The clear score of record r: the stored 16 bits, low byte first, less the
// record's offset.
std::int16_t ClearScore(const std::string& record, std::size_t r) {
  const int low = static_cast<std::uint8_t>(record[16]);
  const int high = static_cast<std::uint8_t>(record[17]);
  const int stored = low | high << 8;
  return Wrap16(stored - static_cast<int>(r) * kScoreOffsetFactor);
}

// Record r of an empty place: "Brunhov" with blanks, shifted by the key and
// the record number, and 0 points.
std::string EmptyRecord(std::size_t r) {
  const std::string name = "Brunhov         ";
  std::string record(kRecordLength, '\0');
  for (std::size_t p = 0; p < name.size(); ++p) {
    record[p] = static_cast<char>(
        (static_cast<std::uint8_t>(name[p]) + static_cast<std::uint8_t>(kNameKey[p]) + r) & 0xFF);
  }
  const int stored = static_cast<int>(r) * kScoreOffsetFactor;
  record[16] = static_cast<char>(stored & 0xFF);
  record[17] = static_cast<char>(stored >> 8);
  return record;
}

// The file that saving the loaded `original` must give, by the format.
std::string ExpectedSave(std::string_view original) {
  std::string expected;
  for (std::size_t r = 1; r <= kRecords; ++r) {
    const std::string record = RecordOf(original, r);
    expected += ClearScore(record, r) >= 0 ? record : EmptyRecord(r);
  }
  return expected;
}

void CheckRoundTrip(Difficulty difficulty, std::string_view original) {
  const Table loaded = Load(difficulty);
  Require(ReadFile(FileName(difficulty)) == original, "loading changed the highscore file");
  const std::string saved = Save(difficulty, loaded);
  Require(saved.size() == kTableBytes, "the saved highscore file is not the table's 180 bytes");
  const std::string expected = ExpectedSave(original);
  if (saved != expected) {
    Finding("the loaded table is saved as " + Shown(saved, 400) + "; the format gives " +
            Shown(expected, 400));
  }
  if (!(Load(difficulty) == loaded)) Finding("the saved highscore file loads as another table");
  const std::string saved_again = Save(difficulty, Load(difficulty));
  if (saved_again != saved) {
    Finding("the highscores saved again give " + Shown(saved_again, 400));
  }
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  if (size == 0) return 0;
  const fuzz::PlayDirScope play_dir;
  const Difficulty difficulty = fuzz::kDifficulties[data[0] % 4];
  const std::string_view file = fuzz::InputBytes(data + 1, size - 1);
  fuzz::WriteFile(fuzz::FileName(difficulty), file);
  fuzz::CheckRoundTrip(difficulty, file);
  return 0;
}
