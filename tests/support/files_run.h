// For the tests of the file services: a fresh working directory, a headless
// display and the file services on it; bodies run as a whole program would,
// so a fatal stop ends them with its message.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless_display.h"
#include "platform/program_end.h"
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

// The number of file descriptors the process has open.
inline int OpenDescriptors() { return static_cast<int>(DirectoryNames("/proc/self/fd").size()); }

}  // namespace ormen::testing
