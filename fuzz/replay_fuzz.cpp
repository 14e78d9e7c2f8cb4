// Fuzzes the replay reader (replay/replay_format.h) and the playback of what
// it accepts. Checked against the rules of the format:
//  - a file it refuses is told at a line of the file (or the one after its
//    last), with a reason;
//  - a replay it reads writes back as a file that reads as the same replay
//    (its "cut yes" line, when it has one, included), and that written file
//    is written again byte for byte;
//  - a replay it reads plays back (checked, without a screen) to its end, to
//    the frame it was cut at or to the frame limit without a fatal stop:
//    whatever its keys, the game stays within its rules; a cut replay's
//    playback stops no later than at its frames.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/watch.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/headless/headless_display.h"
#include "replay/replay_format.h"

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

  // Long games take long; the reader is what is fuzzed, the playback checked
  // on the short ones.
  constexpr long kLongestPlayed = 3000;
  if (reading.replay.frames > kLongestPlayed) return 0;
  HeadlessDisplay display({.frame_limit = reading.replay.frames + 2000});
  PlaybackOutcome outcome;
  const ProgramResult result =
      PlayBackReplay(display, reading.replay, PlaybackMode::Check, outcome);
  fuzz::Note("played " + std::to_string(outcome.frames) + " frames, score " +
             std::to_string(outcome.score));
  fuzz::Require(result.message.empty(), "a replay's playback stopped the program");
  fuzz::Require(!reading.replay.cut || outcome.frames <= reading.replay.frames,
                "a cut replay played past its frames");
  return 0;
}
