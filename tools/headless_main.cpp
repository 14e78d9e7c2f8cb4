// ormen-headless: the whole program without a window, in the current
// directory, driven by a key file, with screenshots on the way. It prints the
// frames run and how the program ended, and exits with the program's status
// (2 for a fault in its own arguments, key file or screenshots).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/program.h"
#include "platform/headless_display.h"
#include "platform/screenshot.h"
#include "tools/key_file.h"

namespace ormen {
namespace {

constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "usage: ormen-headless [--time HH:MM:SS.hh] [--frames N] [--keys FILE]\n"
    "                      [--screenshot FILE.png] [--screenshot-at FRAME:FILE.png]...\n";

// What the command line asks for; an empty file name means the option was not given. The multimap
// lets several screenshots share one frame.
struct Arguments {
  HeadlessOptions options;
  std::string key_file;
  std::string final_screenshot;
  std::multimap<long, std::string> screenshots_at;
};

// Takes digits only, so a sign, a blank or an empty text gives nullopt. At most 12 digits keep the
// value below 10^12, well within a 64-bit long.
std::optional<long> ParseCount(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// HH:MM:SS with optional hundredths (.h or .hh) to seconds since midnight.
std::optional<double> ParseTimeOfDay(std::string_view text) {
  // Without a dot this is npos, and the clock part is then the whole text.
  const std::size_t dot = text.find('.');
  const std::string_view clock = text.substr(0, dot);
  if (clock.size() != 8 || clock[2] != ':' || clock[5] != ':') return std::nullopt;
  const auto hours = ParseCount(clock.substr(0, 2));
  const auto minutes = ParseCount(clock.substr(3, 2));
  const auto seconds = ParseCount(clock.substr(6, 2));
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  double hundredths = 0;
  if (dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    const auto digits = ParseCount(fraction);
    // A dot with nothing after it fails here, since ParseCount refuses an empty text.
    if (!digits || fraction.size() > 2) return std::nullopt;
    // A single digit counts tenths: ".5" is 50 hundredths, ".05" is 5.
    hundredths = fraction.size() == 1 ? *digits * 10.0 : static_cast<double>(*digits);
  }
  // 01:02:03.25 gives (1 * 60 + 2) * 60 + 3 + 0.25 = 3723.25.
  return ((*hours * 60 + *minutes) * 60 + *seconds) + hundredths / 100.0;
}

// The result is always false, so that ParseArguments can report and give up in one statement.
bool Fail(const std::string& message) {
  std::cerr << "ormen-headless: " << message << "\n" << kUsage;
  return false;
}

// The options that take a value.
bool IsOption(std::string_view flag) {
  for (const std::string_view known : {"--time", "--frames", "--keys", "--screenshot", "--screenshot-at"})
    if (flag == known) return true;
  return false;
}

// Fills `arguments` from left to right: a repeated option overwrites its earlier value, except
// --screenshot-at, which adds one more. Help ends the process at once with status 0.
bool ParseArguments(int argc, char** argv, Arguments& arguments) {
  arguments.options.echo_terminal = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    // Tested before the value is looked for, so an unknown option at the end is called unknown and
    // not short of a value.
    if (!IsOption(flag)) return Fail("unknown option " + std::string(flag));
    if (i + 1 >= argc) return Fail("missing value after " + std::string(flag));
    const std::string value = argv[++i];
    if (flag == "--time") {
      const auto time = ParseTimeOfDay(value);
      if (!time) return Fail("--time needs HH:MM:SS.hh, not " + value);
      arguments.options.start_time_of_day = *time;
    } else if (flag == "--frames") {
      const auto frames = ParseCount(value);
      if (!frames) return Fail("--frames needs a whole number, not " + value);
      arguments.options.frame_limit = *frames;
    } else if (flag == "--keys") {
      arguments.key_file = value;
    } else if (flag == "--screenshot") {
      arguments.final_screenshot = value;
    } else if (flag == "--screenshot-at") {
      const std::size_t colon = value.find(':');
      // Only the first colon splits, so the file name may hold more: "120:a:b.png" is frame 120
      // and file "a:b.png". With no colon the whole value is parsed, and the next test refuses it.
      const auto frame = ParseCount(std::string_view(value).substr(0, colon));
      if (colon == std::string::npos || !frame || colon + 1 == value.size())
        return Fail("--screenshot-at needs FRAME:FILE.png, not " + value);
      arguments.screenshots_at.emplace(*frame, value.substr(colon + 1));
    }
  }
  return true;
}

// Queues the keys at their frames. A file with errors queues none of them, after each error is
// printed with its line.
bool QueueKeyFile(const std::string& path, HeadlessDisplay& display) {
  // A directory opens as a stream, and reads as an empty file.
  std::error_code status;
  // The error_code form of is_directory reports a failure without throwing.
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path, status)) {
    std::cerr << "ormen-headless: cannot read the key file " << path << "\n";
    return false;
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  const KeyFile keys = ParseKeyFile(contents.str());
  for (const KeyFileError& error : keys.errors)
    std::cerr << path << ":" << error.line << ": " << error.message << "\n";
  if (!keys.errors.empty()) return false;
  for (const TimedKey& key : keys.keys) display.QueueKeyAt(key.frame, key.key);
  return true;
}

bool Screenshot(const HeadlessDisplay& display, const std::string& path) {
  if (WriteScreenshotPng(display, path)) return true;
  std::cerr << "ormen-headless: no screenshot " << path << " at frame " << display.Frame()
            << (display.CurrentMode() == VideoMode::TextScreen ? " (the text screen)" : "")
            << "\n";
  return false;
}

// A stopped run is told first, whatever its message or status. The message is in code page 437 and
// becomes UTF-8 for the terminal.
void ReportEnd(const ProgramResult& result) {
  std::cout << "frames: " << result.frames << "\n";
  if (result.stopped)
    std::cout << "ended: stopped\n";
  else if (!result.message.empty())
    std::cout << "ended: fatal stop \"" << ToUtf8(result.message) << "\", exit status "
              << result.exit_status << "\n";
  else
    std::cout << "ended: exit status " << result.exit_status << "\n";
  std::cout.flush();
}

// Keys and the frame callback must be in place before RunProgram, which returns only when the run
// is over.
int Run(int argc, char** argv) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, arguments)) return kUsageStatus;
  HeadlessDisplay display(arguments.options);
  if (!arguments.key_file.empty() && !QueueKeyFile(arguments.key_file, display))
    return kUsageStatus;

  bool screenshots_ok = true;
  if (!arguments.screenshots_at.empty()) {
    // The captures are references to locals of Run, which outlive the call to RunProgram.
    display.OnFrame([&](HeadlessDisplay& d) {
      const auto [first, last] = arguments.screenshots_at.equal_range(d.Frame());
      // &= evaluates its right side even after a failure, so one failed screenshot does not keep
      // the later ones from being taken.
      for (auto it = first; it != last; ++it) screenshots_ok &= Screenshot(d, it->second);
    });
  }
  const ProgramResult result = RunProgram(display);
  if (!arguments.final_screenshot.empty())
    screenshots_ok &= Screenshot(display, arguments.final_screenshot);
  ReportEnd(result);
  // A failed screenshot hides the program's own status, which ReportEnd has already printed.
  return screenshots_ok ? result.exit_status : kUsageStatus;
}

}  // namespace
}  // namespace ormen

int main(int argc, char** argv) { return ormen::Run(argc, argv); }
