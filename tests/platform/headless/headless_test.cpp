// The headless backend and the ends of a run: keys queued by text and by
// frame, frame hooks, stops from outside, fatal stops, orderly ends and the
// sameness of two runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "tests/support/bot.h"
#include "tests/support/pixels.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::At;

// A run whose standard error is kept apart for the test to read.
struct QuietRun {
  ProgramResult result;
  std::string told;
};

// Captures standard error around RunToEnd, so that the words of a fatal stop land in `told` and
// not in the test's output. gtest holds one capture of standard error at a time, so a body must
// not call RunQuietly itself.
QuietRun RunQuietly(Display& display, const std::function<void()>& body) {
  ::testing::internal::CaptureStderr();
  // The body runs while this initialiser is evaluated; `told` stays empty until the capture is
  // closed below.
  QuietRun run{RunToEnd(display, body), {}};
  run.told = ::testing::internal::GetCapturedStderr();
  return run;
}

// A two-byte UTF-8 letter must come out as one byte: "å" is C3 A5 when queued and 86 when polled.
// A lone 86 or 94 is not valid UTF-8 and has to pass through unchanged.
TEST(QueueKey, Utf8LettersBecomeCodePage437AndOtherBytesStay) {
  struct Case {
    std::string queued;
    std::string polled;
  };
  // The pairs that begin with a NUL byte need their length spelt out: built from the bare literal,
  // the string would end at the NUL and be empty.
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
    HeadlessDisplay display;
    display.QueueKey(c.queued);
    EXPECT_EQ(display.PollKey(), c.polled) << c.queued;
  }
}

// Keys are queued for frames 3, 2 and 3. They must arrive by frame and not by the order of the
// calls, while the two for frame 3 keep their order among themselves.
TEST(QueueKeyAt, TheKeyArrivesWhenTheFrameIsReached) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.QueueKeyAt(3, "b");
  display.QueueKeyAt(2, "a");
  display.QueueKeyAt(3, "c");
  std::vector<std::string> seen;
  for (int frame = 1; frame <= 4; ++frame) {
    display.WaitVerticalRetrace();
    EXPECT_EQ(display.Frame(), frame);
    // An empty string means that no key waits. The one empty poll that ends this loop must not
    // count as a frame itself, or the check of Frame() above would fail in the next round.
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
    // Queued from inside the hook of frame 2: the poll after frame 1 must still find nothing, the
    // one after frame 2 must find the key.
    if (d.Frame() == 2) d.QueueKey("x");
  });
  int calls = 0;
  // A second hook joins the first instead of replacing it, so both count three frames.
  display.OnFrame([&](HeadlessDisplay&) { ++calls; });
  display.WaitVerticalRetrace();
  EXPECT_EQ(display.PollKey(), "");
  display.WaitVerticalRetrace();
  EXPECT_EQ(display.PollKey(), "x");  // the very next poll sees it
  display.WaitVerticalRetrace();
  EXPECT_EQ(frames, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(calls, 3);
}

// The bodies below have no way out of their own. The stop has to take control away from inside a
// display call, so coming back from RunQuietly is already part of what is checked.
TEST(StoppedRuns, FrameLimitAndStopEndTheRun) {
  HeadlessDisplay limited(HeadlessOptions{.frame_limit = 10});
  const QuietRun by_limit = RunQuietly(limited, [&] {
    limited.SetVideoMode(VideoMode::Mode640x480x16);
    for (;;) limited.WaitVerticalRetrace();
  });
  EXPECT_TRUE(by_limit.result.stopped);
  EXPECT_EQ(by_limit.result.frames, 10);
  EXPECT_EQ(by_limit.result.exit_status, 0);
  EXPECT_EQ(by_limit.result.message, "");

  // A polling loop is stopped the same way.
  HeadlessDisplay polled(HeadlessOptions{.frame_limit = 5});
  const QuietRun by_poll = RunQuietly(polled, [&] {
    // No key is queued and no retrace is waited for, so polling alone has to bring the frames
    // about that lead to the limit of 5.
    while (polled.PollKey().empty()) {
    }
  });
  EXPECT_TRUE(by_poll.result.stopped);
  EXPECT_EQ(by_poll.result.frames, 5);

  HeadlessDisplay stopped;
  stopped.OnFrame([](HeadlessDisplay& d) {
    // Called in the hook of frame 4, and the count stays at 4: the run ends with that frame,
    // before another one begins.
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
  // Status 0 alone does not tell an ended program from one stopped from outside, since both give
  // it; `stopped` does.
  EXPECT_FALSE(plain.result.stopped);
  EXPECT_EQ(plain.result.message, "");
  EXPECT_EQ(plain.result.frames, 1);
  EXPECT_EQ(plain.told, "");

  HeadlessDisplay other;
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
  // The limits depend on the mode. Characters 8 by 16 pixels make 640 / 8 = 80 columns and 480 /
  // 16 = 30 rows, so column 81 and row 31 are the first to be refused; 320 / 8 = 40 makes it
  // column 41 in 13h.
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
         // The first two numbers are width and height: 641 pixels from column 0 would reach column
         // 640, one past the last.
         d.PutImage(0, 0, std::vector<std::int16_t>{641, 1, 0, 0}, PutAction::Copy);
       }},
      {"sprite past the edge", VideoMode::Mode640x480x16,
       [&](Display& d) {
         // Starts on the last column, 639, and is 2 wide. An image that does not fit whole is
         // refused, not clipped as a box is.
         d.PutImage(639, 0, std::vector<std::int16_t>{2, 1, 0, 0}, PutAction::Xor);
       }},
      {"capture larger than its buffer", VideoMode::Mode640x480x16,
       [](Display& d) {
         // Corners 0 and 8 included make 9 by 9 pixels. A row takes 2 bytes in each of 4 planes,
         // so 9 rows take 72 bytes or 36 words; with 2 words for the size that is 38, one more
         // than the buffer has.
         std::vector<std::int16_t> buffer(37);
         d.CaptureImage(0, 0, 8, 8, buffer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessDisplay display;
    // Set after the call, so it stays false only if the call does not return; an error that was
    // merely reported would let the body go on.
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
    // No file name was given, so no brackets follow the message.
    EXPECT_EQ(run.told, "ormen: Illegal function call\n");
  }
}

TEST(FatalStop, TheMessageIsShownOnTheGraphicsScreen) {
  HeadlessDisplay display;
  const QuietRun run = RunQuietly(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    // As after loading the palette: colour 15 is still black.
    display.WriteColourRegister(15, 0, 0, 0);
    // Colour and cursor are set away from what the checks expect: the message must still appear in
    // colour 15 from row 1, column 1.
    display.SetColour(5);
    display.SetTextCursor(20, 30);
    // The second argument shows in brackets on the screen and on standard error, while the
    // result's message keeps the first argument alone.
    display.FatalStop("File not found", "hi2.dat");
  });
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.message, "File not found");
  EXPECT_EQ(run.told, "ormen: File not found (hi2.dat)\n");
  EXPECT_EQ(display.ScreenText(1, 1, 24), "File not found (hi2.dat)");
  EXPECT_EQ(display.ScreenText(2, 1, 31), "Hit any key to return to system");
  // Drawn in colour 15.
  bool found_white = false;
  // The 24 characters of the first line cover pixel columns 0 to 191 and rows 0 to 15; one pixel
  // of value 15 among them is enough.
  for (int x = 0; x < 8 * 24 && !found_white; ++x)
    for (int y = 0; y < 16; ++y) found_white = found_white || At(display, x, y) == 15;
  EXPECT_TRUE(found_white);
  // ... and colour 15 shows, so the message can be read.
  EXPECT_EQ(display.ReadColourRegister(15), (Rgb{63, 63, 63}));
}

TEST(FatalStop, OnTheTextScreenOnlyStandardErrorIsTold) {
  HeadlessDisplay display;
  const QuietRun run = RunQuietly(display, [&] {
    display.PrintText("before");
    display.FatalStop("Illegal function call");
  });
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.told, "ormen: Illegal function call\n");
  EXPECT_EQ(display.TerminalLines(), std::vector<std::string>{"before"});
  // Row 2, below "before", must be blank: neither the message nor the line about hitting a key may
  // be printed there.
  EXPECT_EQ(display.ScreenText(2, 1, 20), std::string(20, ' '));
}

TEST(OrderlyEnd, RunsTheActionOnceAtTheEndOfTheFrameAndEndsWithStatusZero) {
  HeadlessDisplay display;
  // Asked for again and again, as a close button pressed repeatedly.
  display.OnFrame([](HeadlessDisplay& d) {
    // Still true in frames 4 and 5, which pass inside the action, so the count of 1 below also
    // shows that a request during the action does not start it again.
    if (d.Frame() >= 3) d.RequestClose();
  });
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
  EXPECT_EQ(run.result.message, "");
  EXPECT_EQ(actions, 1);
  // The wait for frame 3 does not return to the game: the action runs from inside it, so the game
  // last saw frame 2.
  EXPECT_EQ(frames_seen_by_game, 2);
  // Started at the end of frame 3, the action waits twice more: 3 + 2 = 5, and the run ends there
  // without a further frame.
  EXPECT_EQ(frames_in_action, 5);
  EXPECT_EQ(run.result.frames, 5);

  // Asked for before the run, without an action: the first frame ends it.
  HeadlessDisplay bare;
  bare.RequestClose();
  const QuietRun bare_run = RunQuietly(bare, [&] {
    // The request is carried out at the end of a frame, and here polling alone has to bring that
    // first frame about.
    while (bare.PollKey().empty()) {
    }
  });
  EXPECT_EQ(bare_run.result.exit_status, 0);
  EXPECT_FALSE(bare_run.result.stopped);
  EXPECT_EQ(bare_run.result.frames, 1);
}

// What a whole run of the program leaves behind: how it ended, its last
// screen through the colour registers, its files and the bot's moves.
struct RunRecord {
  ProgramResult result;
  std::vector<std::uint32_t> screen;
  std::string settings;
  std::string highscores;
  // How far the bot got; it also shows that the bot played at all.
  long ticks = 0;
};

// Plays in a play directory of its own with a fixed start time until the frame limit stops it. The
// bot must be attached to the display before RunProgram, which does not return until the run is
// over, and the files are read while `dir` still stands.
RunRecord PlayWholeProgram(double start_time) {
  testing::PlayDir dir;
  HeadlessDisplay display(HeadlessOptions{.start_time_of_day = start_time, .frame_limit = 8000});
  testing::PlayerBot bot(display, testing::BotOptions::Everything());
  RunRecord record;
  record.result = RunProgram(display);
  // RenderArgb gets a bare pointer, so the vector must have room for width times height pixels
  // beforehand.
  record.screen.resize(static_cast<std::size_t>(display.Width() * display.Height()));
  display.RenderArgb(record.screen.data());
  record.settings = dir.Read("namn.dat");
  record.highscores = dir.Read("hi2.dat");
  record.ticks = bot.stats().ticks;
  return record;
}

TEST(Determinism, TwoRunsOfTheProgramGiveTheSameFramesScreenAndFiles) {
  const RunRecord first = PlayWholeProgram(30000.5);
  const RunRecord second = PlayWholeProgram(30000.5);
  // Without this check, two runs in which nothing was played would be equal too and the
  // comparisons would prove little.
  ASSERT_GT(first.ticks, 500) << "the bot played";
  EXPECT_TRUE(first.result.stopped);
  EXPECT_EQ(first.result.message, "");
  EXPECT_EQ(second.result.frames, first.result.frames);
  EXPECT_EQ(second.result.stopped, first.result.stopped);
  EXPECT_EQ(second.ticks, first.ticks);
  // Compared to a bool first, so a failure tells that the screens differ but not where.
  EXPECT_TRUE(second.screen == first.screen);
  EXPECT_EQ(second.settings, first.settings);
  EXPECT_EQ(second.highscores, first.highscores);

  // Another start time seeds other food positions, and the game goes otherwise.
  const RunRecord other = PlayWholeProgram(30001.5);
  EXPECT_FALSE(other.screen == first.screen);
}

}  // namespace
}  // namespace ormen
