/*
 * Reads the command line into Options, starting from the defaults the caller's struct holds. Flags
 * are dealt with first, then options that take the next argument as their value. The numbers are
 * checked once, after the loop, so a repeated option counts with its last value.
 */
#include "bench/window_measure/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ormen::measure {

namespace {

void PrintUsage() {
  std::printf(
      "usage: window_measure [--play-seconds N] [--runs N] [--difficulty 1|2|3|5]\n"
      "                      [--data-dir DIR] [--sound]\n"
      "  --play-seconds N  seconds of play to measure (default 60)\n"
      "  --runs N          runs; with more than one, each run and the medians (default 1)\n"
      "  --difficulty N    1 Lätt, 2 Mellan, 3 Svår, 5 Extrem (default 2)\n"
      "  --data-dir DIR    the folder with palette.pal, vilbor.img and 2.img (default %s)\n"
      "  --sound           the game with its sounds on (as ormen --sound); without an\n"
      "                    audio device, SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n",
      testing::DataDir().c_str());
}

}  // namespace

// ParseOptions also uses the "?" as its test for a valid number, so a new difficulty needs a case
// here to be accepted; 4 has none and is refused.
const char* DifficultyName(int difficulty) {
  switch (difficulty) {
    case 1:
      return "Lätt";
    case 2:
      return "Mellan";
    case 3:
      return "Svår";
    case 5:
      return "Extrem";
    default:
      return "?";
  }
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      PrintUsage();
      std::exit(0);
    }
    // Must come before the check for a following argument, since --sound takes no value and may
    // stand last.
    if (option == "--sound") {
      options.sound = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "window_measure: unknown option or missing value: %s\n", argv[i]);
      return false;
    }
    // Steps past the value, so the loop does not read it as an option.
    const std::string value = argv[++i];
    if (option == "--play-seconds") {
      options.play_seconds = std::atof(value.c_str());
    } else if (option == "--runs") {
      options.runs = std::atoi(value.c_str());
    } else if (option == "--difficulty") {
      options.difficulty = std::atoi(value.c_str());
    } else if (option == "--data-dir") {
      options.data_dir = value;
    } else {
      std::fprintf(stderr, "window_measure: unknown option %s (see --help)\n", option.c_str());
      return false;
    }
  }
  // Text that is no number was read as 0, which each of these three tests refuses.
  if (options.play_seconds <= 0 || options.runs < 1 ||
      std::string_view(DifficultyName(options.difficulty)) == "?") {
    std::fprintf(stderr, "window_measure: bad --play-seconds, --runs or --difficulty\n");
    return false;
  }
  return true;
}

}  // namespace ormen::measure
