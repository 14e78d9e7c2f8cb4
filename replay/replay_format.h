// A replay: everything that decides a game, and what it came to. The game's
// logic depends only on its Difficulty, its language (the keys' meaning),
// the random generator's state when it starts, the highscore scores its
// score bar measures against, the cells the last game left in the snake's
// ring, and the keys (and focus losses) with the frames they reached the
// game on, so these reproduce it frame for frame. Written as text, a line an
// item:
//
//   ormen-replay 1
//   version 2.01
//   difficulty 3
//   language en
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
// "names", after "highscores" and optional (replays recorded before it have
// none, their names blank): the ten names of the table the game was played
// against, each with its trailing blanks dropped (a blank name as one blank)
// and escaped as keys are, e.g. "names Kalle Anna\xA7 \x20 ...".
// "language", after "difficulty" and optional: the language of the game's
// texts and keys, "en"; a game in Swedish has none (replays recorded
// before it are all Swedish).
// "ring": the snake ring's entries 1 to 5 (x y each) as the game before left
// them: the first five ticks erase those cells. A game ended in its middle
// (the window closed, SIGINT, SIGTERM or SIGHUP during play) has the line
// "cut yes" after "frames": "frames" is then the frame it was ended at, and
// "score" and "stage" are what they were there; its playback stops at that
// frame. The replay of a game that ended has no such line. Frames count from the
// game's start (the stage banner's key taken); keys are bytes, printable
// ASCII as itself, anything else (and "\") as \xHH.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/language.h"
#include "platform/machine/text.h"

namespace ormen {

inline constexpr int kReplayFormat = 1;

// The largest replay file that is read; a larger one is refused by its size
// alone, before it is read. A game's replay is a few kilobytes: a key line
// is 10 to 16 bytes, so 4 MiB of them hold 260,000 to 400,000 keys, two
// keys a second for a day and more of play, and reading that many takes a
// few megabytes of memory.
inline constexpr std::size_t kLargestReplayBytes = std::size_t{4} << 20;

// The most frames a replay may claim (its "frames", and so every event's
// frame); a replay claiming more is refused at its line. A billion frames
// are 193 days of play at 60 frames a second, far beyond any game, and
// within a 32-bit frame count. A check's work does not grow with them: it
// passes the waits for a key at once and plays only the frames in which
// the game moves.
inline constexpr std::int32_t kLargestReplayFrames = 1'000'000'000;

// A key as the game's queue takes it, one byte or two (an extended key),
// held in place: a replay of many keys takes little room.
class ReplayKey {
 public:
  ReplayKey() = default;
  // The first two bytes of `text`.
  ReplayKey(std::string_view text);  // NOLINT(google-explicit-constructor): a key is its text
  ReplayKey(const char* text) : ReplayKey(std::string_view(text)) {}  // NOLINT
  ReplayKey(const Text& text) : ReplayKey(std::string_view(text)) {}  // NOLINT

  std::string_view View() const { return {bytes_.data(), size_}; }
  Text ToText() const { return Text(View()); }
  std::size_t size() const { return size_; }
  friend bool operator==(const ReplayKey&, const ReplayKey&) = default;

 private:
  std::array<char, 2> bytes_{};
  std::uint8_t size_ = 0;
};

struct ReplayEvent {
  std::int32_t frame = 0;
  bool focus_loss = false;  // else a key
  ReplayKey key;
  friend bool operator==(const ReplayEvent&, const ReplayEvent&) = default;
};

struct Replay {
  std::string version;
  std::int16_t difficulty = 0;
  std::uint64_t random_state = 0;
  std::array<std::int16_t, 10> highscores{};  // places 1 to 10
  // Their names, blank-padded to 16 characters; all empty when the replay
  // has no "names" line.
  std::array<Text, 10> names{};
  std::array<std::int16_t, 10> ring_start{};  // ring entries 1 to 5, x and y each
  bool entered_table = false;
  std::int16_t score = 0;
  std::int16_t stage = 0;
  long frames = 0;
  bool cut = false;                        // ended in its middle, after `frames`
  Language language = Language::kSwedish;  // of the game's texts and keys
  std::vector<ReplayEvent> events;         // in the order they reached the game
  friend bool operator==(const Replay&, const Replay&) = default;
};

std::string WriteReplay(const Replay& replay);

struct ReplayReading {
  bool ok = false;
  Replay replay;
  int line = 0;       // of the fault, from 1
  std::string error;  // what is wrong there
};

// Gives a file's lines one at a time, each without its "\n", valid until
// the next call; false after the last.
using ReplayLines = std::function<bool(std::string_view& line)>;

// The whole file, line by line, stopping at the first fault: any fault
// (unknown or missing line, a bad number, events out of order or past the
// end, no "end") is told with its line. A "\r" before a line's "\n" is
// dropped.
ReplayReading ReadReplay(const ReplayLines& lines);
ReplayReading ReadReplay(std::string_view text);

// The lines before the events only (through "frames" and the line after
// it, which may be "cut yes"): the replay without its events, as far as
// those lines are right.
ReplayReading ReadReplayHeader(const ReplayLines& lines);

}  // namespace ormen
