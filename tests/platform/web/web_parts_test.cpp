// The browser backend's pure parts, natively: the page's event lines, the
// sleep to a frame's boundary, and the gamepads read once a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/key_texts.h"
#include "platform/web/page_events.h"
#include "platform/web/web_gamepads.h"
#include "platform/web/web_pacing.h"
#include "platform/window/frame_clock.h"

namespace ormen {
namespace {

TEST(PageEvents, EachLineIsItsEvent) {
  const std::vector<PageEvent> events =
      ParsePageEvents("k\tArrowUp\tArrowUp\t\nk\tKeyA\tå\tanr\nt\tÅsa\ns\t1280\t960\nh\nv\nb\nq\n");
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].kind, PageEventKind::Key);
  EXPECT_EQ(events[0].code, "ArrowUp");
  EXPECT_FALSE(events[0].alt || events[0].ctrl || events[0].meta || events[0].repeat);
  EXPECT_EQ(events[1].key, "å");
  EXPECT_TRUE(events[1].alt);
  EXPECT_TRUE(events[1].num_lock);
  EXPECT_TRUE(events[1].repeat);
  EXPECT_FALSE(events[1].ctrl);
  EXPECT_EQ(events[2].kind, PageEventKind::Text);
  EXPECT_EQ(events[2].key, "Åsa");
  EXPECT_EQ(events[3].kind, PageEventKind::Size);
  EXPECT_EQ(events[3].width, 1280);
  EXPECT_EQ(events[3].height, 960);
  EXPECT_EQ(events[4].kind, PageEventKind::Hidden);
  EXPECT_EQ(events[5].kind, PageEventKind::Shown);
  EXPECT_EQ(events[6].kind, PageEventKind::Blurred);
  EXPECT_EQ(events[7].kind, PageEventKind::Close);
}

TEST(PageEvents, LinesOfNoKnownFormAreUnknownNeverAFault) {
  const char* lines[] = {
      "k\tArrowUp",     // too few fields
      "k\ta\tb\tc\td",  // too many
      "s\t0\t480",      // no size
      "s\t640\t99999",  // beyond any canvas
      "s\t8193\t480",   // beyond what the game keeps
      "s\t640x\t480",   // not a number
      "s\t-640\t480",   // negative
      "x",              // no such event
      "hh",             // nor this
      "h\tmore",        // an event of no fields with one
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::vector<PageEvent> events = ParsePageEvents(line);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PageEventKind::Unknown);
  }
  EXPECT_TRUE(ParsePageEvents("").empty());
  EXPECT_EQ(ParsePageEvents("\n\nq\n\n").size(), 1u);
}

TEST(WebPacing, SleepsTheDistanceOnceAndTakesANearWakeAsTheBoundary) {
  struct Case {
    std::int64_t now_ns;
    std::int64_t boundary_ns;
    int sleep_ms;
  };
  const Case cases[] = {
      {0, 16'666'667, 17},  // a frame ahead: rounded to the nearest
      {0, 16'400'000, 16},         {5'000'000, 16'666'667, 12},  // the game's work took 5 ms
      {16'000'000, 16'666'667, 0},  // within a millisecond: the boundary
      {15'666'667, 16'666'667, 1},  // exactly a millisecond ahead: sleep it
      {20'000'000, 16'666'667, 0},  // late: at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now_ns);
    EXPECT_EQ(WebSleepMilliseconds(c.now_ns, c.boundary_ns), c.sleep_ms);
  }
}

TEST(WebPacing, FramesStayExactWithTimersThatFireLate) {
  // Timers that fire up to 1.9 ms late, as a busy browser's do: the frames
  // keep their count, 60 a second over a minute, none shown in a burst.
  FrameClock clock;
  std::int64_t now = 1'000'000'000;
  std::vector<std::int64_t> frames;
  for (int i = 0; i < 3600; ++i) {
    const std::int64_t boundary = clock.NextBoundary(now, 60);
    for (int ms = WebSleepMilliseconds(now, boundary); ms != 0;
         ms = WebSleepMilliseconds(now, boundary))
      now += ms * 1'000'000LL + (i * 7919 % 20) * 95'000;
    frames.push_back(now);
  }
  const double seconds = static_cast<double>(frames.back() - frames.front()) / 1e9;
  EXPECT_NEAR(seconds, 3599.0 / 60.0, 0.01);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const double period_ms = static_cast<double>(frames[i] - frames[i - 1]) / 1e6;
    ASSERT_GT(period_ms, 16.667 - 3.0) << "frame " << i;
    ASSERT_LT(period_ms, 16.667 + 3.0) << "frame " << i;
  }
}

TEST(WebGamepads, ButtonsAndDirectionsGiveTheWindowsKeys) {
  WebGamepads pads;
  std::uint64_t now = 1000;
  auto read = [&](std::uint32_t buttons, int x = 0, int y = 0) {
    now += 16;
    return pads.Read({.connected = true, .buttons = buttons, .x = x, .y = y}, now);
  };
  std::vector<WebPadKey> keys = read(kWebPadA);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, kEnterKey);
  EXPECT_TRUE(read(kWebPadA).empty()) << "a held button gives its key once";
  keys = read(kWebPadB | kWebPadX);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, kEscKey);
  EXPECT_EQ(keys[1].key, Text(1, '\t'));
  keys = read(kWebPadStart);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, kEnterKey);
  keys = read(kWebPadUp);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, ExtendedKey(kScanUp));
  EXPECT_FALSE(keys[0].repeat);
  // Held: repeats after the delay, as a held arrow key.
  int repeats = 0;
  for (int i = 0; i < 60; ++i)
    for (const WebPadKey& key : read(kWebPadUp)) repeats += key.repeat ? 1 : 0;
  EXPECT_GT(repeats, 5);
  EXPECT_TRUE(read(0).empty());
  // The stick past its dead zone: one push, down.
  keys = read(0, 0, 30000);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, ExtendedKey(kScanDown));
  EXPECT_TRUE(read(0, 0, 0).empty());
  EXPECT_TRUE(read(0, 10000, 0).empty()) << "inside the dead zone";
}

TEST(WebGamepads, AnUnpluggedPadLetsGoOfWhatItHeld) {
  WebGamepads pads;
  EXPECT_EQ(pads.Read({.connected = true, .buttons = kWebPadLeft}, 100).size(), 1u);
  EXPECT_TRUE(pads.Read({.connected = false, .buttons = kWebPadLeft}, 116).empty());
  // Plugged in again with the direction held: a new push.
  const std::vector<WebPadKey> keys = pads.Read({.connected = true, .buttons = kWebPadLeft}, 132);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, ExtendedKey(kScanLeft));
  EXPECT_FALSE(keys[0].repeat);
}

}  // namespace
}  // namespace ormen
