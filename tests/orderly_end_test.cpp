// The orderly end of the whole program, as the window's close button (or
// SIGTERM) asks for it: the run ends at the end of that frame with status 0,
// and the settings file holds the five recent names and the Difficulty as
// the settings save writes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/program.h"
#include "platform/headless_display.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::PlayDir;

bool InMainMenu(const HeadlessDisplay& display) {
  return display.CurrentMode() == VideoMode::Mode640x480x16 &&
         display.ScreenText(14, 24, 5) == "Spela";
}

// Well into the title sequence: its pictures are up and its colours cycle.
bool InTitleSequence(const HeadlessDisplay& display) {
  return display.CurrentMode() == VideoMode::Mode320x200x256 && display.Frame() >= 120;
}

// The settings file of five empty names and Difficulty `difficulty`.
std::string BlankSettings(const std::string& difficulty) {
  std::string bytes;
  for (int i = 0; i < 5; ++i) bytes += "\"\"\r\n";
  return bytes + difficulty + "\r\n";
}

struct CloseCase {
  const char* what;
  const char* settings_before;  // nullptr: no settings file
  std::function<bool(const HeadlessDisplay&)> close_when;
  std::string settings_after;
};

TEST(OrderlyEnd, ClosingEndsTheRunAndSavesTheSettings) {
  const CloseCase cases[] = {
      {"no settings file, closed in the main menu", nullptr, InMainMenu, BlankSettings("2")},
      {"names and Extrem, written loosely",
       "Kalle\r\n \"Lisa Berg\" \r\n\"G\x94ran\"\r\n\"\"\r\nBo\r\n 5\r\n", InMainMenu,
       "\"Kalle\"\r\n\"Lisa Berg\"\r\n\"G\x94ran\"\r\n\"\"\r\n\"Bo\"\r\n5\r\n"},
      {"Difficulty 4 is kept", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\nAnna\r\n4\r\n", InMainMenu,
       "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Anna\"\r\n4\r\n"},
      {"Difficulty 7 becomes 2", "a\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n7\r\n", InMainMenu,
       "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n2\r\n"},
      {"closed during the title sequence", "\"\"\r\n\"\"\r\n\"\"\r\nKalle\r\n\"\"\r\n3\r\n",
       InTitleSequence, "\"\"\r\n\"\"\r\n\"\"\r\n\"Kalle\"\r\n\"\"\r\n3\r\n"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDir dir;
    if (c.settings_before != nullptr) dir.Write("namn.dat", c.settings_before);
    HeadlessOptions options;
    options.frame_limit = 20000;  // a run that does not end stops here
    HeadlessDisplay display(options);
    long close_frame = -1;
    display.OnFrame([&](HeadlessDisplay& d) {
      if (close_frame < 0 && c.close_when(d)) {
        close_frame = d.Frame();
        d.RequestClose();
      }
    });

    const ProgramResult result = RunProgram(display);

    ASSERT_GT(close_frame, 0) << "the screen to close on never came";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.frames, close_frame) << "the run ends at the end of the frame";
    EXPECT_EQ(dir.Read("namn.dat"), c.settings_after);
  }
}

}  // namespace
}  // namespace ormen
