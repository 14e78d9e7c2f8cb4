// A replay checked without a screen: its work is bounded by what it holds,
// the keys and the frames in which the game moves, not by the frames it
// claims. A pause (or any wait for a key) passes in one step up to the
// frame of the next key, focus loss or cut, and such a check plays exactly
// as one that waits every frame: the same score, stage, frames, picture,
// random numbers and clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/watch.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/key_texts.h"
#include "replay/replay_format.h"
#include "tests/support/play_dir.h"
#include "tests/support/stepping_display.h"

namespace ormen {
namespace {

// A game of Mellan whose window lost the focus at frame 1: paused from its
// first tick on, never to go on. `lines` follow "frames".
std::string PausedReplay(long frames, const std::string& lines) {
  return "ormen-replay 1\nversion 2.01\ndifficulty 2\nrandom cec260222df86afb\n"
         "highscores 0 0 0 0 0 0 0 0 0 0\nring 0 0 0 0 0 0 0 0 0 0\ntable no\nscore 0\n"
         "stage 1\nframes " +
         std::to_string(frames) + "\n" + lines + "end\n";
}

Replay Read(const std::string& text) {
  const ReplayReading reading = ReadReplay(text);
  EXPECT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  return reading.replay;
}

// Counts the frames the check waits for, each a frame of work, and stops
// the run past `most` of them as a frame limit does.
class WorkCountingDisplay : public HeadlessDisplay {
 public:
  WorkCountingDisplay(long frame_limit, long most)
      : HeadlessDisplay({.frame_limit = frame_limit}), most_(most) {}
  long waited = 0;

 protected:
  void NextFrame() override {
    if (++waited > most_) StopRun();
    HeadlessDisplay::NextFrame();
  }

 private:
  long most_;
};

TEST(ReplayCheck, APauseOfABillionFramesTakesAFewFramesOfWork) {
  // The frames before the pause: the stage banner's 90 and the first tick's.
  constexpr long kFewFrames = 200;
  struct Case {
    const char* what;
    std::string replay;
    bool reached_end;
    long frames;  // the game's when it reached its end, else the program's
    bool cut;
    long most_waited;
  };
  const Case cases[] = {
      {"cut at its billionth frame", PausedReplay(1'000'000'000, "cut yes\nfocus 1\n"), true,
       1'000'000'000, true, kFewFrames},
      // Never goes on and never ends: played to the check's limit, the
      // replay's frames and 100000 more.
      {"not cut, waiting for a key that never comes", PausedReplay(1'000'000'000, "focus 1\n"),
       false, 1'000'100'000, false, kFewFrames},
      // Each key, focus loss or end is a frame of its own: work for each.
      {"focus losses through the pause",
       PausedReplay(900'000'000,
                    "cut yes\nfocus 1\nfocus 100000000\n"
                    "focus 200000000\nfocus 800000000\n"),
       true, 900'000'000, true, kFewFrames + 3},
      // Ten frames of play between two pauses: a tick and more of work.
      {"going on for ten frames in the middle",
       PausedReplay(1'000'000'000, "cut yes\nfocus 1\nkey 500000000 \\x20\nfocus 500000010\n"),
       true, 1'000'000'000, true, kFewFrames + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Replay replay = Read(c.replay);
    // Past a million frames of work the check is stopped: then it waited
    // for every frame.
    WorkCountingDisplay display(CheckFrameLimit(replay), 1'000'000);
    PlaybackOutcome outcome;
    const ProgramResult result = PlayBackReplay(display, replay, PlaybackMode::Check, outcome);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(outcome.reached_end, c.reached_end);
    EXPECT_EQ(result.stopped, !c.reached_end);
    // The program's frames are the game's and the stage banner's before it.
    EXPECT_EQ(c.reached_end ? outcome.frames : result.frames, c.frames);
    if (c.reached_end) {
      EXPECT_EQ(outcome.frames, c.frames);
      EXPECT_EQ(outcome.cut, c.cut);
      EXPECT_EQ(outcome.score, 0);
      EXPECT_EQ(outcome.stage, 1);
    }
    EXPECT_LE(display.waited, c.most_waited);
  }
}

using testing::SkippingDisplay;
using testing::SteppingDisplay;

struct Played {
  ProgramResult result;
  PlaybackOutcome outcome;
  long frame = 0;
  double seconds = 0;
  std::uint64_t random_state = 0;
  std::vector<std::uint8_t> picture;
};

Played Play(HeadlessDisplay& display, const Replay& replay) {
  Played played;
  played.result = PlayBackReplay(display, replay, PlaybackMode::Check, played.outcome);
  played.frame = display.Frame();
  played.seconds = display.RunSeconds();
  played.random_state = display.RandomState();
  played.picture.assign(display.FrameBuffer().begin(), display.FrameBuffer().end());
  return played;
}

// The replay with a pause at `at`: a focus loss or Enter there, a blank
// `length` frames later going on, and what came after moved by `length`.
Replay WithPause(Replay replay, std::int32_t at, std::int32_t length, bool focus) {
  std::vector<ReplayEvent> events;
  bool inserted = false;
  for (ReplayEvent event : replay.events) {
    if (!inserted && event.frame > at) {
      events.push_back({at, focus, focus ? ReplayKey() : ReplayKey(kEnterKey)});
      events.push_back({at + length, false, ReplayKey(" ")});
      inserted = true;
    }
    if (event.frame > at) event.frame += length;
    events.push_back(event);
  }
  replay.events = events;
  replay.frames += length;
  return replay;
}

std::filesystem::path Fixture(const char* file) {
  return testing::DataDir().parent_path() / "tests" / "data" / "replays" / file;
}

Replay LoadFixture(const char* file) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplayFile(Fixture(file), replay, error)) << error;
  return replay;
}

TEST(ReplayCheck, WaitsPassedAtOncePlayAsFrameByFrame) {
  struct Case {
    const char* what;
    Replay replay;
  };
  const Replay stages = LoadFixture("latt-stages-1-to-4-wall.txt");
  const Replay pauses = LoadFixture("mellan-pause-focus-self.txt");
  const Replay cut = LoadFixture("mellan-cut.txt");
  const Replay extrem = LoadFixture("extrem-esc.txt");
  const Case cases[] = {
      {"paused at frame 1, cut", Read(PausedReplay(200'000, "cut yes\nfocus 1\n"))},
      {"paused at frame 1, never ending", Read(PausedReplay(100'000, "focus 1\n"))},
      {"focus losses and keys in the pause",
       Read(PausedReplay(300'000,
                         "focus 1\nfocus 50000\nkey 50001 a\nfocus 120000\nkey 250000 \\x20\n"
                         "key 250300 \\x1B\n"))},
      {"stages, a focus loss in stage 1", WithPause(stages, 300, 100'000, true)},
      {"stages, Enter in stage 3", WithPause(stages, 6000, 77'777, false)},
      {"two pauses, one more", WithPause(pauses, 1000, 65'432, true)},
      {"cut, paused before the cut", WithPause(cut, 1100, 40'000, false)},
      {"a pause on the last key's frame", WithPause(extrem, 800, 12'345, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long limit = CheckFrameLimit(c.replay);
    SteppingDisplay stepping({.frame_limit = limit});
    SkippingDisplay skipping({.frame_limit = limit});
    const Played stepped = Play(stepping, c.replay);
    const Played skipped = Play(skipping, c.replay);
    EXPECT_GT(skipping.skipped, 10'000) << "the waits passed at once";
    EXPECT_EQ(skipped.result.exit_status, stepped.result.exit_status);
    EXPECT_EQ(skipped.result.message, stepped.result.message);
    EXPECT_EQ(skipped.result.frames, stepped.result.frames);
    EXPECT_EQ(skipped.result.stopped, stepped.result.stopped);
    EXPECT_EQ(skipped.outcome.reached_end, stepped.outcome.reached_end);
    EXPECT_EQ(skipped.outcome.score, stepped.outcome.score);
    EXPECT_EQ(skipped.outcome.stage, stepped.outcome.stage);
    EXPECT_EQ(skipped.outcome.frames, stepped.outcome.frames);
    EXPECT_EQ(skipped.outcome.unplayed_events, stepped.outcome.unplayed_events);
    EXPECT_EQ(skipped.outcome.enters_table, stepped.outcome.enters_table);
    EXPECT_EQ(skipped.outcome.cut, stepped.outcome.cut);
    EXPECT_EQ(skipped.frame, stepped.frame);
    EXPECT_EQ(skipped.seconds, stepped.seconds);
    EXPECT_EQ(skipped.random_state, stepped.random_state);
    EXPECT_TRUE(skipped.picture == stepped.picture) << "the pictures differ";
    EXPECT_EQ(CheckReport(c.replay, skipped.outcome), CheckReport(c.replay, stepped.outcome));
  }
}

}  // namespace
}  // namespace ormen
