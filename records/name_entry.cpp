#include "records/name_entry.h"

#include <cstdint>
#include <utility>

#include "core/keys.h"
#include "presentation/palette.h"
#include "records/highscore_file.h"
#include "records/highscore_table.h"

namespace ormen {

namespace {

constexpr std::int16_t kPromptRow = 23;
constexpr std::int16_t kPromptColumn = 50;
constexpr std::int16_t kNameColumn = 56;
constexpr std::int16_t kNewestRecall = 5;
constexpr std::size_t kScratchSlot = 11;

constexpr char kNul = 0;
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEsc = 27;

char LowerAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char UpperAsciiLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The letters a to z, å, ä, ö and the blank, once A to Z are lowered.
bool IsNameCharacter(char lowered) {
  const auto code = static_cast<std::uint8_t>(lowered);
  return (lowered >= 'a' && lowered <= 'z') || code == 0x86 || code == 0x84 || code == 0x94 ||
         lowered == ' ';
}

void PrintAt(Game& game, std::int16_t column, const Text& text, bool line_end) {
  game.display.SetTextCursor(kPromptRow, column);
  game.display.PrintText(text, line_end);
}

// The name in its field, with the mark unless it fills the field exactly. A
// name longer than the field, recalled from an edited settings file, keeps
// the mark and is shown as far as the screen reaches.
void ShowName(Game& game, const Text& name) {
  const bool exactly_full = name.size() == static_cast<std::size_t>(kNameLength);
  PrintAt(game, kNameColumn, exactly_full ? name : name + "_", false);
}

void ClearNameField(Game& game) { PrintAt(game, kNameColumn, Text(kNameLength, ' '), true); }

// One key as the name entry reads it, a character at a time. An extended key
// (a NUL, then its scan code) is taken whole and given back as NUL, so that
// arrows and function keys type nothing.
char ReadNameKey(Game& game) {
  const char c = game.display.WaitKeyChar();
  if (c == kNul) game.display.WaitKeyChar();
  return c;
}

// Reads keys until Enter with a name, editing the name on screen.
Text ReadName(Game& game) {
  Text name;
  std::int16_t recall_index = kNewestRecall;
  for (;;) {
    const char c = ReadNameKey(game);
    const char lowered = LowerAsciiLetter(c);
    if (IsNameCharacter(lowered)) {
      if (name.size() < static_cast<std::size_t>(kNameLength)) {
        name += name.empty() ? UpperAsciiLetter(c) : c;
        ShowName(game, name);
      }
    } else if (c == kEsc) {
      name.clear();
      PrintAt(game, kNameColumn, "_" + Text(kNameLength - 1, ' '), true);
      game.display.SetTextCursor(kPromptRow, kNameColumn);
    } else if (c == kBackspace) {
      if (!name.empty()) {
        name.pop_back();
        ClearNameField(game);
        ShowName(game, name);
      }
    } else if (c == kTab) {
      name = game.recent_names[static_cast<std::size_t>(recall_index)];
      --recall_index;
      if (recall_index == 0 || game.recent_names[static_cast<std::size_t>(recall_index)].empty()) {
        recall_index = kNewestRecall;
      }
      ClearNameField(game);
      ShowName(game, name);
    }
    if (c == kEnter && !name.empty()) return name;
  }
}

}  // namespace

void EnterHighscoreName(Game& game, std::int16_t final_score) {
  HighscoreRecord& entry = game.highscores[kScratchSlot];
  entry.score = final_score;
  // Removes the score line of the play loop.
  PrintAt(game, kPromptColumn, Text(12, ' '), true);
  FadeIn(game);
  DrainKeys(game);
  PrintAt(game, kPromptColumn, Cp437("Namn: _"), false);

  const Text name = ReadName(game);
  RememberName(game, name);
  entry.name = name;
  entry.name.resize(kNameLength, ' ');
  PrintAt(game, kPromptColumn, Text(22, ' '), true);
  InsertHighscore(game);
  SaveHighscores(game, HighscoreRow);
}

void RememberName(Game& game, const Text& name) {
  RecentNames& names = game.recent_names;
  for (std::size_t i = 0; i < 5; ++i) names[i] = names[i + 1];
  names[5] = name;
  // An older copy of the name leaves the list; the names older than it move
  // up a slot, which brings back the oldest one pushed out above.
  for (std::size_t i = 0; i < 5; ++i) {
    if (names[i] == names[5]) {
      for (std::size_t j = i; j >= 1; --j) names[j] = names[j - 1];
      names[0].clear();
    }
  }
}

void InsertHighscore(Game& game) {
  HighscoreTable& table = game.highscores;
  for (std::size_t i = 10; i >= 1; --i) {
    if (table[i].score < table[i + 1].score) std::swap(table[i], table[i + 1]);
  }
}

}  // namespace ormen
