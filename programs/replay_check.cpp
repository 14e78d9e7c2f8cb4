/*
 * Plays a replay on a headless display made just for that check and turns the differences between
 * its claims and the outcome into one line of text, empty when there are none.
 */
#include "programs/replay_check.h"

#include <vector>

#include "platform/headless/headless_display.h"

namespace ormen {

PlaybackOutcome CheckReplay(const Replay& replay) {
  HeadlessDisplay display({.frame_limit = CheckFrameLimit(replay)});
  PlaybackOutcome outcome;
  PlayBackReplay(display, replay, PlaybackMode::Check, outcome);
  return outcome;
}

std::string UnverifiedNote(const std::string& path, const Replay& replay) {
  const std::vector<std::string> differences = CheckDifferences(replay, CheckReplay(replay));
  if (differences.empty()) return {};
  std::string note = path + ": the replay does not verify: ";
  // The separator goes before each difference but the first.
  for (std::size_t i = 0; i < differences.size(); ++i) note += (i > 0 ? "; " : "") + differences[i];
  return note;
}

}  // namespace ormen
