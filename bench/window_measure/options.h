// The measuring program's command line.
#pragma once

#include <filesystem>

#include "tests/support/play_dir.h"

namespace ormen::measure {

struct Options {
  double play_seconds = 60;
  int runs = 1;
  int difficulty = 2;  // Mellan
  std::filesystem::path data_dir = testing::DataDir();
  bool sound = false;
};

// The Difficulty's name, "?" for a number that is none.
const char* DifficultyName(int difficulty);

// Parses the options; false (after saying why) when they are wrong. --help
// prints the usage and exits.
bool ParseOptions(int argc, char** argv, Options& options);

}  // namespace ormen::measure
