// For the tests of the file services: a fresh working directory, a headless
// display and the file services on it; bodies run as a whole program would,
// so a fatal stop ends them with its message.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "tests/support/play_dir.h"

namespace ormen::testing {

struct FilesRun {
  PlayDir dir{false};
  HeadlessDisplay display;
  Files files{display};

  ProgramResult Run(const std::function<void()>& body) { return RunToEnd(display, body); }
};

// The names in the working directory, hidden ones included, sorted.
inline std::vector<std::string> DirectoryNames(const std::string& directory = ".") {
  std::vector<std::string> names;
  if (DIR* listing = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An 18-byte record as the highscore files hold them.
constexpr std::int16_t kHighscoreRecord = 18;
using Record = std::array<std::uint8_t, kHighscoreRecord>;

// Record n filled with a pattern of its own: 20n, 20n+1, ...
inline Record Pattern(int n) {
  Record record{};
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(n * 20 + i);
  return record;
}

inline std::string Bytes(const Record& record) { return std::string(record.begin(), record.end()); }

// The number of file descriptors the process has open.
inline int OpenDescriptors() { return static_cast<int>(DirectoryNames("/proc/self/fd").size()); }

}  // namespace ormen::testing
