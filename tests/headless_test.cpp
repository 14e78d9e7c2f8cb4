// The headless backend and the ends of a run: keys queued by text and by
// frame, frame hooks, stops from outside, fatal stops, orderly ends and the
// sameness of two runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "platform/program_end.h"

namespace ormen {
namespace {

// The colour of pixel (x, y), with the coordinates as plain ints.
int At(const Display& display, int x, int y) {
  return display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// A run whose standard error is kept apart for the test to read.
struct QuietRun {
  ProgramResult result;
  std::string told;
};

// Runs the body to its end and gathers both what RunToEnd reports and what went to standard error.
// The capture calls must stay paired, as googletest allows one capture of a stream at a time.
QuietRun RunQuietly(Display& display, const std::function<void()>& body) {
  ::testing::internal::CaptureStderr();
  QuietRun run{RunToEnd(display, body), {}};
  run.told = ::testing::internal::GetCapturedStderr();
  return run;
}

TEST(QueueKey, Utf8LettersBecomeCodePage437AndOtherBytesStay) {
  // Strings with a length of their own, not plain pointers: the two-byte keys begin with a zero
  // byte, where a C string would already end.
  struct Case {
    std::string queued;
    std::string polled;
  };
  const Case cases[] = {
      {"å", "\x86"},
      {"ä", "\x84"},
      {"ö", "\x94"},
      {"Å", "\x8F"},
      {"Ä", "\x8E"},
      {"Ö", "\x99"},
      {"a", "a"},
      {"\x86", "\x86"},
      {"\x94", "\x94"},
      {std::string("\0H", 2), std::string("\0H", 2)},
      {std::string("\0k", 2), std::string("\0k", 2)},
      {"\r", "\r"},
      {"\x1b", "\x1b"},
  };
  for (const Case& c : cases) {
    // A new display for each case, so that a key left over from one cannot answer the poll of the
    // next.
    HeadlessDisplay display;
    display.QueueKey(c.queued);
    EXPECT_EQ(display.PollKey(), c.polled) << c.queued;
  }
}

TEST(QueueKeyAt, TheKeyArrivesWhenTheFrameIsReached) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  // Queued out of order on purpose: "a" must overtake "b" because its frame comes first, while "b"
  // and "c" share frame 3 and keep the order they were queued in.
  display.QueueKeyAt(3, "b");
  display.QueueKeyAt(2, "a");
  display.QueueKeyAt(3, "c");
  std::vector<std::string> seen;
  for (int frame = 1; frame <= 4; ++frame) {
    display.WaitVerticalRetrace();
    EXPECT_EQ(display.Frame(), frame);
    // An empty text means that no key is waiting, so this empties the queue and notes each key
    // with its frame, as in "2a".
    for (Text key = display.PollKey(); !key.empty(); key = display.PollKey())
      seen.push_back(std::to_string(frame) + key);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2a", "3b", "3c"}));

  // A frame already passed queues at once.
  display.QueueKeyAt(1, "z");
  EXPECT_EQ(display.PollKey(), "z");
}

TEST(OnFrame, HooksRunAtTheEndOfEveryFrameBeforeTheGameGoesOn) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  std::vector<long> frames;
  display.OnFrame([&](HeadlessDisplay& d) {
    frames.push_back(d.Frame());
    // Queued from inside the hook during frame 2, so the poll after the first wait finds nothing
    // and the one after the second finds "x".
    if (d.Frame() == 2) d.QueueKey("x");
  });
  int calls = 0;
  // A second hook joins the first and does not replace it: both have to run in all three frames.
  display.OnFrame([&](HeadlessDisplay&) { ++calls; });
  display.WaitVerticalRetrace();
  EXPECT_EQ(display.PollKey(), "");
  display.WaitVerticalRetrace();
  EXPECT_EQ(display.PollKey(), "x");  // the very next poll sees it
  display.WaitVerticalRetrace();
  EXPECT_EQ(frames, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(calls, 3);
}

TEST(StoppedRuns, FrameLimitAndStopEndTheRun) {
  HeadlessDisplay limited(HeadlessOptions{.frame_limit = 10});
  const QuietRun by_limit = RunQuietly(limited, [&] {
    limited.SetVideoMode(VideoMode::Mode640x480x16);
    // The loop has no way out of its own, so the display must break out of the body from inside
    // the wait. The run counts exactly 10 frames.
    for (;;) limited.WaitVerticalRetrace();
  });
  EXPECT_TRUE(by_limit.result.stopped);
  EXPECT_EQ(by_limit.result.frames, 10);
  EXPECT_EQ(by_limit.result.exit_status, 0);
  EXPECT_EQ(by_limit.result.message, "");

  // A polling loop is stopped the same way.
  HeadlessDisplay polled(HeadlessOptions{.frame_limit = 5});
  const QuietRun by_poll = RunQuietly(polled, [&] {
    // Nothing here waits for the retrace, so polling an empty queue must itself move the frames
    // on, or the limit of 5 would not be reached.
    while (polled.PollKey().empty()) {
    }
  });
  EXPECT_TRUE(by_poll.result.stopped);
  EXPECT_EQ(by_poll.result.frames, 5);

  HeadlessDisplay stopped;
  stopped.OnFrame([](HeadlessDisplay& d) {
    // A stop asked for in a hook takes effect with that same frame: the run reports 4 frames, not
    // 5.
    if (d.Frame() == 4) d.Stop();
  });
  const QuietRun by_stop = RunQuietly(stopped, [&] {
    for (;;) stopped.WaitVerticalRetrace();
  });
  EXPECT_TRUE(by_stop.result.stopped);
  EXPECT_EQ(by_stop.result.frames, 4);
  EXPECT_EQ(by_stop.told, "");
}

TEST(EndProgram, EndsTheRunWithItsStatus) {
  HeadlessDisplay display;
  const QuietRun plain = RunQuietly(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.WaitVerticalRetrace();
    display.EndProgram();
  });
  EXPECT_EQ(plain.result.exit_status, 0);
  EXPECT_FALSE(plain.result.stopped);
  EXPECT_EQ(plain.result.message, "");
  EXPECT_EQ(plain.result.frames, 1);
  EXPECT_EQ(plain.told, "");

  HeadlessDisplay other;
  // A status handed to EndProgram comes out as the run's exit status; the call above without one
  // gives 0.
  EXPECT_EQ(RunQuietly(other, [&] { other.EndProgram(3); }).result.exit_status, 3);

  // A body that returns is an ordinary end too.
  HeadlessDisplay returning;
  EXPECT_EQ(RunQuietly(returning, [] {}).result.exit_status, 0);
}

TEST(FatalStop, EveryIllegalCallStopsWithStatusOne) {
  struct Case {
    const char* what;
    VideoMode mode;
    std::function<void(Display&)> call;
  };
  const std::vector<std::int16_t> sprite(38, 0);
  // The cursor and colour cases go one step past a limit: row 30, column 80 and colour 15 are the
  // last in the 640x480 mode, column 40 and colour 255 in 320x200, row 25 on the text screen.
  const Case cases[] = {
      {"cursor row 31", VideoMode::Mode640x480x16, [](Display& d) { d.SetTextCursor(31, 1); }},
      {"cursor column 81", VideoMode::Mode640x480x16, [](Display& d) { d.SetTextCursor(1, 81); }},
      {"cursor column 41 in 13h", VideoMode::Mode320x200x256,
       [](Display& d) { d.SetTextCursor(1, 41); }},
      {"cursor row 26 on the text screen", VideoMode::TextScreen,
       [](Display& d) { d.SetTextCursor(26, 1); }},
      {"colour 16", VideoMode::Mode640x480x16, [](Display& d) { d.SetColour(16); }},
      {"colour -1", VideoMode::Mode640x480x16, [](Display& d) { d.SetColour(-1); }},
      {"colour 256 in 13h", VideoMode::Mode320x200x256, [](Display& d) { d.SetColour(256); }},
      {"image off the screen", VideoMode::Mode640x480x16,
       [&](Display& d) {
         // An image begins with its width and height, so this one is 641 pixels wide on a screen
         // of 640.
         d.PutImage(0, 0, std::vector<std::int16_t>{641, 1, 0, 0}, PutAction::Copy);
       }},
      {"sprite past the edge", VideoMode::Mode640x480x16,
       [&](Display& d) {
         // Two pixels wide from column 639, so the second would fall on column 640, one past the
         // last.
         d.PutImage(639, 0, std::vector<std::int16_t>{2, 1, 0, 0}, PutAction::Xor);
       }},
      {"capture larger than its buffer", VideoMode::Mode640x480x16,
       [](Display& d) {
         // Corners 0 and 8 both count, so the capture is 9 by 9. A row takes two bytes in each of
         // four planes, which is four words; with the two words for the size that makes 2 + 9 * 4
         // = 38, one more than the buffer has.
         std::vector<std::int16_t> buffer(37);
         d.CaptureImage(0, 0, 8, 8, buffer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessDisplay display;
    // Stays false only if the illegal call does not return to the body. The status alone would not
    // show that the rest of the program was skipped.
    bool went_on = false;
    const QuietRun run = RunQuietly(display, [&] {
      display.SetVideoMode(c.mode);
      c.call(display);
      went_on = true;
    });
    EXPECT_FALSE(went_on);
    EXPECT_EQ(run.result.exit_status, 1);
    EXPECT_EQ(run.result.message, "Illegal function call");
    EXPECT_FALSE(run.result.stopped);
    EXPECT_EQ(run.told, "Ormen: Illegal function call\n");
  }
}

TEST(FatalStop, TheMessageIsShownOnTheGraphicsScreen) {
  HeadlessDisplay display;
  const QuietRun run = RunQuietly(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.WriteColourRegister(15, 63, 63, 63);
    // This colour and cursor position are there to be overruled: the message has to appear at row
    // 1, column 1 and in colour 15 all the same.
    display.SetColour(5);
    display.SetTextCursor(20, 30);
    // The detail goes into the shown and told texts in brackets, but not into result.message. No
    // key is queued, so the line asking for one must not hold up the run.
    display.FatalStop("File not found", "hi2.dat");
  });
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.message, "File not found");
  EXPECT_EQ(run.told, "Ormen: File not found (hi2.dat)\n");
  EXPECT_EQ(display.ScreenText(1, 1, 24), "File not found (hi2.dat)");
  EXPECT_EQ(display.ScreenText(2, 1, 31), "Hit any key to return to system");
  // Drawn in colour 15.
  bool found_white = false;
  // The message has 24 characters in cells of 8 by 16 pixels, so columns 0 to 191 and rows 0 to 15
  // cover it.
  for (int x = 0; x < 8 * 24 && !found_white; ++x)
    for (int y = 0; y < 16; ++y) found_white = found_white || At(display, x, y) == 15;
  EXPECT_TRUE(found_white);
}

TEST(FatalStop, OnTheTextScreenOnlyStandardErrorIsTold) {
  HeadlessDisplay display;
  const QuietRun run = RunQuietly(display, [&] {
    // No video mode is set, so the display is still on its text screen. The message must not be
    // added there: the terminal keeps its one line and row 2 stays blank.
    display.PrintText("before");
    display.FatalStop("Illegal function call");
  });
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.told, "Ormen: Illegal function call\n");
  EXPECT_EQ(display.TerminalLines(), std::vector<std::string>{"before"});
  EXPECT_EQ(display.ScreenText(2, 1, 20), std::string(20, ' '));
}

// A backend that asks for an orderly end, as the window's close button does.
class ClosingDisplay : public HeadlessDisplay {
 public:
  void CloseAt(long frame) { close_at_ = frame; }

 protected:
  void NextFrame() override {
    HeadlessDisplay::NextFrame();
    // Frame() does not yet count the frame being made here, hence the + 1. With CloseAt(3) the
    // request is made while Frame() is still 2, and the end comes at frame 3.
    if (Frame() + 1 == close_at_) RequestOrderlyEnd();
  }

 private:
  // Frame() + 1 does not get down to -1, so no end is asked for until CloseAt is called.
  long close_at_ = -1;
};

TEST(OrderlyEnd, RunsTheActionOnceAndEndsWithStatusZero) {
  ClosingDisplay display;
  display.CloseAt(3);
  int actions = 0;
  long frames_in_action = 0;
  display.SetOrderlyEndAction([&] {
    ++actions;
    // The action may wait for frames without starting over.
    display.WaitVerticalRetrace();
    display.WaitVerticalRetrace();
    frames_in_action = display.Frame();
  });
  long frames_seen_by_game = 0;
  const QuietRun run = RunQuietly(display, [&] {
    for (;;) {
      display.WaitVerticalRetrace();
      frames_seen_by_game = display.Frame();
    }
  });
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_FALSE(run.result.stopped);
  EXPECT_EQ(actions, 1);
  // The game's third wait does not return to it, so 2 is the last frame it sees. The action starts
  // at frame 3 and its own two waits bring the count to 5, which the result includes.
  EXPECT_EQ(frames_seen_by_game, 2);
  EXPECT_EQ(frames_in_action, 5);
  EXPECT_EQ(run.result.frames, 5);

  // Without an action the program just ends.
  ClosingDisplay bare;
  bare.CloseAt(1);
  const QuietRun bare_run = RunQuietly(bare, [&] {
    // The request has to be answered from a polling loop as well as from a wait.
    while (bare.PollKey().empty()) {
    }
  });
  EXPECT_EQ(bare_run.result.exit_status, 0);
  EXPECT_EQ(bare_run.result.frames, 1);
}

// A little drawing program that uses the random numbers and the clock.
void DrawRandomly(HeadlessDisplay& display) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  // The seed comes from the display's clock, which starts at start_time_of_day, so equal start
  // times give equal pictures.
  display.SeedRandom(display.TimeOfDay());
  for (int i = 0; i < 500; ++i) {
    // Each coordinate is drawn in a statement of its own because C++ leaves open the order in
    // which arguments are evaluated; inside the call, x and y could swap their random numbers.
    const auto x = static_cast<std::int16_t>(display.Random() * 640);
    const auto y = static_cast<std::int16_t>(display.Random() * 480);
    display.FillBox(x, y, static_cast<std::int16_t>(x + 9), static_cast<std::int16_t>(y + 9),
                    static_cast<std::int16_t>(display.Random() * 16));
    // Waits at i = 0, 50 and so on to 450, ten times in all, so that frames pass while the picture
    // is being drawn.
    if (i % 50 == 0) display.WaitVerticalRetrace();
  }
  display.SetTextCursor(3, 3);
  display.PrintInteger(static_cast<std::int16_t>(display.Random() * 1000));
}

TEST(Determinism, TwoRunsDrawTheSameFrames) {
  HeadlessDisplay first(HeadlessOptions{.start_time_of_day = 30000.5});
  HeadlessDisplay second(HeadlessOptions{.start_time_of_day = 30000.5});
  DrawRandomly(first);
  DrawRandomly(second);
  const auto a = first.FrameBuffer();
  const auto b = second.FrameBuffer();
  // Must hold before the comparison below, which takes its length from the first buffer alone and
  // would read past the end of a shorter second one.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
  EXPECT_EQ(first.Frame(), second.Frame());

  // Another start time seeds another picture.
  HeadlessDisplay other(HeadlessOptions{.start_time_of_day = 30001.5});
  DrawRandomly(other);
  EXPECT_FALSE(std::equal(a.begin(), a.end(), other.FrameBuffer().begin()));
}

}  // namespace
}  // namespace ormen
