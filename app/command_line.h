// The command line of `ormen`, GNU style: what the player asked for, or the
// one-line reason a command line is wrong. The texts of --help and
// --version are here too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/play_dir.h"

namespace ormen {

enum class CommandAction {
  Play,     // the game
  Help,     // print UsageText(), exit 0
  Version,  // print VersionText(), exit 0
  Wrong,    // print the error and "Try 'ormen --help'.", exit 2
};

struct CommandLine {
  CommandAction action = CommandAction::Play;
  std::optional<bool> fullscreen;  // -f or -w; unset: as the preferences say
  double scale = 0;                // the window's scale, 1 to 8; 0: the largest that fits
  PlayDirRequest play_dir;
  std::string replay_file;    // --replay: watch this kept game instead
  std::optional<bool> sound;  // --sound or --no-sound; unset: as the preferences say
  std::string error;          // for Wrong: one line, without the program's name
};

inline constexpr int kMaxWindowScale = 8;

// The exit statuses of both programs beside the game's own (0, or 1 for a
// fatal stop): a fault of the program's own run (a play directory that
// cannot be made), a wrong command line (or a file named on it that cannot
// be used), a replay that does not give what it claims.
inline constexpr int kFaultStatus = 1;
inline constexpr int kUsageErrorStatus = 2;
inline constexpr int kReplayDiffersStatus = 3;

// The fault of a directory option given an empty value, in both programs'
// words: "option '--play-dir' needs a directory, not ''".
std::string EmptyDirectoryFault(const std::string& option_name);

// `arguments` as main gets them, the program's name first.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();
// "ormen 2.01", and a second line with the build's version when it has one.
std::string VersionText(const std::string& program_name);

}  // namespace ormen
