// Which replays the play directory keeps: the names they are saved under,
// and which to remove when a new one is saved (every replay of a game that
// entered a highscore table, and the newest 20 others).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ormen {

inline constexpr const char* kReplayDirectory = "replays";
inline constexpr int kKeptOrdinaryReplays = 20;

// "YYYYMMDD-HHMMSS-<difficulty>-<score>.txt", the Difficulty as an ASCII
// word (latt, mellan, svar, extrem); `timestamp` is "YYYYMMDD-HHMMSS".
std::string ReplayFileName(const std::string& timestamp, std::int16_t difficulty,
                           std::int16_t score);

struct StoredReplay {
  std::string name;
  bool entered_table = false;
  std::int64_t modified_ns = 0;  // when the file was written
};

// The names to remove: the ordinary replays beyond the newest
// kKeptOrdinaryReplays, newest by the time their names begin with, then
// (for games of one second) by when they were written.
std::vector<std::string> ReplaysToRemove(std::vector<StoredReplay> stored);

}  // namespace ormen
