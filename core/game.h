// The game's state records and the one context that holds them for a run.
// Every procedure of the game takes this context by reference; nothing else
// keeps state, so a test process can run several games one after another.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files/files.h"
#include "platform/machine/display.h"
#include "platform/machine/language.h"
#include "platform/machine/text.h"

namespace ormen {

// Direction of travel.
enum Direction : std::int16_t { kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

// The running game; all fields are signed 16-bit as the game computes them.
struct PlayState {
  std::int16_t head_x = 173;  // the start cell (14, 12)
  std::int16_t head_y = 191;
  std::int16_t step_x = 9;
  std::int16_t step_y = 0;
  std::int16_t direction = kRight;
  std::int16_t tail_index = 0;
  std::int16_t head_index = 5;
  std::int16_t score = 0;
  std::int16_t pending_points = 0;
  std::int16_t foods_eaten = 0;
  std::int16_t stage = 1;
  std::int16_t quota_factor = 2;
  std::int16_t food_x = 0;
  std::int16_t food_y = 0;
};

// Cell centres of the snake: ring positions 0 to 1,099, entry 1,100 only cleared.
inline constexpr int kRingPositions = 1100;
struct SnakeRing {
  std::array<std::int16_t, kRingPositions + 1> x{};
  std::array<std::int16_t, kRingPositions + 1> y{};
};

// The seven 9x9 food pictures as image blocks of 38 words each.
inline constexpr int kSpriteWords = 38;
using SpriteBank = std::array<std::int16_t, 298>;

// The 16 colours of the palette file as register levels 0 to 63.
struct PaletteEntry {
  std::int16_t red = 0;
  std::int16_t green = 0;
  std::int16_t blue = 0;
};
using TargetPalette = std::array<PaletteEntry, 16>;

inline constexpr int kNameLength = 16;
struct HighscoreRecord {
  Text name;  // 16 characters, blank-padded
  std::int16_t score = 0;
};
// Slots 1 to 10 are the table, best first; slot 11 is scratch; slot 0 unused.
using HighscoreTable = std::array<HighscoreRecord, 12>;
// A score must beat this slot's to enter the table: EntersTable.
inline constexpr std::size_t kTenthPlace = 10;
inline bool EntersTable(const HighscoreTable& table, std::int16_t score) {
  return table[kTenthPlace].score < score;
}

// Slots 1 to 5 are the recent names, oldest first; slot 0 is scratch.
using RecentNames = std::array<Text, 6>;

// 1 Lätt, 2 Mellan, 3 Svår, 5 Extrem (4 only from an edited settings file).
using Difficulty = std::int16_t;

// The recent names a settings save wrote with a pending result's name
// among them (a save point during the name entry), and the same names
// without it: the next save takes the name back where the file still holds
// what was written, so that only the name finally entered stays.
struct ProvisionalNames {
  RecentNames written;
  RecentNames without;
};

// What the player chose in this run, which the settings save merges into
// the file as it is then: another game in the same play directory may have
// saved its own names and Difficulty meanwhile.
struct RunChoices {
  std::vector<Text> entered_names;  // in the order they were entered
  bool difficulty_chosen = false;   // in the difficulty menu
  Difficulty difficulty_read = 0;   // what the settings file said at start
  std::optional<ProvisionalNames> provisional_names;
};

// A result that enters the table, from the end of its game until its name is
// entered (records/name_entry.h): an orderly end or a save point meanwhile
// keeps it in the table with the name typed so far.
struct PendingHighscore {
  bool pending = false;
  std::int16_t score = 0;
  Text name;  // as typed so far
  // The row a save point put into the table file, which the name finally
  // entered replaces.
  std::optional<HighscoreRecord> kept;
};

struct Game {
  explicit Game(Display& d) : display(d), files(d) {}

  Display& display;
  Files files;
  PlayState play;
  SnakeRing ring;
  SpriteBank sprites{};
  TargetPalette palette{};
  HighscoreTable highscores;
  RecentNames recent_names;
  Difficulty difficulty = 0;
  // The language of the texts, the keys of the menus and the answers.
  Language language = Language::kSwedish;
  RunChoices choices;
  PendingHighscore pending_highscore;
};

}  // namespace ormen
