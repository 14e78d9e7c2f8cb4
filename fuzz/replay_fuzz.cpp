// Fuzzes the replay reader (replay/replay_format.h) and the playback of what
// it accepts. Checked against the rules of the format:
//  - a file it refuses is told at a line of the file (or the one after its
//    last), with a reason;
//  - a replay it reads writes back as a file that reads as the same replay
//    (its "cut yes" line, when it has one, included), and that written file
//    is written again byte for byte;
//  - a replay it reads plays back (checked, without a screen) to its end, to
//    the frame it was cut at or to the check's frame limit without a fatal
//    stop: whatever its keys, the game stays within its rules; a cut
//    replay's playback stops no later than at its frames. The playback is
//    capped on its work (the frames waited for), not on the frames the
//    replay claims: a check passes its waits for a key at once, so a replay
//    of a billion frames paused is played to its end;
//  - such a check, where it ran few frames in all, plays as one that waits
//    for every frame: the same outcome, frames and picture.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/watch.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/headless/headless_display.h"
#include "replay/replay_format.h"

namespace {

// Stops the run past `most` frames waited for, a cap on the playback's work;
// `skips`: whether its waits for a key pass at once, as a check's do.
class CappedDisplay : public ormen::HeadlessDisplay {
 public:
  CappedDisplay(long frame_limit, long most, bool skips)
      : HeadlessDisplay({.frame_limit = frame_limit}), most_(most), skips_(skips) {}
  long waited = 0;
  bool capped = false;

 protected:
  void NextFrame() override {
    if (++waited > most_) {
      capped = true;
      StopRun();
    }
    HeadlessDisplay::NextFrame();
  }
  long SkipFrames(long frames) override { return skips_ ? HeadlessDisplay::SkipFrames(frames) : 0; }

 private:
  long most_;
  bool skips_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string text(fuzz::InputBytes(data, size));
  const ReplayReading reading = ReadReplay(text);
  if (!reading.ok) {
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    fuzz::Require(reading.line >= 1 && reading.line <= lines + 1,
                  "a fault outside the file's lines");
    fuzz::Require(!reading.error.empty(), "a fault without a reason");
    return 0;
  }
  const std::string written = WriteReplay(reading.replay);
  const ReplayReading again = ReadReplay(written);
  fuzz::Require(again.ok, "a replay written back does not read");
  fuzz::Require(again.replay == reading.replay, "a replay written back reads as another");
  fuzz::Require(WriteReplay(again.replay) == written, "a replay written twice differs");

  // A check waits for a few thousand frames at most; then the input is
  // the reader's alone.
  constexpr long kMostWork = 10000;
  CappedDisplay display(CheckFrameLimit(reading.replay), kMostWork, true);
  PlaybackOutcome outcome;
  const ProgramResult result =
      PlayBackReplay(display, reading.replay, PlaybackMode::Check, outcome);
  fuzz::Note("played " + std::to_string(outcome.frames) + " frames, score " +
             std::to_string(outcome.score) + ", " + std::to_string(display.waited) + " waited for");
  fuzz::Require(result.message.empty(), "a replay's playback stopped the program");
  fuzz::Require(!reading.replay.cut || outcome.frames <= reading.replay.frames,
                "a cut replay played past its frames");
  if (display.capped || result.frames > kMostWork) return 0;
  CappedDisplay stepping(CheckFrameLimit(reading.replay), kMostWork, false);
  PlaybackOutcome stepped;
  const ProgramResult stepped_result =
      PlayBackReplay(stepping, reading.replay, PlaybackMode::Check, stepped);
  fuzz::Require(stepped_result.frames == result.frames &&
                    stepped_result.stopped == result.stopped &&
                    stepped_result.exit_status == result.exit_status,
                "frame by frame, the check ends at another frame");
  fuzz::Require(stepped.reached_end == outcome.reached_end && stepped.score == outcome.score &&
                    stepped.stage == outcome.stage && stepped.frames == outcome.frames &&
                    stepped.unplayed_events == outcome.unplayed_events &&
                    stepped.enters_table == outcome.enters_table && stepped.cut == outcome.cut,
                "frame by frame, the check comes to another outcome");
  fuzz::Require(std::equal(display.FrameBuffer().begin(), display.FrameBuffer().end(),
                           stepping.FrameBuffer().begin(), stepping.FrameBuffer().end()),
                "frame by frame, the check ends on another picture");
  return 0;
}
