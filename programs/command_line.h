// The command line of `ormen`, GNU style: what the player asked for, or the
// one-line reason a command line is wrong. The text of --help is here too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/play_dir.h"
#include "programs/shared_options.h"

namespace ormen {

struct CommandLine {
  CommandAction action = CommandAction::Play;
  std::optional<bool> fullscreen;  // -f or -w; unset: as the preferences say
  double scale = 0;                // the window's scale, 1 to 8; 0: the largest that fits
  PlayDirRequest play_dir;
  std::string replay_file;           // --replay: watch this kept game instead
  std::optional<bool> sound;         // --sound or --no-sound; unset: as the preferences say
  std::optional<Language> language;  // --language; unset: as the preferences say
  std::string error;                 // for Wrong: one line, without the program's name
};

inline constexpr int kMaxWindowScale = 8;

// `arguments` as main gets them, the program's name first.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

}  // namespace ormen
