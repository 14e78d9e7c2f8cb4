/*
 * Turns a replay into something a program can play, together with what is to be told of it first.
 * OpenReplay loads the file, gathers the version note and, when asked, has UnverifiedNote play the
 * game through on a headless display. Only a failed load clears `ok`; a replay that does not
 * verify is still handed over, with a note.
 */
#include "programs/replay_check.h"

#include <utility>
#include <vector>

#include "platform/headless/headless_display.h"

namespace ormen {

// `replay` is assigned only on success: after a false the caller's value is as it was and just
// `error` has changed.
bool LoadReplayText(const std::string& name, std::string_view text, Replay& replay,
                    std::string& error) {
  if (text.size() > kLargestReplayBytes) {
    error = name + ": too large for a replay (" + std::to_string(text.size()) + " bytes, at most " +
            std::to_string(kLargestReplayBytes) + ")";
    return false;
  }
  ReplayReading reading = ReadReplay(text);
  if (!reading.ok) {
    error = name + ":" + std::to_string(reading.line) + ": " + reading.error;
    return false;
  }
  replay = std::move(reading.replay);
  return true;
}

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
  // The separator goes before each difference but the first, so a and b give "a; b".
  for (std::size_t i = 0; i < differences.size(); ++i) note += (i > 0 ? "; " : "") + differences[i];
  return note;
}

OpenedReplay OpenReplay(const std::string& path, bool check) {
  OpenedReplay opened;
  opened.ok = LoadReplayFile(path, opened.replay, opened.error);
  if (!opened.ok) return opened;
  if (std::string note = VersionNote(path, opened.replay); !note.empty())
    opened.notes.push_back(std::move(note));
  if (!check) return opened;
  if (std::string note = UnverifiedNote(path, opened.replay); !note.empty()) {
    opened.notes.push_back(std::move(note));
    opened.verifies = false;
  }
  return opened;
}

}  // namespace ormen
