// The game for players: the command line, the preferences, the play
// directory, and the whole program in a window.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/process_signals.h"
#include "platform/os/preferences.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_error_dialog.h"
#include "platform/window/error_dialog.h"
#include "platform/window/overlay_card.h"
#include "platform/window/windowed_display.h"
#include "programs/command_line.h"
#include "programs/run_start.h"

namespace {

// ASCII: in the C locale SDL would garble any other character of a title.
constexpr const char* kReplayTitle = "Ormen - replay";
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

int TellAndEndWith(int status, const std::string& told) {
  Tell(told);
  return EndWith(status, told);
}

// The window as the command line asks for it, else as the preferences the
// last run left say.
ormen::WindowOptions WindowFor(const ormen::CommandLine& line,
                               const ormen::Preferences& preferences) {
  ormen::WindowOptions window{
      .fullscreen = line.fullscreen.value_or(preferences.fullscreen.value_or(false)),
      .scale = line.scale};
  window.sound = line.sound.value_or(preferences.sound.value_or(false));
  if (line.scale == 0 && preferences.width && preferences.height) {
    window.width = *preferences.width;
    window.height = *preferences.height;
  }
  return window;
}

// For the next run: the window's fullscreen as it ended, its size when the
// player changed it, and the run's `language`. A damaged file is written
// anew, one that cannot be read is left alone.
void SaveWindowEnd(const ormen::SdlDisplay& display, const std::string& path,
                   const ormen::LoadedPreferences& loaded, ormen::Language language) {
  using namespace ormen;
  Preferences preferences = loaded.preferences;
  const std::optional<WindowEndState> window_end = display.WindowEnd();
  if (window_end) {
    preferences.sound = display.SoundOn();
    RememberLanguage(preferences, language);
    if (display.HelpHintShown()) preferences.help_hint_shown = true;
    preferences.fullscreen = window_end->fullscreen;
    if (window_end->resized) {
      preferences.width = window_end->width;
      preferences.height = window_end->height;
    }
  }
  if (!path.empty() && (loaded.damaged || (window_end && loaded.note.empty() &&
                                           FormatPreferences(preferences) != loaded.text)))
    if (const std::string fault = SavePreferences(path, preferences); !fault.empty()) Tell(fault);
}

// A fatal stop has told standard error itself; an end before the window
// opened (an asset missing) said why on the terminal's screen only, which a
// program started from a desktop menu has none of.
int ReportEnd(const ormen::SdlDisplay& display, const ormen::ProgramResult& result) {
  if (result.exit_status == 0) return 0;
  if (!result.message.empty())
    return EndWith(result.exit_status, display.FatalStopTold(), display.FatalStopAnswered());
  if (display.Window() == nullptr && !display.LastTerminalLine().empty()) {
    Tell(display.LastTerminalLine());
    return EndWith(result.exit_status, display.LastTerminalLine());
  }
  return result.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ormen;
  IgnoreFileSizeSignal();
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (line.action != CommandAction::Play) {
    const int status = AnswerCommandLine("ormen", line.action, UsageText(), line.error);
    return line.action == CommandAction::Wrong ? EndWith(status, line.error) : status;
  }
  // The preferences the last run left; the command line wins over them.
  const std::string preferences_path =
      PreferencesPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const LoadedPreferences loaded = LoadPreferences(preferences_path);
  if (!loaded.note.empty()) Tell(loaded.note);
  WindowOptions window = WindowFor(line, loaded.preferences);
  const Language language =
      line.language.value_or(loaded.preferences.language.value_or(Language::kSwedish));
  // A replay watched says so in the window's title and, its first seconds,
  // on a card; one that does not verify is still shown, and said to be so
  // on the terminal and in the title.
  const Start start = StartRun(
      {.replay_file = NamedFile(line.replay_file), .play_dir = line.play_dir, .replay_first = true},
      {.tell = Tell, .end = TellAndEndWith});
  if (start.ended) return *start.ended;
  if (start.replay) window.title = start.verifies ? kReplayTitle : kUnverifiedReplayTitle;
  SdlDisplay display(window);
  display.SetLanguage(language);
  if (start.replay)
    display.ShowCardFor(ReplayCard(language), kReplayCardFrames);
  else if (!loaded.preferences.help_hint_shown.value_or(false))
    display.OfferHelpHint();
  PlaybackOutcome watched;
  const ProgramResult result = RunStarted(display, start, watched, language);
  SaveWindowEnd(display, preferences_path, loaded, language);
  return ReportEnd(display, result);
}
