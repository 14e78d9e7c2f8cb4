// The ormen program's window on the test's 1920x1080 X server (no window
// manager, so no decorations): the size it opens at, a --scale too large
// reduced and told, and the preferences file: written at the end with the
// size the player gave the window, read by the next run, told and written
// anew when damaged, and the command line's --scale winning over it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"

// Last: Xlib's macros (None, Bool, Status ...) would change the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ormen {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kQuietLeakChecker =
    "LSAN_OPTIONS=\"${LSAN_OPTIONS:-}:print_suppressions=0\" ";

// The game's window on the X server (a child of the root, titled "Ormen"), or 0.
Window GameWindow(::Display* x) {
  const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], name, 0, 64, False, utf8, &type, &format, &items, &left,
                           &data) == Success &&
        data != nullptr && std::string(reinterpret_cast<const char*>(data), items) == "Ormen") {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(x, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable)
        found = children[i];
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct Opened {
  int width = 0;  // the window's size as it opened; 0 when none came
  int height = 0;
  std::string err;
};

// Starts ormen with `arguments` and the configuration home `config`, in a
// play directory of the test's own; waits for its window, resizes it to
// `resize_to` when given (as a player does), ends it with SIGTERM and waits
// for its end.
Opened RunOrmen(const fs::path& config, const std::string& arguments, int resize_width = 0,
                int resize_height = 0) {
  const std::string command = kQuietLeakChecker + ("XDG_CONFIG_HOME=" + config.string()) +
                              " XDG_DATA_HOME=" + (fs::current_path() / "data").string() + " " +
                              ORMEN_PROGRAM + " " + arguments +
                              " >out.txt 2>err.txt & echo $! >pid.txt";
  Opened run;
  if (std::system(command.c_str()) != 0) return run;
  const pid_t pid = std::stoi(testing::ReadWholeFile("pid.txt"));
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return run;
  Window window = 0;
  const auto start = Clock::now();
  while ((window = GameWindow(x)) == 0 && Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its size settled
  XWindowAttributes attributes;
  if (window != 0 && XGetWindowAttributes(x, window, &attributes) != 0) {
    run.width = attributes.width;
    run.height = attributes.height;
  }
  if (window != 0 && resize_width > 0) {
    XResizeWindow(x, window, static_cast<unsigned>(resize_width),
                  static_cast<unsigned>(resize_height));
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  XCloseDisplay(x);
  kill(pid, SIGTERM);  // an orderly end
  testing::WaitUntilEnded(pid);
  run.err = testing::ReadWholeFile("err.txt");
  return run;
}

constexpr const char* kComment =
    "# Ormen's preferences, saved when the game ends (key value, one a line)\n";

TEST(OrmenWindowFit, OpensAtTheLargestFitAndTellsAScaleReduced) {
  testing::PlayDir dir(false);
  const fs::path config = dir.path() / "config";
  struct Case {
    const char* arguments;
    int width, height;
    const char* err;
  };
  for (const Case& c :
       {Case{"", 1440, 1080, ""}, Case{"--scale 1.5", 960, 720, ""},
        Case{"--scale 3", 1440, 1080,
             "ormen: --scale 3 does not fit the screen (1920x1080 usable): 2.25 instead\n"}}) {
    SCOPED_TRACE(c.arguments);
    const Opened run = RunOrmen(config, c.arguments);
    EXPECT_EQ(run.width, c.width);
    EXPECT_EQ(run.height, c.height);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(OrmenWindowFit, TheWindowsSizeAndFullscreenAreRememberedBetweenRuns) {
  testing::PlayDir dir(false);
  const fs::path config = dir.path() / "config";
  const fs::path file = config / "ormen/preferences";

  // A first run: the player makes the window 1000x600.
  Opened run = RunOrmen(config, "", 1000, 600);
  EXPECT_EQ(run.err, "");
  std::string text = testing::ReadWholeFile(file);
  EXPECT_EQ(text.rfind(kComment, 0), 0u) << text;
  EXPECT_NE(text.find("\nwidth 1000\nheight 600\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nfullscreen no\n"), std::string::npos) << text;

  // The next run opens at that size; the command line's --scale wins for
  // its run and leaves the remembered size as it was.
  run = RunOrmen(config, "");
  EXPECT_EQ(run.width, 1000);
  EXPECT_EQ(run.height, 600);
  run = RunOrmen(config, "--scale 1");
  EXPECT_EQ(run.width, 640);
  EXPECT_EQ(run.height, 480);
  EXPECT_EQ(testing::ReadWholeFile(file), text);

  // A size larger than the screen now is reduced to fit, its shape kept.
  dir.Write("config/ormen/preferences", "width 3000\nheight 1200\n");
  run = RunOrmen(config, "");
  EXPECT_EQ(run.width, 1920);
  EXPECT_EQ(run.height, 768);
  EXPECT_EQ(run.err, "");

  // Damaged: told, the game opens as without it, and the file is written anew.
  dir.Write("config/ormen/preferences", "# edited\nwidth 1000\nheight lots\n");
  run = RunOrmen(config, "");
  EXPECT_EQ(run.err, "ormen: ignoring a damaged preferences file " + file.string() +
                         ": line 3: height 'lots' is not a number from 1 to 16384\n");
  EXPECT_EQ(run.width, 1440);
  text = testing::ReadWholeFile(file);
  EXPECT_EQ(text.rfind(kComment, 0), 0u) << text;
  EXPECT_EQ(text.find("lots"), std::string::npos) << text;
  EXPECT_EQ(text.find("width"), std::string::npos) << "the size was not changed: " << text;
  run = RunOrmen(config, "");
  EXPECT_EQ(run.err, "") << "it reads again";
}

}  // namespace
}  // namespace ormen
