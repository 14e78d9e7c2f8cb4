/*
 * Reads the options that programs share and decides what a command line asks for. A program builds
 * its scan tables with LongOptions and ShortOptions, offers each scanned code to TakeSharedOption
 * and handles those answered with nullopt itself. AskedFor then weighs the options against any
 * fault, and AnswerCommandLine prints the answer and gives the exit status.
 */
#include "programs/shared_options.h"

#include <cstdio>

#include "app/build_version.h"
#include "app/program.h"

namespace ormen {

std::vector<option> LongOptions(const std::vector<option>& own) {
  std::vector<option> options = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {"play-dir", required_argument, nullptr, kPlayDirOption},
      {"data-dir", required_argument, nullptr, kDataDirOption},
      {"copy-assets", no_argument, nullptr, kCopyAssetsOption},
      {"language", required_argument, nullptr, kLanguageOption},
  };
  // `own` must not bring a zeroed entry of its own: the scan would stop there and miss the options
  // after it.
  options.insert(options.end(), own.begin(), own.end());
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

std::string ShortOptions(const std::string& own) { return "h" + own; }

std::optional<std::string> TakeSharedOption(int code, const char* value, SharedOptions& options) {
  switch (code) {
    case 'h':
      options.help = true;
      return "";
    case kVersionOption:
      options.version = true;
      return "";
    case kPlayDirOption:
    case kDataDirOption: {
      const char* name = code == kPlayDirOption ? "play-dir" : "data-dir";
      // An empty value, as in `--play-dir=`, is refused and leaves the earlier setting as it was.
      // Given twice, the later directory replaces the first.
      if (value == nullptr || value[0] == '\0')
        return "option '--" + std::string(name) + "' needs a directory, not ''";
      (code == kPlayDirOption ? options.play_dir.play_dir : options.play_dir.data_dir) = value;
      return "";
    }
    case kCopyAssetsOption:
      options.play_dir.copy_assets = true;
      return "";
    case kLanguageOption:
      // A null value is read as an empty code. An unknown code also clears a language set earlier.
      options.language = LanguageOfCode(value == nullptr ? "" : value);
      if (!options.language)
        return "invalid language '" + std::string(value == nullptr ? "" : value) + "' (" +
               LanguageCodes() + ")";
      return "";
    default:
      return std::nullopt;
  }
}

CommandAction AskedFor(const SharedOptions& options, const std::string& fault) {
  if (!fault.empty()) return CommandAction::Wrong;
  if (options.help) return CommandAction::Help;
  if (options.version) return CommandAction::Version;
  return CommandAction::Play;
}

// Play returns 0 just as Help does, so the caller must look at `action`, not the status, to know
// whether to run.
int AnswerCommandLine(const std::string& program, CommandAction action, const std::string& usage,
                      const std::string& fault) {
  switch (action) {
    case CommandAction::Help:
      std::fputs(usage.c_str(), stdout);
      return 0;
    case CommandAction::Version:
      std::fputs(VersionText(program).c_str(), stdout);
      return 0;
    case CommandAction::Play:
      return 0;
    case CommandAction::Wrong:
      break;
  }
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), fault.c_str(),
               program.c_str());
  return kUsageErrorStatus;
}

std::string VersionText(const std::string& program_name) {
  std::string text = program_name + " " + kVersionText + "\n";
  // An empty build version leaves the text at one line.
  if (BuildVersion()[0] != '\0') text += std::string("build ") + BuildVersion() + "\n";
  return text;
}

}  // namespace ormen
