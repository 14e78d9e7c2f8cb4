// A replay: everything that decides a game, and what it came to. The game's
// logic depends only on its Difficulty, the random generator's state when it
// starts, the highscore scores its score bar measures against, the cells the
// last game left in the snake's ring, and the keys (and focus losses) with
// the frames they reached the game on, so these reproduce it frame for
// frame. Written as text, a line an item:
//
//   ormen-replay 1
//   version 2.01
//   difficulty 3
//   random 5f0e3c2a9b1d4e77
//   highscores 900 800 700 600 500 400 300 200 100 0
//   ring 182 191 191 191 0 0 0 0 0 0
//   table no
//   score 125
//   stage 2
//   frames 4511
//   key 0 s
//   key 140 \x00H
//   focus 2001
//   end
//
// "ring": the snake ring's entries 1 to 5 (x y each) as the game before left
// them: the first five ticks erase those cells. Frames count from the
// game's start (the stage banner's key taken); keys are bytes, printable
// ASCII as itself, anything else (and "\") as \xHH.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace ormen {

inline constexpr int kReplayFormat = 1;

struct ReplayEvent {
  long frame = 0;
  bool focus_loss = false;  // else a key
  Text key;
  friend bool operator==(const ReplayEvent&, const ReplayEvent&) = default;
};

struct Replay {
  std::string version;
  std::int16_t difficulty = 0;
  std::uint64_t random_state = 0;
  std::array<std::int16_t, 10> highscores{};  // places 1 to 10
  std::array<std::int16_t, 10> ring_start{};  // ring entries 1 to 5, x and y each
  bool entered_table = false;
  std::int16_t score = 0;
  std::int16_t stage = 0;
  long frames = 0;
  std::vector<ReplayEvent> events;  // in the order they reached the game
  friend bool operator==(const Replay&, const Replay&) = default;
};

std::string WriteReplay(const Replay& replay);

struct ReplayReading {
  bool ok = false;
  Replay replay;
  int line = 0;       // of the fault, from 1
  std::string error;  // what is wrong there
};

// The whole file; any fault (unknown or missing line, a bad number, events
// out of order or past the end, no "end") is told with its line.
ReplayReading ReadReplay(const std::string& text);

}  // namespace ormen
