// The game for players: the command line, the play directory, and the whole
// program in a window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "app/watch.h"
#include "platform/machine/process_signals.h"
#include "platform/os/play_dir.h"
#include "platform/os/preferences.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_error_dialog.h"
#include "platform/window/error_dialog.h"
#include "programs/replay_check.h"

namespace {

// ASCII: in the C locale SDL would garble any other character of a title.
constexpr const char* kUnverifiedReplayTitle = "Ormen - replay does not verify";

void Tell(const std::string& line) { std::fprintf(stderr, "ormen: %s\n", line.c_str()); }

// The message the program ends with, also in a dialog where no terminal
// shows standard error (a game started from a desktop menu). `status`.
int EndWith(int status, const std::string& told, bool answered_in_window = false) {
  using namespace ormen;
  const std::string text = ErrorDialogText({.exit_status = status,
                                            .told = told,
                                            .error_is_terminal = StandardErrorIsTerminal(),
                                            .desktop = DesktopToShowOn(),
                                            .answered_in_window = answered_in_window,
                                            .end_signal = EndSignalCame()});
  if (!text.empty()) ShowErrorDialog(text);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ormen;
  IgnoreFileSizeSignal();
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  switch (line.action) {
    case CommandAction::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandAction::Version:
      std::fputs(VersionText("ormen").c_str(), stdout);
      return 0;
    case CommandAction::Wrong:
      Tell(line.error);
      std::fputs("Try 'ormen --help'.\n", stderr);
      return EndWith(kUsageErrorStatus, line.error);
    case CommandAction::Play:
      break;
  }
  Replay replay;
  // The preferences the last run left; the command line wins over them.
  const std::string preferences_path =
      PreferencesPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const LoadedPreferences loaded = LoadPreferences(preferences_path);
  if (!loaded.note.empty()) Tell(loaded.note);
  Preferences preferences = loaded.preferences;
  WindowOptions window{
      .fullscreen = line.fullscreen.value_or(preferences.fullscreen.value_or(false)),
      .scale = line.scale};
  window.sound = line.sound.value_or(preferences.sound.value_or(false));
  if (line.scale == 0 && preferences.width && preferences.height) {
    window.width = *preferences.width;
    window.height = *preferences.height;
  }
  if (!line.replay_file.empty()) {
    std::string error;
    if (!LoadReplayFile(line.replay_file, replay, error)) {
      Tell(error);
      return EndWith(kUsageErrorStatus, error);
    }
    if (const std::string note = VersionNote(line.replay_file, replay); !note.empty()) Tell(note);
    // Checked first (milliseconds): one that does not verify is still shown,
    // and said to be so on the terminal and in the window's title.
    if (const std::string note = UnverifiedNote(line.replay_file, replay); !note.empty()) {
      Tell(note);
      window.title = kUnverifiedReplayTitle;
    }
  }
  const PlayDirResult play_dir = PreparePlayDir(line.play_dir);
  if (!play_dir.ok) {
    Tell(play_dir.error);
    return EndWith(kFaultStatus, play_dir.error);
  }
  SdlDisplay display(window);
  PlaybackOutcome watched;
  const ProgramResult result = line.replay_file.empty()
                                   ? RunProgram(display)
                                   : PlayBackReplay(display, replay, PlaybackMode::Watch, watched);
  // For the next run: the window's fullscreen as it ended, and its size when
  // the player changed it. A damaged file is written anew, one that cannot
  // be read is left alone.
  const std::optional<WindowEndState> window_end = display.WindowEnd();
  if (window_end) {
    preferences.sound = display.SoundOn();
    preferences.fullscreen = window_end->fullscreen;
    if (window_end->resized) {
      preferences.width = window_end->width;
      preferences.height = window_end->height;
    }
  }
  if (!preferences_path.empty() &&
      (loaded.damaged ||
       (window_end && loaded.note.empty() && FormatPreferences(preferences) != loaded.text)))
    if (const std::string fault = SavePreferences(preferences_path, preferences); !fault.empty())
      Tell(fault);
  // A fatal stop has told standard error itself; an end before the window
  // opened (an asset missing) said why on the terminal's screen only, which a
  // program started from a desktop menu has none of.
  if (result.exit_status == 0) return 0;
  if (!result.message.empty())
    return EndWith(result.exit_status, display.FatalStopTold(), display.FatalStopAnswered());
  if (display.Window() == nullptr && !display.LastTerminalLine().empty()) {
    Tell(display.LastTerminalLine());
    return EndWith(result.exit_status, display.LastTerminalLine());
  }
  return result.exit_status;
}
