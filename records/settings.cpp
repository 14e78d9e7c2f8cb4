#include "records/settings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/shared_saves.h"
#include "records/highscore_file.h"
#include "records/name_entry.h"

namespace ormen {

namespace {

constexpr const char* kSettingsFile = "namn.dat";
constexpr std::size_t kFirstRecent = 1;
constexpr std::size_t kLastRecent = 5;
constexpr Difficulty kDefaultDifficulty = 2;

// A name as the file keeps it: each name is a quoted field, which cannot hold
// a quote, so a quote is left out rather than end the field early and shift
// every field after it.
Text WithoutQuotes(const Text& name) {
  Text kept;
  for (const char c : name)
    if (c != '"') kept += c;
  return kept;
}

// Slots 1 to 5, the names the file keeps.
bool SameNames(const RecentNames& a, const RecentNames& b) {
  return std::equal(a.begin() + kFirstRecent, a.begin() + kLastRecent + 1,
                    b.begin() + kFirstRecent);
}

// Another game in this play directory may have saved its settings since
// this one read them: its names stay, behind the names entered in this run,
// and a Difficulty it saved stays unless this run chose one. A file that is
// missing, empty, too large or cannot be read as settings leaves this run's
// own.
void MergeSettingsOnFile(Game& game) {
  std::string bytes;
  if (!ReadCurrentFile(Cp437(kSettingsFile), kLargestSettingsBytes, bytes) || bytes.empty()) return;
  TextCursor cursor{bytes};
  RecentNames names;
  for (std::size_t i = kFirstRecent; i <= kLastRecent; ++i) {
    if (ReadTextFieldAt(cursor, names[i]) != ReadStatus::Ok) return;
  }
  Difficulty difficulty = 0;
  if (ReadIntegerFieldAt(cursor, difficulty) != ReadStatus::Ok) return;
  if (const auto& provisional = game.choices.provisional_names;
      provisional && SameNames(names, provisional->written)) {
    names = provisional->without;
  }
  for (const Text& name : game.choices.entered_names) RememberName(names, name);
  game.recent_names = names;
  if (!game.choices.difficulty_chosen && difficulty != game.choices.difficulty_read) {
    game.difficulty = difficulty;
    EnsureValidDifficulty(game);
  }
}

}  // namespace

void LoadSettings(Game& game) {
  Files& files = game.files;
  const Text name = Cp437(kSettingsFile);
  // Opening for appending creates a missing file, empty, and changes nothing
  // in an existing one; its length tells whether there is anything to read.
  std::int16_t number = files.FreeFileNumber();
  files.OpenFile(name, number, FileMode::ModeAppend);
  const std::int32_t length = files.FileLength(number);
  files.CloseFile(number);
  if (length == 0) return;

  number = files.FreeFileNumber();
  files.OpenFile(name, number, FileMode::ModeInput, -1, kLargestSettingsBytes);
  for (std::size_t i = kFirstRecent; i <= kLastRecent; ++i) {
    game.recent_names[i] = files.ReadTextField(number);
  }
  game.difficulty = files.ReadIntegerField(number);
  game.choices.difficulty_read = game.difficulty;
  files.CloseFile(number);
}

void SaveSettings(Game& game) {
  const PlayDirLock lock(game.display);
  if (!lock.Held()) return;  // never replaced without the lock
  MergeSettingsOnFile(game);
  RecentNames written = game.recent_names;
  for (std::size_t i = kFirstRecent; i <= kLastRecent; ++i) written[i] = WithoutQuotes(written[i]);
  game.choices.provisional_names.reset();
  // A save point while a result waits for its name (an orderly end has
  // entered the name by now) keeps the name so far among the names, as if
  // entered: a hidden page may never run again. The next save takes it back.
  if (game.pending_highscore.pending) {
    const Text name = PendingName(game);
    if (!name.empty()) {
      const RecentNames without = written;
      RememberName(written, WithoutQuotes(name));
      game.choices.provisional_names = ProvisionalNames{written, without};
    }
  }
  Files& files = game.files;
  const std::int16_t number = files.FreeFileNumber();
  // Written to a new file that replaces the old one only once it is whole.
  files.OpenFileReplacing(Cp437(kSettingsFile), number, FileMode::ModeOutput);
  for (std::size_t i = kFirstRecent; i <= kLastRecent; ++i) files.WriteTextLine(number, written[i]);
  files.WriteIntegerLine(number, game.difficulty);
  files.CloseFile(number);
}

void SettingsChanged(Game& game) {
  if (game.display.SettingsKeptAtEveryChange()) SaveSettings(game);
}

void RemoveLeftoverSaves(Game& game) {
  std::vector<Text> names = {Cp437(kSettingsFile)};
  for (Difficulty difficulty = 1; difficulty <= 5; ++difficulty)
    names.push_back(HighscoreFileName(difficulty));
  game.files.RemoveLeftoverReplacements(names);
}

void EnsureValidDifficulty(Game& game) {
  if (game.difficulty < 1 || game.difficulty > 5) game.difficulty = kDefaultDifficulty;
}

}  // namespace ormen
