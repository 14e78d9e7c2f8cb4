// A watched replay paused by Enter: the game's frame stands still, the
// frame buffer untouched (the window shows "Paus" over it, never in it),
// and Enter or Space goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"
#include "platform/machine/key_texts.h"
#include "replay/replay_routes.h"

namespace ormen {
namespace {

// A headless display whose held frames (a paused playback's) each see what
// the window would show, and type a key at a held frame of their count.
class HeldDisplay : public HeadlessDisplay {
 public:
  HeldDisplay() : HeadlessDisplay({.frame_limit = 1000}) {}
  std::vector<std::pair<int, std::string>> keys_when_held;  // at the held frame N, the key
  int held = 0;
  bool pause_shown_throughout = true;
  std::vector<std::uint8_t> frame_at_pause;
  bool frame_buffer_unchanged = true;
  bool holding = false;
  bool own_wait_done = false;

 protected:
  void NextFrame() override {
    HeadlessDisplay::NextFrame();
    if (!holding) return;
    // The first wait is the frame's own, before its end pauses.
    if (!own_wait_done) {
      own_wait_done = true;
      return;
    }
    ++held;
    pause_shown_throughout &= PauseShown();
    const auto now = FrameBuffer();
    frame_buffer_unchanged &= std::vector<std::uint8_t>(now.begin(), now.end()) == frame_at_pause;
    for (const auto& [at, key] : keys_when_held)
      if (at == held) PushKey(key);
  }
};

TEST(ReplayPause, TheFrameStandsStillWithPausShownUntilEnterOrSpace) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> keys;  // typed at held frames
    int held;                                       // the frames held
  };
  for (const Case& c : {Case{"Enter", {{5, kEnterKey}}, 5}, Case{"Space", {{5, " "}}, 5},
                        Case{"a letter, then Space", {{3, "a"}, {8, " "}}, 8},
                        Case{"an arrow, then Enter", {{2, kUpKey}, {6, kEnterKey}}, 6}}) {
    SCOPED_TRACE(c.name);
    HeldDisplay display;
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.FillBox(10, 10, 100, 50, 4);
    const std::vector<ReplayEvent> events;
    ReplayFeed feed(display, events, true);
    feed.Start();
    display.WaitVerticalRetrace();
    const long before = display.Frame();
    const auto frame = display.FrameBuffer();
    display.frame_at_pause.assign(frame.begin(), frame.end());
    display.keys_when_held = c.keys;
    display.holding = true;
    display.QueueKey(kEnterKey);  // the watcher's Enter: the next frame's end pauses
    display.WaitVerticalRetrace();
    display.holding = false;
    EXPECT_EQ(display.held, c.held);
    EXPECT_EQ(display.Frame(), before + 1) << "the held frames are not counted";
    EXPECT_TRUE(display.pause_shown_throughout);
    EXPECT_TRUE(display.frame_buffer_unchanged);
    EXPECT_FALSE(display.PauseShown()) << "gone once it goes on";
    EXPECT_FALSE(display.KeyWaiting()) << "the player's keys never reach the game";
  }
}

TEST(ReplayPause, SpaceDoesNotPause) {
  HeldDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  const std::vector<ReplayEvent> events;
  ReplayFeed feed(display, events, true);
  feed.Start();
  display.holding = true;
  display.frame_at_pause.assign(display.FrameBuffer().begin(), display.FrameBuffer().end());
  display.QueueKey(" ");
  const long before = display.Frame();
  display.WaitVerticalRetrace();
  EXPECT_EQ(display.Frame(), before + 1);
  EXPECT_EQ(display.held, 0) << "only the frame's own wait";
  EXPECT_FALSE(display.PauseShown());
}

}  // namespace
}  // namespace ormen
