// The SDL backend in a real window on a virtual X server: the window's size
// and contents, the frame pace, the keys made from SDL's events, the CPU time
// of an idle screen and the ways the program ends from the window.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/keys.h"
#include "platform/machine/program_end.h"
#include "platform/sdl/sdl_display.h"
#include "tests/sdl/sdl_events.h"

namespace ormen {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double ProcessCpuSeconds() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
}

using testing::PushKeyDown;
using testing::PushQuit;
using testing::PushTextInput;
using testing::PushWindowClose;

// The keys waiting after one frame.
std::vector<std::string> KeysAfterAFrame(SdlDisplay& display) {
  display.WaitVerticalRetrace();
  std::vector<std::string> keys;
  while (display.KeyWaiting()) keys.push_back(display.PollKey());
  return keys;
}

// The frames right after the window opens draw it for the first time and
// may run late (the clock then catches up); measurements start after them.
void WarmUp(SdlDisplay& display) {
  for (int i = 0; i < 10; ++i) display.WaitVerticalRetrace();
}

// A screen that does not change may take this share of one core.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kIdleCpuShare = 0.06;  // every memory access checked
#else
constexpr double kIdleCpuShare = 0.02;
#endif

// The colour the window's surface holds at a window pixel: what was pushed.
Uint32 WindowRgb(SDL_Window* window, int x, int y) {
  return testing::SurfaceRgb(SDL_GetWindowSurface(window), x, y);
}

TEST(SdlWindow, OpensAtTheFirstGraphicsModeAtTheLargestFit) {
  SdlDisplay display;
  display.WaitVerticalRetrace();
  EXPECT_EQ(display.Window(), nullptr) << "the text screen is the terminal";
  display.SetVideoMode(VideoMode::Mode640x480x16);
  SDL_Window* window = display.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Ormen");
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  // The virtual screen is 1920x1080, without a window manager and so without
  // decorations: 2.25x, the screen's whole height.
  EXPECT_EQ(width, 1440);
  EXPECT_EQ(height, 1080);
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
  display.SetVideoMode(VideoMode::Mode320x200x256);
  EXPECT_EQ(display.Window(), window) << "a mode switch keeps the window";
}

TEST(SdlWindow, OpensAtTheScaleOrSizeAskedFor) {
  struct Case {
    WindowOptions options;
    int width, height;
  };
  for (const Case& c : {Case{{.scale = 1}, 640, 480}, Case{{.scale = 1.5}, 960, 720},
                        Case{{.scale = 2.25}, 1440, 1080}, Case{{.scale = 3}, 1440, 1080},
                        Case{{.width = 1000, .height = 500}, 1000, 500}}) {
    SdlDisplay display(c.options);
    display.SetVideoMode(VideoMode::Mode640x480x16);
    ASSERT_NE(display.Window(), nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(display.Window(), &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(SDL_GetWindowFlags(display.Window()) & SDL_WINDOW_FULLSCREEN, 0u);
  }
}

TEST(SdlWindow, OpensInFullscreenWhenAskedAndAltEnterLeavesIt) {
  SdlDisplay display(WindowOptions{.fullscreen = true, .scale = 0});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  SDL_Window* window = display.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  display.WaitVerticalRetrace();
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_TRUE(KeysAfterAFrame(display).empty());
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST(SdlWindow, ShowsTheFrameThroughTheColourRegistersIn43) {
  SdlDisplay display(WindowOptions{.scale = 2});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  SDL_Window* window = display.Window();
  ASSERT_NE(window, nullptr);
  display.FillBox(0, 0, 639, 479, 4);
  display.SetPixel(639, 479, 15);
  display.WaitVerticalRetrace();
  EXPECT_EQ(WindowRgb(window, 640, 480), 0xAA0000u);
  EXPECT_EQ(WindowRgb(window, 1277, 957), 0xAA0000u);
  EXPECT_EQ(WindowRgb(window, 1278, 958), 0xFFFFFFu) << "pixel (639, 479) at 2x";

  // A register change alone shows on the next frame.
  WarmUp(display);
  display.WriteColourRegister(4, 0, 63, 0);
  display.WaitVerticalRetrace();
  EXPECT_EQ(WindowRgb(window, 640, 480), 0x00FF00u);

  // Wider than 4:3: black bars left and right, the picture 1280 wide in the middle.
  SDL_SetWindowSize(window, 1600, 960);
  for (int i = 0; i < 3; ++i) display.WaitVerticalRetrace();
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  ASSERT_EQ(width, 1600);
  EXPECT_EQ(WindowRgb(window, 100, 480), 0x000000u);
  EXPECT_EQ(WindowRgb(window, 1500, 480), 0x000000u);
  EXPECT_EQ(WindowRgb(window, 330, 480), 0x00FF00u);
  EXPECT_EQ(WindowRgb(window, 1270, 480), 0x00FF00u);

  // 320x200 fills the same 4:3 area, each pixel 4 wide and 4.8 high.
  display.SetVideoMode(VideoMode::Mode320x200x256);
  display.SetPixel(0, 0, 40);  // register 40 of the default palette: pure red
  display.SetPixel(319, 199, 15);
  display.WaitVerticalRetrace();
  EXPECT_EQ(WindowRgb(window, 161, 1), 0xFF0000u);
  EXPECT_EQ(WindowRgb(window, 165, 5), 0x000000u) << "pixel (1, 1)";
  EXPECT_EQ(WindowRgb(window, 1438, 958), 0xFFFFFFu);
  EXPECT_EQ(WindowRgb(window, 158, 1), 0x000000u) << "the bar left of the picture";
}

TEST(SdlWindow, AltEnterTogglesFullscreenAndQueuesNoKey) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  SDL_Window* window = display.Window();
  ASSERT_NE(window, nullptr);
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_TRUE(KeysAfterAFrame(display).empty());
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_RALT);
  EXPECT_TRUE(KeysAfterAFrame(display).empty());
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

void PushWindowEvent(SDL_Window* window, Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&event);
}

TEST(SdlWindow, LosingTheFocusOrBeingMinimisedReachesTheGame) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  SDL_Window* window = display.Window();
  ASSERT_NE(window, nullptr);
  display.WaitVerticalRetrace();
  EXPECT_FALSE(display.TakeFocusLoss());
  for (const Uint8 what : {Uint8{SDL_WINDOWEVENT_FOCUS_LOST}, Uint8{SDL_WINDOWEVENT_MINIMIZED}}) {
    PushWindowEvent(window, what);
    EXPECT_TRUE(KeysAfterAFrame(display).empty()) << "no key";
    EXPECT_TRUE(display.TakeFocusLoss());
    EXPECT_FALSE(display.TakeFocusLoss()) << "told once";
  }
  PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  display.WaitVerticalRetrace();
  EXPECT_FALSE(display.TakeFocusLoss());
}

TEST(SdlClock, TimeOfDayIsTheLocalTimeToTheHundredth) {
  const char* old_zone = std::getenv("TZ");
  const std::string saved = old_zone != nullptr ? old_zone : "";
  setenv("TZ", "UTC-3", 1);  // three hours east of UTC, no summer time
  tzset();
  SdlDisplay display;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double expected =
      std::fmod(static_cast<double>(now.tv_sec % 86400) + now.tv_nsec / 1e9 + 3 * 3600, 86400.0);
  const double shown = display.TimeOfDay();
  if (old_zone != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  double difference = std::fabs(shown - expected);
  difference = std::min(difference, 86400.0 - difference);  // across midnight
  EXPECT_LT(difference, 0.03) << "shown " << shown << ", expected " << expected;
}

struct PaceCase {
  const char* name;
  VideoMode mode;
  int frames;  // one second's worth
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class SdlFramePace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(SdlFramePace, OneSecondOfFramesTakesOneSecond) {
  SdlDisplay display;
  if (GetParam().mode != VideoMode::TextScreen) display.SetVideoMode(GetParam().mode);
  display.FillBox(10, 10, 100, 100, 3);
  WarmUp(display);
  const auto start = Clock::now();
  for (int i = 0; i < GetParam().frames; ++i) {
    display.SetPixel(static_cast<std::int16_t>(i), 5, 14);  // a changed frame each time
    display.WaitVerticalRetrace();
  }
  // A frame never comes early. A loaded machine may make some late: how
  // late they come is bench/window_rate's figure, not a test's.
  EXPECT_GT(SecondsSince(start), 0.97);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SdlFramePace,
    ::testing::Values(PaceCase{"TextScreen", VideoMode::TextScreen, 60},
                      PaceCase{"Mode640x480x16", VideoMode::Mode640x480x16, 60},
                      PaceCase{"Mode320x200x256", VideoMode::Mode320x200x256, 70}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

TEST(SdlFrameClock, AfterAStallTheClockStartsAgainInsteadOfRacing) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.WaitVerticalRetrace();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // 24 frames missed
  display.WaitVerticalRetrace();
  const auto start = Clock::now();
  for (int i = 0; i < 12; ++i) display.WaitVerticalRetrace();
  // 12 frames take 0.2 s; racing through the missed ones would take next to nothing.
  EXPECT_GT(SecondsSince(start), 0.1);
}

TEST(SdlIdle, AScreenRedrawnUnchangedCostsLittleCpu) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.FillBox(0, 0, 639, 479, 1);
  display.SetColour(5);
  display.SetTextCursor(14, 24);
  display.PrintText("Spela");
  // What a menu does each frame: poll, wait, print the cursor again.
  auto menu_frame = [&] {
    EXPECT_TRUE(display.PollKey().empty());
    display.WaitVerticalRetrace();
    display.SetTextCursor(14, 21);
    display.PrintText("<", false);
    display.SetTextCursor(14, 31);
    display.PrintText(">");
  };
  menu_frame();
  WarmUp(display);
  const double cpu_start = ProcessCpuSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < 60; ++i) menu_frame();
  const double cpu = ProcessCpuSeconds() - cpu_start;
  const double elapsed = SecondsSince(start);
  std::printf("idle: %.4f s of CPU in %.3f s (%.2f%% of one core)\n", cpu, elapsed,
              100.0 * cpu / elapsed);
  EXPECT_LT(cpu, kIdleCpuShare * elapsed);
}

// --- Keys

struct KeyCase {
  const char* name;
  std::function<void()> push;
  std::vector<std::string> keys;
};

TEST(SdlKeys, EventsBecomeTheGamesKeys) {
  const std::vector<KeyCase> cases = {
      {"text å", [] { PushTextInput("\xc3\xa5"); }, {"\x86"}},
      {"text aÖ", [] { PushTextInput("a\xc3\x96"); }, {"a", "\x99"}},
      {"text € dropped", [] { PushTextInput("\xe2\x82\xac"); }, {}},
      {"text blank", [] { PushTextInput(" "); }, {" "}},
      {"up", [] { PushKeyDown(SDL_SCANCODE_UP); }, {ExtendedKey('H')}},
      {"left", [] { PushKeyDown(SDL_SCANCODE_LEFT); }, {ExtendedKey('K')}},
      {"right", [] { PushKeyDown(SDL_SCANCODE_RIGHT); }, {ExtendedKey('M')}},
      {"down", [] { PushKeyDown(SDL_SCANCODE_DOWN); }, {ExtendedKey('P')}},
      {"held up repeats",
       [] {
         PushKeyDown(SDL_SCANCODE_UP);
         PushKeyDown(SDL_SCANCODE_UP, KMOD_NONE, 1);
         PushKeyDown(SDL_SCANCODE_UP, KMOD_NONE, 1);
       },
       {ExtendedKey('H'), ExtendedKey('H'), ExtendedKey('H')}},
      {"keypad 8, Num Lock off", [] { PushKeyDown(SDL_SCANCODE_KP_8); }, {ExtendedKey('H')}},
      {"keypad 4, Num Lock off", [] { PushKeyDown(SDL_SCANCODE_KP_4); }, {ExtendedKey('K')}},
      {"keypad 6, Num Lock off", [] { PushKeyDown(SDL_SCANCODE_KP_6); }, {ExtendedKey('M')}},
      {"keypad 2, Num Lock off", [] { PushKeyDown(SDL_SCANCODE_KP_2); }, {ExtendedKey('P')}},
      {"keypad 7 9 1 3 0 ., Num Lock off",
       [] {
         for (SDL_Scancode s : {SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_1,
                                SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD})
           PushKeyDown(s);
       },
       {}},
      {"keypad 8, Num Lock on: the digit comes as text",
       [] {
         PushKeyDown(SDL_SCANCODE_KP_8, KMOD_NUM);
         PushTextInput("8");
       },
       {"8"}},
      {"enter", [] { PushKeyDown(SDL_SCANCODE_RETURN); }, {"\r"}},
      {"keypad enter", [] { PushKeyDown(SDL_SCANCODE_KP_ENTER); }, {"\r"}},
      {"esc", [] { PushKeyDown(SDL_SCANCODE_ESCAPE); }, {"\x1b"}},
      {"backspace", [] { PushKeyDown(SDL_SCANCODE_BACKSPACE); }, {"\b"}},
      {"tab", [] { PushKeyDown(SDL_SCANCODE_TAB); }, {"\t"}},
      // F1 is the window's (its help card: tests/sdl/sdl_overlay_test.cpp); F3 is the game's.
      {"f3", [] { PushKeyDown(SDL_SCANCODE_F3); }, {ExtendedKey(61)}},
      {"f10", [] { PushKeyDown(SDL_SCANCODE_F10); }, {ExtendedKey(68)}},
      {"f4", [] { PushKeyDown(SDL_SCANCODE_F4); }, {ExtendedKey(62)}},
      {"alt+f4", [] { PushKeyDown(SDL_SCANCODE_F4, KMOD_LALT); }, {ExtendedKey(107)}},
      {"letter key press: the letter comes as text",
       [] {
         PushKeyDown(SDL_SCANCODE_S);
         PushTextInput("s");
       },
       {"s"}},
      {"shift alone", [] { PushKeyDown(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT); }, {}},
  };
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  ASSERT_NE(display.Window(), nullptr);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.push();
    EXPECT_EQ(KeysAfterAFrame(display), c.keys);
  }
}

TEST(SdlKeys, TheQueueKeepsSixteenKeys) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 20; ++i) PushKeyDown(SDL_SCANCODE_DOWN);
  EXPECT_EQ(KeysAfterAFrame(display).size(), 16u);
}

TEST(SdlKeys, AltF4TakenByTheWindowManagerIsTheKeyAndClosesNothing) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  bool ended = false;
  display.SetOrderlyEndAction([&] { ended = true; });
  // The window manager turns Alt+F4 into a close request; Alt is still held.
  SDL_SetModState(KMOD_LALT);
  PushWindowClose(display.Window());
  const ProgramResult result = RunToEnd(display, [&] {
    EXPECT_EQ(KeysAfterAFrame(display), std::vector<std::string>{ExtendedKey(107)});
    // The key itself and the window manager's close request: one key.
    PushKeyDown(SDL_SCANCODE_F4, KMOD_LALT);
    PushWindowClose(display.Window());
    EXPECT_EQ(KeysAfterAFrame(display), std::vector<std::string>{ExtendedKey(107)});
  });
  SDL_SetModState(KMOD_NONE);
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.frames, 2);
}

// --- Ending

struct EndCase {
  const char* name;
  bool window;
  std::function<void(SdlDisplay&)> trigger;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SdlOrderlyEnd : public ::testing::TestWithParam<EndCase> {};

// Runs in a process of its own, where SDL has not been started yet, so that
// the display's constructor is what makes the signals end the program. Tells
// what happened on standard error and exits with the run's status.
[[noreturn]] void EndTheProgramBy(const EndCase& end_case) {
  // A shell starts background jobs with SIGINT ignored, and SDL leaves an
  // ignored signal alone; here the signals come as a terminal sends them.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  SdlDisplay display;
  if (end_case.window) display.SetVideoMode(VideoMode::Mode640x480x16);
  int actions = 0;
  long trigger_frame = -1;
  const ProgramResult result = RunToEnd(display, [&] {
    display.SetOrderlyEndAction([&] {
      ++actions;
      display.WaitVerticalRetrace();  // the action may take frames of its own
    });
    display.WaitVerticalRetrace();
    trigger_frame = display.Frame();
    end_case.trigger(display);
    for (int i = 0; i < 30; ++i) display.WaitVerticalRetrace();
    std::fprintf(stderr, "the program went on\n");
    std::exit(3);
  });
  std::fprintf(stderr, "ended: %d action, status %d, message \"%s\", stopped %d, %ld frames on\n",
               actions, result.exit_status, result.message.c_str(), result.stopped ? 1 : 0,
               result.frames - trigger_frame);
  std::exit(result.exit_status);
}

TEST_P(SdlOrderlyEnd, RunsTheEndActionAndEndsWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheProgramBy(GetParam()), ::testing::ExitedWithCode(0),
              "ended: 1 action, status 0, message \"\", stopped 0, [12] frames on");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SdlOrderlyEnd,
    ::testing::Values(
        EndCase{"QuitEvent", true, [](SdlDisplay&) { PushQuit(); }},
        EndCase{"CloseButton", true, [](SdlDisplay& d) { PushWindowClose(d.Window()); }},
        EndCase{"SigTerm", true, [](SdlDisplay&) { std::raise(SIGTERM); }},
        EndCase{"SigHup", true, [](SdlDisplay&) { std::raise(SIGHUP); }},
        EndCase{"SigHupOnTheTextScreen", false, [](SdlDisplay&) { std::raise(SIGHUP); }},
        EndCase{"SigIntOnTheTextScreen", false, [](SdlDisplay&) { std::raise(SIGINT); }},
        EndCase{"SigTermOnTheTextScreen", false, [](SdlDisplay&) { std::raise(SIGTERM); }}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// A save that fails in an orderly end (a full disk at logout) tells its
// message and ends at once with status 1: nobody answers the window then.
[[noreturn]] void FailTheEndBy(const EndCase& end_case) {
  std::signal(SIGTERM, SIG_DFL);
  alarm(10);  // a wait for a key would end here, by SIGALRM
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  const ProgramResult result = RunToEnd(display, [&] {
    display.SetOrderlyEndAction([&] { display.FatalStop("Disk full", "namn.dat"); });
    display.WaitVerticalRetrace();
    end_case.trigger(display);
    for (int i = 0; i < 30; ++i) display.WaitVerticalRetrace();
    std::exit(3);
  });
  std::fprintf(stderr, "ended: status %d, message \"%s\"\n", result.exit_status,
               result.message.c_str());
  std::exit(result.exit_status);
}

class SdlFailedEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SdlFailedEnd, TellsTheMessageAndEndsAtOnceWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FailTheEndBy(GetParam()), ::testing::ExitedWithCode(1),
              "ormen: Disk full \\(namn.dat\\)\n(.|\n)*ended: status 1, message \"Disk full\"");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SdlFailedEnd,
    ::testing::Values(EndCase{"CloseButton", true,
                              [](SdlDisplay& d) { PushWindowClose(d.Window()); }},
                      EndCase{"SigTerm", true, [](SdlDisplay&) { std::raise(SIGTERM); }}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

struct FatalCase {
  const char* name;
  std::function<void(SdlDisplay&)> answer;
};
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class SdlFatalStop : public ::testing::TestWithParam<FatalCase> {};

TEST_P(SdlFatalStop, ShowsTheMessageUntilAKeyOrTheCloseButton) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  PushKeyDown(SDL_SCANCODE_A);  // typed before the stop: does not end the wait
  const auto start = Clock::now();
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetParam().answer(display);
  });
  const ProgramResult result = RunToEnd(display, [&] { display.SetColour(16); });
  answer.join();
  EXPECT_GT(SecondsSince(start), 0.28);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.message, "Illegal function call");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SdlFatalStop,
    ::testing::Values(FatalCase{"Key", [](SdlDisplay&) { PushKeyDown(SDL_SCANCODE_SPACE); }},
                      FatalCase{"CloseButton", [](SdlDisplay& d) { PushWindowClose(d.Window()); }}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ormen
