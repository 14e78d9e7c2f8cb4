#include "records/highscore_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ormen {

namespace {

// The key that each name character is shifted by, character p with name
// character p. Files written with another key decode to other names.
constexpr std::string_view NameKey = "Sl1ngr4-Hv4r-Dag";
static_assert(NameKey.size() == kNameLength);

// Each stored score is the clear score plus the record number times this.
// Being positive, it makes a record of zero bytes decode to a negative score,
// the mark of an empty place; ten times it stays within 16 bits.
constexpr std::int16_t ScoreOffsetFactor = 1723;
static_assert(ScoreOffsetFactor > 0 && 10 * ScoreOffsetFactor <= 32767);

constexpr std::int16_t kRecordLength = std::tuple_size_v<StoredHighscore>;
constexpr std::int16_t kRecords = 10;
constexpr std::int32_t kTableBytes = kRecordLength * kRecords;

// The score field in 16 bits, wrapping around as the game's arithmetic does.
std::int16_t Wrap16(int value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::int16_t ScoreOffset(std::int16_t record) { return Wrap16(record * ScoreOffsetFactor); }

// Shifts every byte of `text` by key character p plus the record number,
// up (direction 1) or down (direction -1), modulo 256.
Text ShiftName(const Text& text, std::int16_t record, int direction) {
  Text shifted(kNameLength, ' ');
  for (std::size_t p = 0; p < shifted.size(); ++p) {
    const int code = p < text.size() ? static_cast<std::uint8_t>(text[p]) : ' ';
    const int key = static_cast<std::uint8_t>(NameKey[p]);
    const int value = (code + direction * (key + record)) & 0xFF;
    shifted[p] = static_cast<char>(value);
  }
  return shifted;
}

HighscoreRecord DefaultEntry() {
  HighscoreRecord entry;
  entry.name = Cp437("Brunhov");
  entry.name.resize(kNameLength, ' ');
  entry.score = 0;
  return entry;
}

}  // namespace

Text ScrambleName(const Text& name, std::int16_t record) { return ShiftName(name, record, 1); }

Text DescrambleName(const Text& stored, std::int16_t record) {
  return ShiftName(stored, record, -1);
}

Text HighscoreFileName(Difficulty difficulty) {
  return Cp437("hi" + std::to_string(difficulty) + ".dat");
}

StoredHighscore StoreHighscore(const HighscoreRecord& slot, std::int16_t record) {
  StoredHighscore stored{};
  const Text name = ScrambleName(slot.name, record);
  for (std::size_t p = 0; p < name.size(); ++p) stored[p] = static_cast<std::uint8_t>(name[p]);
  const auto score = static_cast<std::uint16_t>(Wrap16(slot.score + ScoreOffset(record)));
  stored[16] = static_cast<std::uint8_t>(score & 0xFF);
  stored[17] = static_cast<std::uint8_t>(score >> 8);
  return stored;
}

HighscoreRecord ReadStoredHighscore(const StoredHighscore& stored, std::int16_t record) {
  HighscoreRecord slot;
  slot.name = DescrambleName(Text(stored.begin(), stored.begin() + kNameLength), record);
  const auto stored_score = Wrap16(stored[16] | (stored[17] << 8));
  slot.score = Wrap16(stored_score - ScoreOffset(record));
  if (slot.score < 0) slot = DefaultEntry();
  return slot;
}

void LoadHighscores(Game& game, void (*row_done)(Game&, std::int16_t)) {
  Files& files = game.files;
  const std::int16_t number = files.FreeFileNumber();
  files.OpenFile(HighscoreFileName(game.difficulty), number, FileMode::ModeRecords, kRecordLength);
  StoredHighscore stored{};
  for (std::int16_t r = 1; r <= kRecords; ++r) {
    files.ReadNextRecord(number, stored);
    game.highscores[static_cast<std::size_t>(r)] = ReadStoredHighscore(stored, r);
    if (row_done != nullptr) row_done(game, r);
  }
  files.CloseFile(number);
}

void SaveHighscores(Game& game, void (*row_done)(Game&, std::int16_t)) {
  Files& files = game.files;
  const std::int16_t number = files.FreeFileNumber();
  // The new table goes to a new file that replaces the old one only when it
  // is written whole. It is the table's 180 bytes: whatever lay past the
  // tenth record (a file grown by some other program) is not kept, so that
  // a save never copies more than the table.
  files.OpenFileReplacing(HighscoreFileName(game.difficulty), number, FileMode::ModeRecords,
                          kRecordLength, kTableBytes);
  for (std::int16_t r = 1; r <= kRecords; ++r) {
    files.WriteNextRecord(number, StoreHighscore(game.highscores[static_cast<std::size_t>(r)], r));
    if (row_done != nullptr) row_done(game, r);
  }
  files.CloseFile(number);
}

}  // namespace ormen
