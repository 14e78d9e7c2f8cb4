// ormen-headless: the whole program without a window, in the current
// directory or the one --play-dir names, driven by a key file, with screenshots on the way. It
// prints the frames run and how the program ended, and exits with the program's status (2 for a
// fault in its own arguments, key file or screenshots).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/option_scan.h"
#include "app/program.h"
#include "app/watch.h"
#include "platform/files/files_testing.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/process_signals.h"
#include "platform/window/screenshot.h"
#include "platform/window/sound_synth.h"
#include "platform/window/wav_file.h"
#include "programs/key_file.h"
#include "programs/run_start.h"
#include "programs/shared_options.h"

namespace ormen {
namespace {

// The usage text; the languages are the built-in ones.
std::string Usage() {
  return std::string(
             "Usage: ormen-headless [OPTION]...\n"
             "The whole game without a window, driven by a key file, for tests and scripts.\n"
             "It plays in the current directory unless told otherwise, prints the frames\n"
             "run and how the program ended, and exits with the program's status (2 for a\n"
             "fault in its own arguments, key file or screenshots).\n"
             "\n"
             "Options:\n"
             "  -h, --help                    show this help and exit\n"
             "      --version                 show the version and exit\n"
             "      --time HH:MM:SS.hh        the clock's time of day at the start\n"
             "      --frames N                stop after N frames\n"
             "      --keys FILE               the keys to type, each at its frame\n"
             "      --screenshot FILE.png     the screen at the end\n"
             "      --screenshot-at FRAME:FILE.png\n"
             "                                the screen at a frame (repeatable)\n"
             "      --wav FILE.wav            the game's sounds as the window plays them with\n"
             "                                sound on, each at its frame's time, the whole run\n"
             "                                long (16-bit mono PCM, 48000 Hz)\n"
             "      --play-dir DIR            play in DIR (made if missing)\n"
             "      --data-dir DIR            take the asset files from DIR\n"
             "      --copy-assets             copy missing asset files into the play directory\n"
             "      --language CODE           the game's language: ") +
         LanguageCodes() +
         "\n"
         "                                (sv, Swedish, is the default); a replay plays\n"
         "                                in the one it was recorded in\n"
         "      --settings-at-every-change\n"
         "                                save the settings (namn.dat) as soon as a\n"
         "                                Difficulty is chosen or a name entered, not only\n"
         "                                at the end: as the web page does, which may be\n"
         "                                closed at any time\n"
         "      --hold-at FRAME:FILE      at the end of FRAME, wait until FILE exists\n"
         "                                (repeatable; for tests of two games at once)\n"
         "      --stop-in-save FILE       stop (SIGSTOP) in each save that replaces FILE,\n"
         "                                its new file written but not yet synced (for\n"
         "                                tests of a game stopped while it saves)\n"
         "      --replay FILE             play a kept game back (the screen as in the game)\n"
         "      --verify FILE             replay a kept game as fast as it goes and tell\n"
         "                                whether it gives the score it claims: \"ok\" and\n"
         "                                status 0, what differs and status 3, or the\n"
         "                                faulty line and status 2\n";
}

enum OwnOption {
  kTime = kFirstOwnOption,
  kFrames,
  kKeys,
  kScreenshot,
  kScreenshotAt,
  kReplay,
  kVerify,
  kHoldAt,
  kStopInSave,
  kWav,
  kSettingsAtEveryChange
};

// Besides the shared options (programs/shared_options.h).
const std::vector<option> kOwnOptions = {
    {"time", required_argument, nullptr, kTime},
    {"frames", required_argument, nullptr, kFrames},
    {"keys", required_argument, nullptr, kKeys},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"screenshot-at", required_argument, nullptr, kScreenshotAt},
    {"replay", required_argument, nullptr, kReplay},
    {"verify", required_argument, nullptr, kVerify},
    {"hold-at", required_argument, nullptr, kHoldAt},
    {"stop-in-save", required_argument, nullptr, kStopInSave},
    {"wav", required_argument, nullptr, kWav},
    {"settings-at-every-change", no_argument, nullptr, kSettingsAtEveryChange},
};

struct Arguments {
  SharedOptions shared;
  HeadlessOptions options;
  std::string key_file;
  std::string final_screenshot;
  std::string wav_file;
  std::multimap<long, std::string> screenshots_at;
  std::multimap<long, std::string> holds_at;  // frame, the file that ends the hold
  std::string stop_in_save;                   // the file whose saves stop the process
  std::string replay_file;
  bool verify = false;  // with replay_file
};

// Digits only: a sign, a blank or an empty text gives nullopt. The limit of 12 characters, leading
// zeros included, keeps the value at or below 999999999999, which a 64-bit long holds without an
// overflow check in the loop.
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
  // Without a dot `dot` is npos, and substr then takes the whole text as the clock.
  const std::size_t dot = text.find('.');
  const std::string_view clock = text.substr(0, dot);
  // The fixed length of 8 is checked first, so the indexing here and the substr calls below stay
  // inside the text. It also makes leading zeros necessary: 9:05:00 is refused.
  if (clock.size() != 8 || clock[2] != ':' || clock[5] != ':') return std::nullopt;
  const auto hours = ParseCount(clock.substr(0, 2));
  const auto minutes = ParseCount(clock.substr(3, 2));
  const auto seconds = ParseCount(clock.substr(6, 2));
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  double hundredths = 0;
  // A dot with nothing after it is refused, because ParseCount takes no empty text. A single digit
  // counts tenths: 01:02:03.5 has 50 hundredths, and the result is (1 * 60 + 2) * 60 + 3 + 0.5 =
  // 3723.5.
  if (dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    const auto digits = ParseCount(fraction);
    if (!digits || fraction.size() > 2) return std::nullopt;
    hundredths = fraction.size() == 1 ? *digits * 10.0 : static_cast<double>(*digits);
  }
  return ((*hours * 60 + *minutes) * 60 + *seconds) + hundredths / 100.0;
}

// One option's value into `arguments`: "" or what is wrong with it.
std::string Take(int code, const std::string& value, Arguments& arguments) {
  switch (code) {
    case kTime:
      if (const auto time = ParseTimeOfDay(value))
        arguments.options.start_time_of_day = *time;
      else
        return "--time needs HH:MM:SS.hh, not " + value;
      break;
    case kFrames:
      if (const auto frames = ParseCount(value))
        arguments.options.frame_limit = *frames;
      else
        return "--frames needs a whole number, not " + value;
      break;
    case kKeys:
      arguments.key_file = value;
      break;
    case kWav:
      if (value.empty()) return "option '--wav' needs a file, not ''";
      arguments.wav_file = value;
      break;
    case kScreenshot:
      arguments.final_screenshot = value;
      break;
    case kScreenshotAt:
    case kHoldAt: {
      const std::size_t colon = value.find(':');
      const auto frame = ParseCount(std::string_view(value).substr(0, colon));
      if (colon == std::string::npos || !frame || colon + 1 == value.size())
        return code == kHoldAt ? "--hold-at needs FRAME:FILE, not " + value
                               : "--screenshot-at needs FRAME:FILE.png, not " + value;
      (code == kHoldAt ? arguments.holds_at : arguments.screenshots_at)
          .emplace(*frame, value.substr(colon + 1));
      break;
    }
    case kStopInSave:
      if (value.empty()) return "option '--stop-in-save' needs a file, not ''";
      arguments.stop_in_save = value;
      break;
    case kSettingsAtEveryChange:
      arguments.options.ends_without_notice = true;
      break;
    case kReplay:
    case kVerify:
      if (!arguments.replay_file.empty()) return "only one --replay or --verify";
      arguments.replay_file = value;
      arguments.verify = code == kVerify;
      break;
    default:
      break;
  }
  return {};
}

// The command line into `arguments`: what it asks for, and the fault when
// it is wrong.
CommandAction ParseArguments(int argc, char** argv, Arguments& arguments, std::string& fault) {
  arguments.options.echo_terminal = true;
  fault = ScanOptions(std::vector<std::string>(argv, argv + argc), ShortOptions("").c_str(),
                      LongOptions(kOwnOptions).data(), [&arguments](int code, const char* value) {
                        if (auto taken = TakeSharedOption(code, value, arguments.shared))
                          return *taken;
                        return Take(code, value ? value : "", arguments);
                      });
  return AskedFor(arguments.shared, fault);
}

// The key file and the screenshots are named from where the runner was
// started, also when it then plays in another directory.
void AbsolutePaths(Arguments& arguments) {
  // An empty name stays empty, since the later steps take any other text as a file to read or
  // write.
  const auto absolute = [](std::string& path) {
    std::error_code error;
    if (!path.empty()) path = std::filesystem::absolute(path, error).string();
  };
  absolute(arguments.key_file);
  absolute(arguments.replay_file);
  absolute(arguments.final_screenshot);
  absolute(arguments.wav_file);
  // Only the file names change. The frames are the keys of the map and cannot be altered in place.
  for (auto& [frame, path] : arguments.screenshots_at) absolute(path);
  for (auto& [frame, path] : arguments.holds_at) absolute(path);
}

// Each --hold-at: the run stands at the end of its frame (after that frame's
// screenshots) until its file exists, or a signal asks for the end, which
// then comes at that frame.
void HoldAtFrames(HeadlessDisplay& display, const Arguments& arguments) {
  if (arguments.holds_at.empty()) return;
  // The callback keeps a reference to `arguments`, which must therefore live as long as the
  // display runs.
  display.OnFrame([&arguments](HeadlessDisplay& d) {
    const auto [first, last] = arguments.holds_at.equal_range(d.Frame());
    // Several files for one frame are waited for in turn, so the run goes on once each of them has
    // been seen.
    for (auto it = first; it != last; ++it) {
      std::error_code error;
      // With the error_code form a failed lookup counts as not there yet and the wait goes on,
      // where the other form would throw out of the callback. The signal is tested on each round,
      // so a file that never comes cannot keep the process from ending.
      while (!std::filesystem::exists(it->second, error) && !EndSignalCame())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

// Without --play-dir the run is in the current directory, which is only
// given the asset files when --copy-assets asks for them, and checked for
// them when --data-dir names where they are.
std::optional<PlayDirRequest> PlayDirToEnter(PlayDirRequest request) {
  if (request.play_dir.empty() && !request.copy_assets && request.data_dir.empty())
    return std::nullopt;
  if (request.play_dir.empty()) request.play_dir = ".";
  return request;
}

bool QueueKeyFile(const std::string& path, HeadlessDisplay& display) {
  KeyFile keys;
  if (const std::string why = ReadKeyFile(path, keys); !why.empty()) {
    std::cerr << "ormen-headless: cannot read the key file " << path << ": " << why << "\n";
    return false;
  }
  for (const KeyFileError& error : keys.errors)
    std::cerr << path << ":" << error.line << ": " << error.message << "\n";
  if (!keys.errors.empty()) return false;
  for (const TimedKey& key : keys.keys) display.QueueKeyAt(key.frame, key.key);
  return true;
}

// The message names the frame, and the text screen when the display is in that mode, so that a
// failed picture can be told from a wrong path.
bool Screenshot(const HeadlessDisplay& display, const std::string& path) {
  if (WriteScreenshotPng(display, path)) return true;
  std::cerr << "ormen-headless: no screenshot " << path << " at frame " << display.Frame()
            << (display.CurrentMode() == VideoMode::TextScreen ? " (the text screen)" : "") << "\n";
  return false;
}

// --wav: the sounds the run announced, each at its frame's time.
bool SaveSounds(const HeadlessDisplay& display, const std::string& path) {
  std::vector<TimedSound> sounds;
  for (const HeadlessSound& sound : display.Sounds())
    sounds.push_back({sound.event, sound.seconds});
  // The length of the run goes in beside the sounds, as the file has to last as long as the run
  // and not end with the last sound.
  if (WriteWavFile(path, RenderSounds(sounds, display.RunSeconds()), kSoundSampleRate)) return true;
  std::cerr << "ormen-headless: cannot write the sound file " << path << "\n";
  return false;
}

// Runs `run` into `result` with the pictures and sound the arguments ask
// for: each --screenshot-at as its frame ends, --screenshot and --wav after
// the run. False when any could not be saved.
bool RunWithScreenshots(HeadlessDisplay& display, const Arguments& arguments,
                        const std::function<ProgramResult()>& run, ProgramResult& result) {
  bool saved = true;
  // A hook makes every frame one of its own: a check's waits pass at once
  // only without one.
  if (!arguments.screenshots_at.empty())
    display.OnFrame([&](HeadlessDisplay& d) {
      const auto [first, last] = arguments.screenshots_at.equal_range(d.Frame());
      for (auto it = first; it != last; ++it) saved &= Screenshot(d, it->second);
    });
  HoldAtFrames(display, arguments);
  result = run();
  if (!arguments.final_screenshot.empty()) saved &= Screenshot(display, arguments.final_screenshot);
  if (!arguments.wav_file.empty()) saved &= SaveSounds(display, arguments.wav_file);
  return saved;
}

// The order of the tests matters: a stopped run is reported as stopped, without a status, even if
// it also has a message. A message otherwise marks a fatal stop, and what is left is a plain exit.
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

// --replay and --verify: the kept game played back, watched (with its
// screenshots) or checked.
int PlayBack(const Arguments& arguments, const Replay& replay) {
  HeadlessOptions options = arguments.options;
  if (options.frame_limit <= 0) options.frame_limit = CheckFrameLimit(replay);
  HeadlessDisplay display(options);
  PlaybackOutcome outcome;
  ProgramResult result;
  const bool screenshots_ok = RunWithScreenshots(
      display, arguments,
      [&] {
        return PlayBackReplay(
            display, replay, arguments.verify ? PlaybackMode::Check : PlaybackMode::Watch, outcome);
      },
      result);
  if (arguments.verify) {
    std::cout << CheckReport(replay, outcome);
    if (!result.message.empty())
      std::cout << "ended: fatal stop \"" << ToUtf8(result.message) << "\"\n";
    return PlaybackMatches(replay, outcome) ? 0 : kReplayDiffersStatus;
  }
  ReportEnd(result);
  if (!screenshots_ok) return kUsageErrorStatus;
  return result.exit_status;
}

void Tell(const std::string& line) { std::cerr << "ormen-headless: " << line << "\n"; }

int TellFault(int status, const std::string& fault) {
  Tell(fault);
  return status;
}

// The start the arguments ask for. A replay of another version is said to
// be one; a watched replay that does not verify is said not to.
StartRequest StartRequestOf(const Arguments& arguments) {
  return {.replay_file = NamedFile(arguments.replay_file),
          .check_replay = !arguments.verify,
          .play_dir = PlayDirToEnter(arguments.shared.play_dir)};
}

int Run(int argc, char** argv) {
  IgnoreFileSizeSignal();
  // SIGINT, SIGTERM and SIGHUP end a run as the window's close button does.
  WatchProcessSignals();
  Arguments arguments;
  std::string fault;
  if (const CommandAction action = ParseArguments(argc, argv, arguments, fault);
      action != CommandAction::Play)
    return AnswerCommandLine("ormen-headless", action, Usage(), fault);
  if (!arguments.shared.play_dir.play_dir.empty()) AbsolutePaths(arguments);
  const Start start = StartRun(StartRequestOf(arguments), {.tell = Tell, .end = TellFault});
  if (start.ended) return *start.ended;
  if (start.replay) return PlayBack(arguments, *start.replay);
  HeadlessDisplay display(arguments.options);
  if (!arguments.key_file.empty() && !QueueKeyFile(arguments.key_file, display))
    return kUsageErrorStatus;
  if (!arguments.stop_in_save.empty()) {
    FilesTesting::SetBeforeSync([&arguments](const std::string& path) {
      if (path == arguments.stop_in_save) raise(SIGSTOP);
    });
  }

  ProgramResult result;
  const bool screenshots_ok = RunWithScreenshots(
      display, arguments,
      [&] {
        return RunProgram(display,
                          {.language = arguments.shared.language.value_or(Language::kSwedish)});
      },
      result);
  ReportEnd(result);
  return screenshots_ok ? result.exit_status : kUsageErrorStatus;
}

}  // namespace
}  // namespace ormen

int main(int argc, char** argv) { return ormen::Run(argc, argv); }
