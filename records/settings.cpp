#include "records/settings.h"

#include <cstdint>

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
  files.OpenFile(name, number, FileMode::ModeInput);
  for (std::size_t i = kFirstRecent; i <= kLastRecent; ++i) {
    game.recent_names[i] = files.ReadTextField(number);
  }
  game.difficulty = files.ReadIntegerField(number);
  files.CloseFile(number);
}

void SaveSettings(Game& game) {
  Files& files = game.files;
  const std::int16_t number = files.FreeFileNumber();
  // Written to a new file that replaces the old one only once it is whole.
  files.OpenFileReplacing(Cp437(kSettingsFile), number, FileMode::ModeOutput);
  for (std::size_t i = kFirstRecent; i <= kLastRecent; ++i) {
    files.WriteTextLine(number, WithoutQuotes(game.recent_names[i]));
  }
  files.WriteIntegerLine(number, game.difficulty);
  files.CloseFile(number);
}

void EnsureValidDifficulty(Game& game) {
  if (game.difficulty < 1 || game.difficulty > 5) game.difficulty = kDefaultDifficulty;
}

}  // namespace ormen
