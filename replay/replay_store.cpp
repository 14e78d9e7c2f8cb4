#include "replay/replay_store.h"

#include <algorithm>

namespace ormen {

namespace {

const char* DifficultyWord(std::int16_t difficulty) {
  switch (difficulty) {
    case 1:
      return "latt";
    case 2:
      return "mellan";
    case 3:
      return "svar";
    case 5:
      return "extrem";
    default:
      return "niva";  // an edited settings file's level
  }
}

}  // namespace

std::string ReplayFileName(const std::string& timestamp, std::int16_t difficulty,
                           std::int16_t score) {
  return timestamp + "-" + DifficultyWord(difficulty) + "-" + std::to_string(score) + ".txt";
}

std::vector<std::string> ReplaysToRemove(std::vector<StoredReplay> stored) {
  constexpr std::size_t kTimestampLength = 15;  // YYYYMMDD-HHMMSS
  std::sort(stored.begin(), stored.end(), [](const StoredReplay& a, const StoredReplay& b) {
    const std::string a_time = a.name.substr(0, kTimestampLength);
    const std::string b_time = b.name.substr(0, kTimestampLength);
    if (a_time != b_time) return a_time > b_time;
    if (a.modified_ns != b.modified_ns) return a.modified_ns > b.modified_ns;
    return a.name > b.name;
  });
  std::vector<std::string> remove;
  int ordinary = 0;
  for (const StoredReplay& replay : stored) {
    if (replay.entered_table) continue;
    if (++ordinary > kKeptOrdinaryReplays) remove.push_back(replay.name);
  }
  return remove;
}

}  // namespace ormen
