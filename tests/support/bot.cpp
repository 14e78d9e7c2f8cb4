#include "tests/support/bot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core/keys.h"
#include "core/sprite_data.h"
#include "platform/machine/screen_text.h"

namespace ormen::testing {

namespace {

// The grid: playable cells are columns 1 to 33 and rows 1 to 32; the frame
// around them is column 0 and 34, row 0 and 33.
constexpr int kColumns = 35;
constexpr int kRows = 34;
constexpr int kCells = kColumns * kRows;

int CentreX(int column) { return 47 + 9 * column; }
int CentreY(int row) { return 83 + 9 * row; }
bool Playable(int column, int row) { return column >= 1 && column <= 33 && row >= 1 && row <= 32; }
int Index(int column, int row) { return column + kColumns * row; }

// The snake is shaded in 10 to 14; the food pictures use 1 to 9 (5 alongside
// others, since 5 alone is a wall).
bool IsShade(int colour) { return colour >= 10 && colour <= 14; }
bool IsFoodColour(int colour) { return colour >= 1 && colour <= 9 && colour != 5; }

// Direction 1 left, 2 up, 3 right, 4 down.
constexpr std::array<int, 5> kStepColumn = {0, -1, 0, 1, 0};
constexpr std::array<int, 5> kStepRow = {0, 0, -1, 0, 1};
int TurnLeft(int direction) { return direction == 1 ? 4 : direction - 1; }
int TurnRight(int direction) { return direction == 4 ? 1 : direction + 1; }
Text ArrowKey(int direction) {
  constexpr std::array<char, 5> kScan = {0, 'K', 'H', 'M', 'P'};
  return ExtendedKey(kScan[direction]);
}

struct Offset {
  int dx = 0;
  int dy = 0;
};

// Pixel offsets from a cell's centre that show a food colour in at least one
// of the pictures, chosen so that together they meet every picture.
std::vector<Offset> FoodProbeOffsets() {
  std::array<std::array<int, 81>, kSpriteCount> colours{};
  for (int s = 0; s < kSpriteCount; ++s) {
    for (int y = 0; y < 9; ++y) {
      for (int plane = 0; plane < 4; ++plane) {
        const auto word = static_cast<std::uint16_t>(kSpriteData[s][2 + 4 * y + plane]);
        const int low = word & 0xFF;
        const int high = word >> 8;
        for (int x = 0; x < 9; ++x) {
          const int bit = x < 8 ? (low >> (7 - x)) & 1 : (high >> 7) & 1;
          colours[s][9 * y + x] += bit << plane;
        }
      }
    }
  }
  std::vector<Offset> offsets;
  std::array<bool, kSpriteCount> met{};
  for (;;) {
    int best = -1;
    int best_count = 0;
    for (int p = 0; p < 81; ++p) {
      int count = 0;
      for (int s = 0; s < kSpriteCount; ++s) count += !met[s] && IsFoodColour(colours[s][p]);
      if (count > best_count) {
        best = p;
        best_count = count;
      }
    }
    if (best < 0) break;
    for (int s = 0; s < kSpriteCount; ++s) met[s] = met[s] || IsFoodColour(colours[s][best]);
    offsets.push_back({best % 9 - 4, best / 9 - 4});
  }
  return offsets;
}

}  // namespace

BotOptions BotOptions::Everything() {
  BotOptions options;
  options.start_games = true;
  options.continue_stages = true;
  options.answer_dialogues = true;
  options.play_from_menu = true;
  return options;
}

struct PlayerBot::State {
  const Display* watched = nullptr;  // the display OnFrame() reads
  BotKeyboard keyboard;
  BotOptions options;
  BotStats stats;
  bool active = true;
  std::array<std::int16_t, kCells> centres{};
  std::array<std::int16_t, kCells> previous{};
  std::vector<Offset> food_probes = FoodProbeOffsets();
  std::deque<BotCell> heads;        // the heads found, oldest first
  bool after_stage_banner = false;  // the walls are being built or waited on

  void OnFrame(const Display& display);

  // --- Screen reading
  void ReadCentres(const Display& display);
  int Centre(int column, int row) const {
    return Playable(column, row) ? centres[Index(column, row)] : 5;
  }
  int ShadedInLine(const Display& display, BotCell cell, int direction, int line) const;
  bool HasFoodPixel(const Display& display, BotCell cell) const;
  bool FindHead(const Display& display, BotCell& head, int& direction) const;
  BotCell FindFood(const Display& display, BotCell head);
  BotCell FindHiddenFood(BotCell head, int snake_cells) const;

  // --- Steering and the other screens
  void Steer(const Display& display, BotCell head, int direction);
  void AnswerScreens(const Display& display);
  void Press(const std::string& key) {
    keyboard.press(key);
    ++stats.screen_keys;
  }
};

void PlayerBot::State::ReadCentres(const Display& display) {
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      centres[Index(column, row)] = display.GetPixel(static_cast<std::int16_t>(CentreX(column)),
                                                     static_cast<std::int16_t>(CentreY(row)));
    }
  }
}

// Line `line` (-4 back edge to 4 front edge) of a cell wiped in `direction`.
int PlayerBot::State::ShadedInLine(const Display& display, BotCell cell, int direction,
                                   int line) const {
  const int x = CentreX(cell.column);
  const int y = CentreY(cell.row);
  int shaded = 0;
  for (int j = -4; j <= 4; ++j) {
    int px = x + j;
    int py = y + j;
    switch (direction) {
      case 1:
        px = x - line;
        break;
      case 2:
        py = y - line;
        break;
      case 3:
        px = x + line;
        break;
      default:
        py = y + line;
        break;
    }
    shaded +=
        IsShade(display.GetPixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py)));
  }
  return shaded;
}

bool PlayerBot::State::HasFoodPixel(const Display& display, BotCell cell) const {
  if (IsFoodColour(Centre(cell.column, cell.row))) return true;
  for (const Offset& probe : food_probes) {
    const int colour = display.GetPixel(static_cast<std::int16_t>(CentreX(cell.column) + probe.dx),
                                        static_cast<std::int16_t>(CentreY(cell.row) + probe.dy));
    if (IsFoodColour(colour)) return true;
  }
  return false;
}

// The head is found in the frame in which the centre of a new snake cell
// first shows. With several frames a tick, the wipe of that cell is still
// under way: its back edge is painted and its front edge is not, which tells
// the direction. With one frame a tick, the centre shows a tick late, and the
// next cell's wipe has its back half painted but not its centre.
bool PlayerBot::State::FindHead(const Display& display, BotCell& head, int& direction) const {
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      const int i = Index(column, row);
      if (!IsShade(centres[i]) || IsShade(previous[i])) continue;
      const BotCell fresh{column, row};
      for (int d = 1; d <= 4; ++d) {
        const BotCell next{column + kStepColumn[d], row + kStepRow[d]};
        if (!Playable(next.column, next.row) || IsShade(Centre(next.column, next.row))) continue;
        if (ShadedInLine(display, next, d, -4) == 9) {
          head = next;
          direction = d;
          return true;
        }
      }
      for (int d = 1; d <= 4; ++d) {
        if (ShadedInLine(display, fresh, d, -4) == 9 && ShadedInLine(display, fresh, d, 4) == 0) {
          head = fresh;
          direction = d;
          return true;
        }
      }
    }
  }
  return false;
}

BotCell PlayerBot::State::FindFood(const Display& display, BotCell head) {
  const BotCell known = stats.food;
  if (Playable(known.column, known.row) && !(known == head) && HasFoodPixel(display, known)) {
    return known;
  }
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      if (IsFoodColour(Centre(column, row)) && !(BotCell{column, row} == head)) {
        return {column, row};
      }
    }
  }
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      const BotCell cell{column, row};
      if (Centre(column, row) == 0 && !(cell == head) && HasFoodPixel(display, cell)) return cell;
    }
  }
  return {};
}

// A food can end up under the snake (on the start cell, or placed on the cell
// being eaten); once the tail has passed, it stays in the snake's colours. It
// is then the one snake-coloured cell that is not part of the snake.
BotCell PlayerBot::State::FindHiddenFood(BotCell head, int snake_cells) const {
  const std::size_t recent = static_cast<std::size_t>(snake_cells) + 2;
  if (heads.size() < recent) return {};
  BotCell found;
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      const BotCell cell{column, row};
      if (!IsShade(Centre(column, row)) || cell == head) continue;
      const bool in_snake =
          std::find(heads.end() - static_cast<long>(recent), heads.end(), cell) != heads.end();
      if (in_snake) continue;
      if (found.column != 0) return {};  // more than one: not sure
      found = cell;
    }
  }
  return found;
}

void PlayerBot::State::Steer(const Display& display, BotCell head, int direction) {
  ++stats.ticks;
  stats.head = head;
  if (heads.empty() || !(heads.back() == head)) heads.push_back(head);
  if (heads.size() > 2400) heads.pop_front();

  int snake_cells = 1;
  for (const std::int16_t colour : centres) snake_cells += IsShade(colour);
  BotCell food = FindFood(display, head);
  if (food.column == 0) food = FindHiddenFood(head, snake_cells);
  stats.food = food;
  if (food.column == 0) ++stats.blind_ticks;

  // Free cells as the screen shows them now; the tail can only free more by
  // the time the head gets there.
  std::array<bool, kCells> free{};
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      free[Index(column, row)] = Centre(column, row) == 0;
    }
  }
  if (food.column != 0) free[Index(food.column, food.row)] = true;
  free[Index(head.column, head.row)] = false;

  struct Choice {
    int direction = 0;
    int area = 0;
    int distance = -1;  // to the food; -1 when out of reach
  };
  std::vector<Choice> choices;
  // The frame around the grid is never free, so a step from a playable cell
  // needs no bounds check. Plain arrays and index steps keep the search cheap
  // in a build without optimisation, where it runs in every tick of a soak.
  constexpr int kIndexStep[] = {-1, -kColumns, 1, kColumns};  // left, up, right, down
  for (const int d : {direction, TurnLeft(direction), TurnRight(direction)}) {
    const BotCell next{head.column + kStepColumn[d], head.row + kStepRow[d]};
    if (!Playable(next.column, next.row) || !free[Index(next.column, next.row)]) continue;
    // Breadth-first from the next cell: the room it leads to and the way to the food.
    int distance[kCells];
    std::fill_n(distance, kCells, -1);
    int queue[kCells];
    const bool* const is_free = free.data();
    int queued = 0;
    queue[queued++] = Index(next.column, next.row);
    distance[queue[0]] = 0;
    for (int q = 0; q < queued; ++q) {
      const int at = queue[q];
      const int reached = distance[at] + 1;
      for (const int step : kIndexStep) {
        const int to = at + step;
        if (!is_free[to] || distance[to] >= 0) continue;
        distance[to] = reached;
        queue[queued++] = to;
      }
    }
    Choice choice{d, queued, -1};
    if (food.column != 0) choice.distance = distance[Index(food.column, food.row)];
    choices.push_back(choice);
  }
  if (choices.empty()) {
    ++stats.trapped_ticks;
    return;
  }

  // The nearest way to the food that leaves room to live in; failing that,
  // the move into the largest room. Ties keep the current direction.
  const int room_needed = snake_cells + 12;
  const Choice* best = nullptr;
  for (const Choice& choice : choices) {
    if (choice.distance < 0 || choice.area < room_needed) continue;
    if (best == nullptr || choice.distance < best->distance) best = &choice;
  }
  if (best == nullptr) {
    for (const Choice& choice : choices) {
      if (best == nullptr || choice.area > best->area) best = &choice;
    }
  }
  if (best->direction != direction && !keyboard.key_waiting()) {
    keyboard.press(ArrowKey(best->direction));
    ++stats.turns;
  }
}

void PlayerBot::State::AnswerScreens(const Display& display) {
  if (keyboard.key_waiting()) return;
  const BotOptions& o = options;
  if (ScreenText(display, 15, 15, 23) == "Tryck på valfri tangent") {
    if (o.start_games && ScreenText(display, 16, 20, 15) == "för att starta.") Press(" ");
    if (o.continue_stages && ScreenText(display, 16, 18, 18) == "för att fortsätta.") {
      Press(" ");
      after_stage_banner = true;
    }
    return;
  }
  // The walls are drawn and waited on without a text; keys pressed while they
  // are drawn are thrown away, the first after them starts the stage.
  if (after_stage_banner) {
    Press(" ");
    return;
  }
  if (!o.answer_dialogues && !o.play_from_menu) return;
  if (o.answer_dialogues) {
    if (ScreenText(display, 14, 22, 9) == "Game Over") return Press(" ");
    if (ScreenText(display, 15, 17, 19) == "Vill du spela igen?") return Press("j");
    if (ScreenText(display, 23, 50, 7) == "Namn: _") {
      for (const char c : o.name) Press(std::string(1, c));
      return Press("\r");
    }
  }
  if (o.play_from_menu && ScreenText(display, 14, 24, 5) == "Spela") Press("s");
}

void PlayerBot::State::OnFrame(const Display& display) {
  if (!active) return;
  if (display.CurrentMode() != VideoMode::Mode640x480x16) {
    previous.fill(0);
    return;
  }
  ReadCentres(display);
  bool snake_in_sight = false;
  for (const std::int16_t colour : centres) snake_in_sight = snake_in_sight || IsShade(colour);
  if (snake_in_sight) {
    after_stage_banner = false;
    BotCell head;
    int direction = 0;
    if (options.steer && FindHead(display, head, direction)) Steer(display, head, direction);
  } else {
    heads.clear();
    AnswerScreens(display);
  }
  previous = centres;
}

PlayerBot::PlayerBot(HeadlessDisplay& display, BotOptions options)
    : PlayerBot(display,
                {[&display](const std::string& key_text) { display.QueueKey(key_text); },
                 [&display] { return display.KeyWaiting(); }},
                std::move(options)) {
  display.OnFrame([state = state_](HeadlessDisplay& d) { state->OnFrame(d); });
}

PlayerBot::PlayerBot(const Display& display, BotKeyboard keyboard, BotOptions options)
    : state_(std::make_shared<State>()) {
  state_->watched = &display;
  state_->keyboard = std::move(keyboard);
  state_->options = std::move(options);
}

PlayerBot::~PlayerBot() { state_->active = false; }

void PlayerBot::OnFrame() { state_->OnFrame(*state_->watched); }

const BotStats& PlayerBot::stats() const { return state_->stats; }

}  // namespace ormen::testing
