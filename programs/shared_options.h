// What every program's command line shares: the options -h/--help,
// --version, --play-dir, --data-dir, --copy-assets and --language, read the same way in
// each, the exit statuses, and the answer to a command line that asks for
// no run (the help, the version, or what is wrong with it).
#pragma once

#include <getopt.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/language.h"
#include "platform/os/play_dir.h"

namespace ormen {

// The exit statuses of every program beside the game's own (0, or 1 for a
// fatal stop): a fault of the program's own run (a play directory that
// cannot be made), a wrong command line (or a file named on it that cannot
// be used), a replay that does not give what it claims.
inline constexpr int kFaultStatus = 1;
inline constexpr int kUsageErrorStatus = 2;
inline constexpr int kReplayDiffersStatus = 3;

enum class CommandAction {
  Play,     // the program's run
  Help,     // print the usage text, exit 0
  Version,  // print VersionText(), exit 0
  Wrong,    // print the error and "Try 'PROGRAM --help'.", exit 2
};

struct SharedOptions {
  bool help = false;
  bool version = false;
  PlayDirRequest play_dir;
  std::optional<Language> language;  // --language; unset: as the program's default says
};

// The codes of the shared long options; a program's own long options
// without a letter take codes from kFirstOwnOption on.
enum SharedOptionCode {
  kVersionOption = 256,
  kPlayDirOption,
  kDataDirOption,
  kCopyAssetsOption,
  kLanguageOption,
  kFirstOwnOption
};

// A program's long options for ScanOptions: the shared ones, then `own`,
// then the zeroed entry that ends them.
std::vector<option> LongOptions(const std::vector<option>& own);

// A program's short options: the shared "h", then `own`.
std::string ShortOptions(const std::string& own);

// A shared option's value (null when it takes none) into `options`: "" or
// what is wrong with it; nullopt when `code` is none of the shared options.
std::optional<std::string> TakeSharedOption(int code, const char* value, SharedOptions& options);

// What a scanned command line asks for: a fault before the help before the
// version before the run.
CommandAction AskedFor(const SharedOptions& options, const std::string& fault);

// The answer to a command line that asks for no run, named as `program`:
// the usage text or the version on standard output, or the fault and the
// way to the help on standard error. Returns the exit status (0 and
// nothing printed for Play).
int AnswerCommandLine(const std::string& program, CommandAction action, const std::string& usage,
                      const std::string& fault);

// "ormen 2.01", and a second line with the build's version when it has one.
std::string VersionText(const std::string& program_name);

}  // namespace ormen
