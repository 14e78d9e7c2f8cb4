// The name entry on screen: the prompt, the name field kept as
// records/name_entry_step.h decides, and the new highscore's place and save.
#include "records/name_entry.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/fades.h"
#include "core/keys.h"
#include "core/playfield.h"
#include "platform/files/shared_saves.h"
#include "records/highscore_file.h"
#include "records/highscore_table.h"
#include "records/name_entry_step.h"
#include "records/settings.h"

namespace ormen {

namespace {

constexpr std::int16_t kPromptRow = kPanelLineRow;
constexpr std::int16_t kPromptColumn = kPanelLineColumn;
constexpr std::int16_t kNameColumn = 56;
constexpr std::size_t kScratchSlot = 11;

constexpr char kNul = 0;

// The name in its field, with the mark unless it fills the field exactly. A
// name longer than the field, recalled from an edited settings file, keeps
// the mark and is shown as far as the screen reaches.
void ShowName(Display& display, const Text& name) {
  const bool exactly_full = name.size() == static_cast<std::size_t>(kNameLength);
  PrintAt(display, kPromptRow, kNameColumn, exactly_full ? name : name + "_", false);
}

void ClearNameField(Display& display) {
  PrintAt(display, kPromptRow, kNameColumn, Text(kNameLength, ' '), true);
}

// One key as the name entry reads it, a character at a time. An extended key
// (a NUL, then its scan code) is taken whole, so that arrows and function
// keys type nothing.
Text ReadNameKey(Display& display) {
  const char c = display.WaitKeyChar();
  if (c == kNul) return ExtendedKey(display.WaitKeyChar());
  return Text(1, c);
}

// The sound of a key at the name entry: a click for a key that changed the
// name, a low buzz for one that did nothing, the menus' choice for Enter.
SoundEvent NameKeySound(NameAction action) {
  switch (action) {
    case NameAction::None:
      return SoundEvent::KeyRefused;
    case NameAction::Enter:
      return SoundEvent::MenuChoose;
    default:
      return SoundEvent::LetterTyped;
  }
}

// Reads keys until Enter with a name, showing the name on screen as each
// key leaves it; `so_far` is the name as each key leaves it.
Text ReadName(Display& display, const RecentNames& recent, Text& so_far) {
  NameEntryState entry;
  for (;;) {
    Stepped<NameEntryState, NameAction> stepped =
        NameEntryStep(std::move(entry), ReadNameKey(display), recent);
    entry = std::move(stepped.state);
    so_far = entry.name;
    display.AnnounceSound(NameKeySound(stepped.action));
    switch (stepped.action) {
      case NameAction::None:
        break;
      case NameAction::Show:
        ShowName(display, entry.name);
        break;
      case NameAction::Clear:
        PrintAt(display, kPromptRow, kNameColumn, "_" + Text(kNameLength - 1, ' '), true);
        display.SetTextCursor(kPromptRow, kNameColumn);
        break;
      case NameAction::Redraw:
        ClearNameField(display);
        ShowName(display, entry.name);
        break;
      case NameAction::Enter:
        return entry.name;
    }
  }
}

// The row of `table` (1 to 10) that holds `record`, 0 when none does.
std::size_t RowOf(const HighscoreTable& table, const HighscoreRecord& record) {
  for (std::size_t i = 1; i <= kTenthPlace; ++i) {
    if (table[i].score == record.score && table[i].name == record.name) return i;
  }
  return 0;
}

// SaveNewHighscore's work, with `row_done` after each row saved. False when
// the play directory's lock could not be had (an orderly end that another
// game's save held up): nothing is written then.
bool SaveResult(Game& game, void (*row_done)(Game&, std::int16_t)) {
  const PlayDirLock lock(game.display);
  if (!lock.Held()) return false;  // never replaced without the lock
  LoadHighscores(game);
  const std::optional<HighscoreRecord>& kept = game.pending_highscore.kept;
  const std::size_t row = kept ? RowOf(game.highscores, *kept) : 0;
  if (row != 0) {
    game.highscores[row].name = game.highscores[kScratchSlot].name;
  } else {
    InsertHighscore(game);
  }
  SaveHighscores(game, row_done);
  return true;
}

// Slot 11 as the table's row of `name` and `score`.
void SetScratch(Game& game, const Text& name, std::int16_t score) {
  HighscoreRecord& entry = game.highscores[kScratchSlot];
  entry.name = name;
  entry.name.resize(kNameLength, ' ');
  entry.score = score;
}

}  // namespace

void BeginPendingHighscore(Game& game, std::int16_t final_score) {
  game.pending_highscore = {.pending = true, .score = final_score, .name = {}, .kept = {}};
}

void EnterHighscoreName(Game& game, std::int16_t final_score) {
  // Removes the score line of the play loop.
  PrintAt(game.display, kPromptRow, kPromptColumn, Text(12, ' '), true);
  FadeIn(game);
  DrainKeys(game);
  PrintAt(game.display, kPromptRow, kPromptColumn, Translated(game.language, "Namn:") + " _",
          false);

  const Text name = ReadName(game.display, game.recent_names, game.pending_highscore.name);
  game.display.AnnounceEnteredName(name);
  RememberName(game, name);
  SetScratch(game, name, final_score);
  PrintAt(game.display, kPromptRow, kPromptColumn, Text(22, ' '), true);
  SaveNewHighscore(game);
  SettingsChanged(game);
}

Text PendingName(const Game& game) {
  const Text& typed = game.pending_highscore.name;
  return typed.empty() ? game.recent_names[static_cast<std::size_t>(kNewestRecall)] : typed;
}

void KeepPendingHighscore(Game& game) {
  PendingHighscore& pending = game.pending_highscore;
  if (!pending.pending) return;
  const Text name = PendingName(game);
  // Nothing is drawn: the program ends, or the name entry goes on over the
  // panel it shows.
  SetScratch(game, name, pending.score);
  const HighscoreRecord kept = game.highscores[kScratchSlot];
  if (SaveResult(game, nullptr)) pending.kept = kept;
  if (game.display.OrderlyEndUnderway()) {
    pending = {};
    if (!name.empty()) RememberName(game, name);
  }
}

void RememberName(Game& game, const Text& name) {
  RememberName(game.recent_names, name);
  game.choices.entered_names.push_back(name);
}

void RememberName(RecentNames& names, const Text& name) {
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

// The rows shown are those saved. Played alone, the file holds the table
// that was shown, so nothing changes but the new result.
void SaveNewHighscore(Game& game) {
  SaveResult(game, HighscoreRow);
  game.pending_highscore = {};
}

void InsertHighscore(Game& game) {
  HighscoreTable& table = game.highscores;
  for (std::size_t i = 10; i >= 1; --i) {
    if (table[i].score < table[i + 1].score) std::swap(table[i], table[i + 1]);
  }
}

}  // namespace ormen
