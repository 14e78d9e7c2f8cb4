// Which replays the play directory keeps: the names they are saved under,
// and which to remove when a new one is saved (every replay of a game that
// entered a highscore table, and the newest 20 others). Only the game's own
// replays are ever removed: files of other names in replays/ (a friend's
// replay, notes) are left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormen {

inline constexpr const char* kReplayDirectory = "replays";
inline constexpr int kKeptOrdinaryReplays = 20;

// "YYYYMMDD-HHMMSS-<difficulty>-<score>.txt", the Difficulty as an ASCII
// word (latt, mellan, svar, extrem); `timestamp` is "YYYYMMDD-HHMMSS".
std::string ReplayFileName(const std::string& timestamp, std::int16_t difficulty,
                           std::int16_t score);

// Whether `name` is one the game saves replays under: ReplayFileName's, or
// with "-N" before ".txt" (N from 2) for another of the same name.
bool IsReplayFileName(std::string_view name);

struct StoredReplay {
  std::string name;
  bool entered_table = false;
  std::int64_t modified_ns = 0;  // when the file was written
};

// The names to remove once `just_written` has been saved: of the game's own
// names (IsReplayFileName) the ordinary replays beyond the newest
// kKeptOrdinaryReplays. `just_written` is the newest whatever its name says,
// and the time its name begins with is the present: names dated after it
// (by a clock once set wrong) are the oldest of all. The others are newest
// by the time their names begin with, then, within one second, by their
// "-N", and only among names that differ otherwise (two games of one second
// with other scores) by when they were written: file times tie often (tmpfs
// keeps few distinct ones), and the name decides a tie.
std::vector<std::string> ReplaysToRemove(std::vector<StoredReplay> stored,
                                         const std::string& just_written);

}  // namespace ormen
