// Fuzzes the whole program, headless, with one play-directory file taken from
// the input. The input: byte 0 chooses the file (its value modulo 8: namn.dat,
// hi1.dat, hi2.dat, hi3.dat, hi5.dat, palette.pal, vilbor.img, 2.img), byte 1
// the way through the menus, the rest is the file's bytes. The file is put in
// a fresh directory with data/'s palette.pal, vilbor.img and 2.img.
//
// The run: start-up (a key in the title show or not), the highscore panel,
// the main menu; Level, and a Difficulty chosen by its letter or Esc; the
// main menu again with the table of that Difficulty; then the end: the window
// closed (an orderly end), Avsluta, or the run cut off there, as a frame
// limit would. Accepted ends: those; a fatal stop with a file message; the
// asset check's "<file> saknas" for an empty palette.pal or vilbor.img. A
// crash, any other message, or a frame limit reached before the menu is a
// finding. Then:
//  - no file changed but namn.dat (saved only at an orderly end) and the
//    highscore files shown, which a missing one is made as, empty; an empty
//    asset the check removes; nothing else is left behind;
//  - the saved namn.dat holds the names the program started with (less any
//    quote, which the file cannot keep) and the Difficulty chosen, and reads
//    back: loaded and saved again it gives the same bytes;
//  - a second start on the files the first one left reaches the main menu
//    ("Spela" at row 14, column 24) and changes nothing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "core/game.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/files/shared_saves.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "records/settings.h"

namespace ormen::fuzz {
namespace {

constexpr const char* kSettingsFile = "namn.dat";
constexpr const char* kFiles[] = {"namn.dat", "hi1.dat",     "hi2.dat",    "hi3.dat",
                                  "hi5.dat",  "palette.pal", "vilbor.img", "2.img"};
// Far more than start-up and the menus take (a few hundred frames).
constexpr long kFrameLimit = 6000;

enum class Ending { Close, Avsluta, Cut };

struct Route {
  std::string file;
  std::string difficulty_key;  // "l", "m", "s", "e", or Esc
  Difficulty chosen = 0;       // what the letter chooses; 0 for Esc
  Ending ending = Ending::Close;
  bool key_in_title = false;
};

Route RouteOf(std::uint8_t file_byte, std::uint8_t route_byte) {
  static const struct {
    const char* key;
    Difficulty difficulty;
  } kChoices[] = {{"l", 1}, {"m", 2}, {"s", 3}, {"e", 5}, {"\x1b", 0}};
  Route route;
  route.file = kFiles[file_byte % 8];
  route.difficulty_key = kChoices[route_byte % 5].key;
  route.chosen = kChoices[route_byte % 5].difficulty;
  route.ending = static_cast<Ending>(route_byte / 5 % 3);
  route.key_in_title = route_byte / 15 % 2 == 1;
  return route;
}

// Where a run is on its way through the menus.
enum class Stage { StartUp, InTitle, MainMenu, LevelMenu, MenuAgain };

struct FirstRun {
  ProgramResult result;
  Stage stage = Stage::StartUp;
  std::vector<std::string> terminal;
};

bool ShowsMainMenu(const HeadlessDisplay& d) {
  return d.CurrentMode() == VideoMode::Mode640x480x16 && d.ScreenText(14, 24, 5) == "Spela";
}

bool ShowsDifficultyMenu(const HeadlessDisplay& d) {
  return d.CurrentMode() == VideoMode::Mode640x480x16 && d.ScreenText(14, 24, 4) == "Lätt";
}

// One frame of the way: each stage waits for its screen, then presses on.
void Step(HeadlessDisplay& d, const Route& route, Stage& stage) {
  switch (stage) {
    case Stage::StartUp:
      if (d.CurrentMode() != VideoMode::Mode320x200x256) break;
      if (route.key_in_title) d.QueueKey(" ");
      stage = Stage::InTitle;
      break;
    case Stage::InTitle:
      if (!ShowsMainMenu(d)) break;
      d.QueueKey("l");
      stage = Stage::MainMenu;
      break;
    case Stage::MainMenu:
      if (!ShowsDifficultyMenu(d)) break;
      d.QueueKey(route.difficulty_key);
      stage = Stage::LevelMenu;
      break;
    case Stage::LevelMenu:
      if (!ShowsMainMenu(d)) break;
      stage = Stage::MenuAgain;
      if (route.ending == Ending::Close) d.RequestClose();
      if (route.ending == Ending::Avsluta) d.QueueKey("a");
      if (route.ending == Ending::Cut) d.Stop();
      break;
    case Stage::MenuAgain:
      break;
  }
}

FirstRun RunFirst(const Route& route) {
  FirstRun run;
  HeadlessDisplay display({.frame_limit = kFrameLimit});
  display.OnFrame([&](HeadlessDisplay& d) { Step(d, route, run.stage); });
  run.result = RunProgram(display);
  run.terminal = display.TerminalLines();
  return run;
}

bool Says(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string Describe(const ProgramResult& result) {
  return "status " + std::to_string(result.exit_status) + ", message \"" + result.message + "\", " +
         std::to_string(result.frames) + " frames" + (result.stopped ? ", stopped" : "");
}

// Whether the run ended in one of the accepted ways; a finding otherwise.
void CheckEnd(const Route& route, const FirstRun& run, std::string_view bytes) {
  const ProgramResult& result = run.result;
  const bool reached_end = run.stage == Stage::MenuAgain;
  if (result.stopped) {
    if (reached_end && route.ending == Ending::Cut) return;
    Finding("the run reaches the frame limit before the menus are through (" + Describe(result) +
            ")");
  }
  if (!result.message.empty()) {
    if (IsFileMessage(result.message)) return;
    Finding("the run stops with a message that is no file's: " + Describe(result));
  }
  if (result.exit_status == 0) {
    if (reached_end && route.ending != Ending::Cut) return;
    Finding("the run ends by itself before the end was asked for (" + Describe(result) + ")");
  }
  // The asset check's end: an empty palette.pal or vilbor.img.
  const bool empty_asset =
      bytes.empty() && (route.file == "palette.pal" || route.file == "vilbor.img");
  if (empty_asset && result.exit_status == 1 && Says(run.terminal, route.file + " saknas")) return;
  Finding("the run ends with " + Describe(result) +
          (run.terminal.empty() ? std::string() : ", saying \"" + run.terminal.back() + "\""));
}

bool IsHighscoreFile(const std::string& name) {
  return name.size() == 7 && name.starts_with("hi") && name[2] >= '1' && name[2] <= '5' &&
         name.ends_with(".dat");
}

// No file changed but those the program writes; nothing else left behind.
void CheckFiles(const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after, bool saved) {
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      // Only an empty asset is removed, by the asset check.
      if (bytes.empty() && (name == "palette.pal" || name == "vilbor.img")) continue;
      Finding("the run removed " + name);
    }
    if (found->second == bytes || (saved && name == kSettingsFile)) continue;
    Finding("the run changed " + name + " to " + Shown(found->second));
  }
  for (const auto& [name, bytes] : after) {
    if (before.contains(name)) continue;
    const bool made_empty = bytes.empty() && (IsHighscoreFile(name) || name == kSettingsFile);
    // The saves lock the play directory with an empty file that stays.
    const bool lock = bytes.empty() && name == kPlayDirLockFile;
    if (made_empty || lock || (saved && name == kSettingsFile)) continue;
    Finding("the run left a new file " + Shown(name) + ": " + Shown(bytes));
  }
}

// The settings file `bytes` loaded, and saved again, in a folder of its own.
struct SettingsReadBack {
  ProgramResult result;
  RecentNames names;
  Difficulty difficulty = 0;
  std::string saved;
};

SettingsReadBack ReadBackSettings(const std::string& bytes) {
  SettingsReadBack back;
  const std::string scratch = "settings-check";
  std::filesystem::create_directory(scratch);
  std::filesystem::current_path(scratch);
  WriteFile(kSettingsFile, bytes);
  back.result = RunWithGame([&](Game& game) {
    LoadSettings(game);
    back.names = game.recent_names;
    back.difficulty = game.difficulty;
    SaveSettings(game);
  });
  back.saved = ReadFile(kSettingsFile);
  std::filesystem::current_path("..");
  std::filesystem::remove_all(scratch);
  return back;
}

// The bytes of namn.dat by the rule of the format: the five names in quotes,
// less any quote of their own, then the Difficulty, each line with CR LF.
std::string SettingsBytes(const RecentNames& names, Difficulty difficulty) {
  std::string bytes;
  for (std::size_t i = 1; i <= 5; ++i) {
    bytes += '"';
    for (const char c : names[i])
      if (c != '"') bytes += c;
    bytes += "\"\r\n";
  }
  return bytes + std::to_string(difficulty) + "\r\n";
}

// The namn.dat an orderly end saved holds the names the program started with
// and the Difficulty chosen, and it reads back: loaded and saved again it
// gives the same bytes. An Esc in the menu chooses the entry its cursor
// started on: the Difficulty the program started with (the file's, put in
// range 1 to 5 as start-up does, or Mellan in a fresh directory), Extrem for
// a 4, which has no entry of its own and starts the cursor at Extrem's place.
void CheckSavedSettings(const Route& route, const std::string& original, const std::string& saved) {
  RecentNames names;
  Difficulty difficulty = 2;
  if (route.file == kSettingsFile) {
    const SettingsReadBack start = ReadBackSettings(original);
    names = start.names;
    difficulty = start.difficulty >= 1 && start.difficulty <= 5 ? start.difficulty : 2;
  }
  if (difficulty == 4) difficulty = 5;
  if (route.chosen != 0) difficulty = route.chosen;
  const std::string expected = SettingsBytes(names, difficulty);
  if (saved != expected) {
    Finding("namn.dat is saved as " + Shown(saved) + " instead of " + Shown(expected));
  }
  const SettingsReadBack back = ReadBackSettings(saved);
  if (!back.result.message.empty() || back.result.exit_status != 0) {
    Finding("the saved namn.dat " + Shown(saved) + " does not load: " + Describe(back.result));
  }
  if (back.saved != saved) {
    Finding("the saved namn.dat " + Shown(saved) + " loads and saves as " + Shown(back.saved));
  }
}

// The second start, on what the first left: it reaches the main menu.
void CheckSecondStart() {
  const std::map<std::string, std::string> before = DirectoryFiles();
  HeadlessDisplay display({.frame_limit = kFrameLimit});
  bool reached = false;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (!ShowsMainMenu(d)) return;
    reached = true;
    d.Stop();
  });
  const ProgramResult result = RunProgram(display);
  if (!reached) {
    Finding("a second start on the files the first left does not reach the main menu: " +
            Describe(result));
  }
  if (DirectoryFiles() != before) Finding("a second start up to the main menu changed the files");
}

void CheckProgram(const Route& route, std::string_view bytes) {
  WriteAssets();
  WriteFile(route.file, bytes);
  const std::map<std::string, std::string> before = DirectoryFiles();
  const FirstRun run = RunFirst(route);
  Note(route.file + ": the first run ends at stage " + std::to_string(static_cast<int>(run.stage)) +
       " with " + Describe(run.result));
  CheckEnd(route, run, bytes);
  const bool reached_end = run.stage == Stage::MenuAgain;
  const bool saved = reached_end && route.ending != Ending::Cut && run.result.message.empty();
  const std::map<std::string, std::string> after = DirectoryFiles();
  CheckFiles(before, after, saved);
  if (saved) CheckSavedSettings(route, std::string(bytes), after.at(kSettingsFile));
  if (reached_end) CheckSecondStart();
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  if (size < 2) return 0;
  const fuzz::PlayDirScope play_dir;
  const fuzz::Route route = fuzz::RouteOf(data[0], data[1]);
  fuzz::CheckProgram(route, fuzz::InputBytes(data + 2, size - 2));
  return 0;
}
