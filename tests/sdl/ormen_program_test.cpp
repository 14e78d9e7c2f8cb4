// The ormen program as a player starts it from a shell or a desktop menu:
// --help and --version, a wrong command line, a play directory that cannot
// be made, and an asset missing, each told on standard error with its exit
// status and without a window; and a run in a new play directory.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/watch.h"
#include "core/keys.h"
#include "platform/headless/headless_display.h"
#include "platform/sdl/sdl_display.h"
#include "platform/window/overlay_card.h"
#include "tests/sdl/sdl_events.h"
#include "tests/support/pixels.h"
#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"

// Last: Xlib's macros (None, Bool, Status ...) would change the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ormen {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The sanitizer builds' leak checker reports the leaks it was told to
// ignore on standard error at the end; the program's own messages are
// what these tests read there.
constexpr const char* kQuietLeakChecker =
    "LSAN_OPTIONS=\"${LSAN_OPTIONS:-}:print_suppressions=0\" ";

// What ormen tells on standard error in these tests, it would also show in a
// dialog (standard error is a file): without a display to show it on, it
// tells standard error alone.
constexpr const char* kNoDesktop = "env -u DISPLAY -u WAYLAND_DISPLAY ";

// Runs ormen with `arguments` (shell words) and the environment `prefix`
// (VAR=value ...), in the current directory.
Outcome RunOrmen(const std::string& arguments, const std::string& prefix = "") {
  const std::string command = kQuietLeakChecker + prefix + " timeout 20 " + ORMEN_PROGRAM + " " +
                              arguments + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = testing::ReadWholeFile("out.txt");
  outcome.err = testing::ReadWholeFile("err.txt");
  return outcome;
}

TEST(OrmenProgram, HelpExplainsOptionsKeysAndFiles) {
  testing::PlayDir dir(false);
  const Outcome help = RunOrmen("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: ormen [OPTION]...\n", 0), 0u) << help.out;
  for (const char* text :
       {"--fullscreen", "--window", "--scale N", "--play-dir DIR", "--data-dir DIR",
        "--copy-assets", "--language CODE", "--version", "arrow keys", "Alt+F4", "F1",
        "$HOME/.local/share}/ormen", "hi1.dat", "namn.dat"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  EXPECT_EQ(help.err, "");
  const Outcome version = RunOrmen("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ormen 2.01\n", 0), 0u) << version.out;
}

TEST(OrmenProgram, AWrongCommandLineIsOneLineAndStatusTwo) {
  testing::PlayDir dir(false);
  for (const char* arguments : {"--bogus", "--scale 0", "--scale", "game", "--language fr"}) {
    SCOPED_TRACE(arguments);
    const Outcome outcome = RunOrmen(arguments, kNoDesktop + std::string("HOME=/nonexistent"));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    const std::size_t first_end = outcome.err.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_EQ(outcome.err.rfind("ormen: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.substr(first_end + 1), "Try 'ormen --help'.\n");
  }
  EXPECT_FALSE(fs::exists("/nonexistent"));
}

TEST(OrmenProgram, APlayDirectoryThatCannotBeMadeIsToldWithStatusOne) {
  testing::PlayDir dir(false);
  dir.Write("home", "a file, not a directory");
  const Outcome outcome =
      RunOrmen("", kNoDesktop + ("HOME=" + (dir.path() / "home").string()) + " XDG_DATA_HOME=");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "ormen: cannot make the play directory " +
                             (dir.path() / "home/.local/share/ormen").string() +
                             ": Not a directory\n");
}

TEST(OrmenProgram, AMissingAssetIsToldOnStandardErrorToo) {
  testing::PlayDir dir(false);
  fs::create_directory("empty");
  const Outcome outcome = RunOrmen("--play-dir empty", kNoDesktop);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("palette.pal saknas"), std::string::npos) << "the text screen";
  EXPECT_EQ(outcome.err, "ormen: palette.pal saknas\n");
  // With their directory named, the start tells where they are missing and
  // how they come, and no game starts.
  const std::string data = testing::DataDir().string();
  const Outcome named = RunOrmen("--play-dir empty --data-dir " + data, kNoDesktop);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err,
            "ormen: the play directory empty has no palette.pal, vilbor.img, 2.img; "
            "--copy-assets copies them in from " +
                data + "\n");
  EXPECT_TRUE(fs::is_empty("empty"));
}

// The windows on the test's X server with their titles, as their
// _NET_WM_NAME (UTF-8, which SDL sets); Xvfb runs no window manager, so the
// game's window and its dialogs are children of the root.
std::vector<std::pair<Window, std::string>> TitledWindows(::Display* x) {
  std::vector<std::pair<Window, std::string>> windows;
  const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long left = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, children[i], name, 0, 1024, False, utf8, &type, &format, &items,
                             &left, &data) == Success &&
          data != nullptr && items > 0)
        windows.emplace_back(children[i], std::string(reinterpret_cast<const char*>(data), items));
      if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
  }
  return windows;
}

std::vector<std::string> WindowTitles() {
  std::vector<std::string> titles;
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return titles;
  for (const auto& [window, title] : TitledWindows(x)) titles.push_back(title);
  XCloseDisplay(x);
  return titles;
}

TEST(OrmenProgram, AFirstRunMakesThePlayDirectoryAndPlaysThere) {
  testing::PlayDir dir(false);
  const fs::path data_home = dir.path() / "data";
  const std::string command = kQuietLeakChecker + ("XDG_DATA_HOME=" + data_home.string()) + " " +
                              ORMEN_PROGRAM + " --scale 1 >out.txt 2>err.txt & echo $! >pid.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const fs::path play = data_home / "ormen";
  // The settings are read there (namn.dat written) before the window opens.
  const auto start = std::chrono::steady_clock::now();
  const auto window_shown = [] {
    for (const std::string& title : WindowTitles())
      if (title == "Ormen") return true;
    return false;
  };
  while (!(fs::exists(play / "namn.dat") && window_shown()) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(window_shown());
  const pid_t pid = std::stoi(testing::ReadWholeFile("pid.txt"));
  kill(pid, SIGTERM);  // an orderly end
  for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(kill(pid, 0), 0) << "ended on SIGTERM";
  for (const char* file : {"palette.pal", "vilbor.img", "2.img", "namn.dat"})
    EXPECT_TRUE(fs::exists(play / file)) << file;
  EXPECT_FALSE(fs::exists("namn.dat")) << "nothing in the directory it was started from";
  EXPECT_EQ(testing::ReadWholeFile("err.txt"), "");
}

// A short game kept as a replay in the current directory: Spela, the banner's
// key, two turns, into the wall. Its path.
std::string KeepAShortGame() {
  HeadlessDisplay display({.frame_limit = 3000});
  display.QueueKeyAt(600, "s");
  display.QueueKeyAt(700, "x");
  display.QueueKeyAt(760, kUpKey);
  display.QueueKeyAt(800, kLeftKey);
  RunProgram(display);
  for (const auto& entry : fs::directory_iterator("replays")) return entry.path().string();
  return {};
}

TEST(OrmenProgram, WatchesAKeptGameInTheWindowToItsEnd) {
  testing::PlayDir dir;
  const std::string replay = KeepAShortGame();
  ASSERT_FALSE(replay.empty());
  const auto start = std::chrono::steady_clock::now();
  const Outcome watched = RunOrmen("--play-dir . --scale 1 --replay " + replay);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(watched.status, 0) << watched.err;
  EXPECT_EQ(watched.err, "");
  // At its real speed: the banner (its fade within), the game, "Game Over".
  Replay kept;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(replay, kept, error)) << error;
  EXPECT_GE(seconds, static_cast<double>(90 + kept.frames + 180) / 60.0 - 0.5);

  dir.Write("garbage.txt", "no replay\n");
  const Outcome garbage = RunOrmen("--play-dir . --replay garbage.txt", kNoDesktop);
  EXPECT_EQ(garbage.status, 2);
  EXPECT_EQ(garbage.err,
            "ormen: garbage.txt:1: not a replay: the first line must be "
            "\"ormen-replay 1\"\n");
}

// The colour the X server shows at a window's pixel, 0xRRGGBB (Xvfb's 24-bit
// TrueColor); -1 when it cannot be read (not shown yet, or smaller).
long WindowPixel(::Display* x, Window window, int pixel_x, int pixel_y) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable ||
      pixel_x >= attributes.width || pixel_y >= attributes.height)
    return -1;
  XImage* image = XGetImage(x, window, pixel_x, pixel_y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<long>(pixel & 0xFFFFFF);
}

// The yellow of a card's frame, as the window draws it.
constexpr long kCardFrameYellow = 0xFFCC00;

// Waits (up to 20 s) until a window titled `title` shows the frame of
// `card` at its top left corner (at scale 1). Whether it did.
bool CardComesInWindow(const std::string& title, const OverlayCard& card) {
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return false;
  bool shown = false;
  const auto start = std::chrono::steady_clock::now();
  while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    for (const auto& [window, shown_title] : TitledWindows(x))
      if (shown_title == title &&
          WindowPixel(x, window, card.place.x, card.place.y) == kCardFrameYellow)
        shown = true;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(x);
  return shown;
}

struct Watch {
  std::string title;         // "" when no window came
  bool replay_card = false;  // whether it showed the replay's card
};

// Starts ormen --replay FILE in the current directory, waits until its window
// has a title, then for the replay's card, ends it with SIGTERM and tells what
// it saw. Its standard error is in err.txt.
Watch WatchOf(const std::string& file) {
  const std::string command = kQuietLeakChecker + std::string(ORMEN_PROGRAM) +
                              " --play-dir . --scale 1 --replay " + file +
                              " >out.txt 2>err.txt & echo $! >pid.txt";
  if (std::system(command.c_str()) != 0) return {};
  const pid_t pid = std::stoi(testing::ReadWholeFile("pid.txt"));
  Watch watch;
  const auto start = std::chrono::steady_clock::now();
  while (watch.title.empty() &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    for (const std::string& shown : WindowTitles())
      if (shown.rfind("Ormen", 0) == 0) watch.title = shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!watch.title.empty()) watch.replay_card = CardComesInWindow(watch.title, ReplayCard());
  kill(pid, SIGTERM);
  testing::WaitUntilEnded(pid);
  return watch;
}

// A replay is said to be one in the window's title and on a card over its
// first seconds; one that does not verify is watched all the same, and said
// not to on standard error and in the title; one of another version is said
// to be one.
// Sound asked for where no sound device opens: ALSA's only device a card no
// machine has, which its library finds fault with on the way as it does on
// a machine without a sound card. Standard error holds the game's one line
// of it, and whatever else the game tells there.
TEST(OrmenProgram, NoSoundDeviceIsTheGamesOneLine) {
  struct Case {
    const char* what;
    std::string arguments;
    std::string prefix;
    std::string after;  // the rest of standard error
  };
  testing::PlayDir dir;
  const std::string replay = KeepAShortGame();
  ASSERT_FALSE(replay.empty());
  fs::create_directory("empty");
  dir.Write("asound.conf", "pcm.!default { type hw card { @func card_inum card NoSuchCard } }\n");
  // The sound asked for stays in this test's own preferences.
  const std::string no_card =
      "XDG_CONFIG_HOME=" + dir.path().string() +
      " SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=" + (dir.path() / "asound.conf").string() + " ";
  const Case cases[] = {
      {"a kept game watched in the window", "--play-dir . --scale 1 --sound --replay " + replay,
       no_card, ""},
      {"a missing asset told after it", "--play-dir empty --sound", kNoDesktop + no_card,
       "ormen: palette.pal saknas\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = RunOrmen(c.arguments, c.prefix);
    const std::size_t first_end = outcome.err.find('\n');
    ASSERT_NE(first_end, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("ormen: no sound: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.substr(first_end + 1), c.after) << outcome.err;
  }
}

TEST(OrmenProgram, AWatchedReplayThatDoesNotVerifyIsSaidToBeSo) {
  testing::PlayDir dir;
  const std::string kept = testing::ReadWholeFile(KeepAShortGame());
  std::string edited = kept;
  edited.replace(edited.find("\nscore 0\n"), 9, "\nscore 5\n");
  edited.replace(edited.find("\nversion 2.01\n"), 14, "\nversion 1.99\n");
  // A version line with a title change and a clipboard write (OSC 0 and
  // OSC 52): told escaped, the window's title the game's own.
  std::string controls = kept;
  controls.replace(controls.find("\nversion 2.01\n"), 14,
                   "\nversion 2.01\x1b]0;pwned\x07\x1b]52;c;aGk=\x07\n");
  // Paused from frame 1 and cut a billion frames later: checked at once,
  // the window comes.
  std::string paused = kept.substr(0, kept.find("\nframes ") + 1);
  paused += "frames 1000000000\ncut yes\nfocus 1\nend\n";
  dir.Write("kept.txt", kept);
  dir.Write("edited.txt", edited);
  dir.Write("controls.txt", controls);
  dir.Write("paused.txt", paused);
  struct Case {
    const char* file;
    const char* title;
    const char* err;
  };
  for (const Case& c :
       {Case{"kept.txt", "Ormen - replay", ""},
        Case{"edited.txt", "Ormen - replay does not verify",
             "ormen: edited.txt: recorded by version 1.99, played by 2.01\n"
             "ormen: edited.txt: the replay does not verify: score 0, the replay says 5\n"},
        Case{"controls.txt", "Ormen - replay",
             "ormen: controls.txt: recorded by version 2.01\\x1B]0;pwned\\x07\\x1B]52;c;aGk=\\x07, "
             "played by 2.01\n"},
        Case{"paused.txt", "Ormen - replay", ""}}) {
    SCOPED_TRACE(c.file);
    const Watch watch = WatchOf(c.file);
    EXPECT_EQ(watch.title, c.title);
    EXPECT_TRUE(watch.replay_card);
    EXPECT_EQ(testing::ReadWholeFile("err.txt"), c.err);
  }
}

using testing::PushKeyDown;

// The short game's replay, as read back.
Replay ShortGameReplay() {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplayFile(KeepAShortGame(), replay, error)) << error;
  return replay;
}

// A frame of the short game's watch in its play: past the stage banner's
// 90 frames, before its first turn.
constexpr long kInPlayFrame = 100;

// Waits (up to 20 s) until the watched game has counted `frame` frames.
void WaitForFrame(const SdlDisplay& display, long frame) {
  const auto start = std::chrono::steady_clock::now();
  while (display.Frame() < frame &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Waits (up to 20 s) until the window has taken the keys pushed into SDL's
// queue: none is left there.
void WaitUntilKeysTaken() {
  const auto start = std::chrono::steady_clock::now();
  while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(OrmenProgram, AWatcherPausesWithEnterEndsWithEscAndNeverSteers) {
  testing::PlayDir dir;
  const Replay replay = ShortGameReplay();

  SdlDisplay display(WindowOptions{.fullscreen = false, .scale = 1});
  // The watcher, on a thread of its own: in play, an arrow key (which must
  // not steer), Enter six frames later, and once the window has taken it,
  // Esc after 30 frames' time in which the paused game counts no frame.
  std::atomic<long> frame_at_enter{-1};
  std::thread watcher([&] {
    WaitForFrame(display, kInPlayFrame);
    PushKeyDown(SDL_SCANCODE_DOWN);
    WaitForFrame(display, display.Frame() + 6);
    frame_at_enter = display.Frame();
    PushKeyDown(SDL_SCANCODE_RETURN);
    WaitUntilKeysTaken();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PushKeyDown(SDL_SCANCODE_ESCAPE);
  });
  PlaybackOutcome outcome;
  const ProgramResult result = PlayBackReplay(display, replay, PlaybackMode::Watch, outcome);
  watcher.join();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_FALSE(outcome.reached_end) << "Esc ended the playback before the game's end";
  // Paused for 30 frames' time: the game's frames stood still.
  EXPECT_LE(display.Frame() - frame_at_enter, 3);
  // The arrow key did not steer: the playfield is the replay's own at that
  // frame, as a check without a watcher plays it.
  HeadlessDisplay check({.frame_limit = display.Frame() - 1});
  PlaybackOutcome unwatched;
  PlayBackReplay(check, replay, PlaybackMode::Check, unwatched);
  EXPECT_TRUE(testing::PlayfieldPixels(check) == testing::PlayfieldPixels(display));
}

TEST(OrmenProgram, ClosingTheWindowEndsAPausedWatch) {
  testing::PlayDir dir;
  const Replay replay = ShortGameReplay();
  SdlDisplay display(WindowOptions{.fullscreen = false, .scale = 1});
  std::thread watcher([&display] {
    WaitForFrame(display, kInPlayFrame);
    PushKeyDown(SDL_SCANCODE_RETURN);
    WaitUntilKeysTaken();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  PlaybackOutcome outcome;
  const ProgramResult result = PlayBackReplay(display, replay, PlaybackMode::Watch, outcome);
  watcher.join();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_FALSE(outcome.reached_end) << "closed while paused, before the game's end";
}

// Starts ormen with `arguments` in the current directory, standard output
// and error into out.txt and err.txt (files, not a terminal), the variables
// `unset` taken from its environment. Its process id.
pid_t StartOrmen(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& unset = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& name : unset) unsetenv(name.c_str());
    // As kQuietLeakChecker: the sanitizer build's leak checker keeps its
    // list of ignored leaks off the standard error these tests read.
    const char* leak_options = std::getenv("LSAN_OPTIONS");
    const std::string quiet =
        std::string(leak_options != nullptr ? leak_options : "") + ":print_suppressions=0";
    setenv("LSAN_OPTIONS", quiet.c_str(), 1);
    if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(ORMEN_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(ORMEN_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status of `pid` once it ends within `seconds` (128 + a signal's
// number when one ended it); -1, and the process killed, when it does not.
int StatusWithin(pid_t pid, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Waits (up to 20 s) for a window titled `title` and sends it what a window
// manager's close button sends: WM_DELETE_WINDOW. False when none came.
bool CloseWindowTitledWhenItComes(const std::string& title) {
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return false;
  Window found = 0;
  const auto start = std::chrono::steady_clock::now();
  while (found == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    for (const auto& [window, shown] : TitledWindows(x))
      if (shown == title) found = window;
    if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (found != 0) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = found;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, found, False, NoEventMask, &close);
    XFlush(x);
  }
  XCloseDisplay(x);
  return found != 0;
}

// A game started from a desktop menu has no terminal to read standard error
// on: the message it ends with shows in a dialog as well, and the program
// waits for the dialog to close before it ends with the same status.
TEST(OrmenProgram, ADamagedFileAtStartIsShownInADialogWhenNoTerminalSeesIt) {
  testing::PlayDir dir;
  dir.Write("namn.dat", "\"Kalle\"\r\n");  // the recent names and the Difficulty missing
  const pid_t pid = StartOrmen({"--play-dir", ".", "--scale", "1"});
  ASSERT_TRUE(CloseWindowTitledWhenItComes("Ormen")) << "no dialog came";
  EXPECT_EQ(StatusWithin(pid, 20), 1);
  EXPECT_EQ(testing::ReadWholeFile("err.txt"), "ormen: Input past end of file (namn.dat)\n");
}

TEST(OrmenProgram, WithoutADisplayTheEndIsOneLineOfItsOwnAndStatusOne) {
  testing::PlayDir dir;
  const pid_t pid = StartOrmen({"--play-dir", ".", "--scale", "1"},
                               {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
  EXPECT_EQ(StatusWithin(pid, 20), 1);
  EXPECT_EQ(testing::ReadWholeFile("err.txt"), "ormen: no display to open the window on\n");
}

// A player's first run shows the hint of F1 in a corner of the title show,
// drawn by the window over the game's picture, and the preferences remember
// that it was shown.
TEST(OrmenProgram, AFirstRunShowsTheHintOfF1AndRemembersIt) {
  testing::PlayDir dir;
  const fs::path config = dir.path() / "config";
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string kept_config = old_config != nullptr ? old_config : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const pid_t pid = StartOrmen({"--play-dir", ".", "--scale", "1"});
  if (old_config != nullptr)
    setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(CardComesInWindow("Ormen", HelpHintCard())) << "in the lower right corner";
  kill(pid, SIGTERM);  // an orderly end
  EXPECT_EQ(StatusWithin(pid, 20), 0);
  const std::string preferences = testing::ReadWholeFile(config / "ormen/preferences");
  EXPECT_NE(preferences.find("\nf1_hint_shown yes\n"), std::string::npos) << preferences;
}

// The language the command line asks for is kept in the preferences for
// the next runs, which play in it; a run that asks for none keeps the one
// there, and a Swedish player's file names no language at all.
TEST(OrmenProgram, TheLanguageAskedForIsKeptForTheNextRuns) {
  testing::PlayDir dir;
  const fs::path config = dir.path() / "config";
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string kept_config = old_config != nullptr ? old_config : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // A run with `options` until its window shows, ended in order: the
  // preferences it left.
  const auto run = [&config](std::vector<std::string> options) {
    options.insert(options.end(), {"--play-dir", ".", "--scale", "1"});
    const pid_t pid = StartOrmen(options);
    const auto start = std::chrono::steady_clock::now();
    const auto window_shown = [] {
      for (const std::string& title : WindowTitles())
        if (title == "Ormen") return true;
      return false;
    };
    while (!window_shown() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(window_shown());
    kill(pid, SIGTERM);  // an orderly end
    EXPECT_EQ(StatusWithin(pid, 20), 0) << testing::ReadWholeFile("err.txt");
    return testing::ReadWholeFile(config / "ormen/preferences");
  };
  const std::string swedish = run({});
  EXPECT_EQ(swedish.find("language"), std::string::npos) << swedish;
  const std::string english = run({"--language", "en"});
  EXPECT_NE(english.find("\nlanguage en\n"), std::string::npos) << english;
  const std::string again = run({});
  EXPECT_NE(again.find("\nlanguage en\n"), std::string::npos) << again;
  const std::string back = run({"--language=sv"});
  EXPECT_NE(back.find("\nlanguage sv\n"), std::string::npos) << back;
  if (old_config != nullptr)
    setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace ormen
