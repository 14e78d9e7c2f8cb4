// The replay part every program shares: a kept game read from a file or
// from a text, checked on a headless display of its own, and what a program
// says of it before it plays it (another version's, one that does not
// verify). The check's differences and report lines are app/watch.h's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/watch.h"
#include "replay/replay_format.h"

namespace ormen {

// Reads and checks a replay given as its text, `name` standing for its
// file in the fault: false with one line in `error` as LoadReplayFile tells
// the same text read from a file ("NAME:LINE: what is wrong", or "NAME: too
// large for a replay (N bytes, at most M)").
bool LoadReplayText(const std::string& name, std::string_view text, Replay& replay,
                    std::string& error);

// The replay played in Check mode on a display of its own, without a screen
// (a game of minutes takes milliseconds).
PlaybackOutcome CheckReplay(const Replay& replay);

// A line for standard error when the replay does not verify (checked by
// CheckReplay): "FILE: the replay does not verify: score 0, the replay says
// 5", the differences one after another; else "".
std::string UnverifiedNote(const std::string& path, const Replay& replay);

// A replay file as a program opens it to play it back.
struct OpenedReplay {
  bool ok = false;
  Replay replay;
  std::string error;               // when not ok: why, one line (LoadReplayFile's)
  std::vector<std::string> notes;  // VersionNote's, then UnverifiedNote's: those not ""
  bool verifies = true;            // false when checked and found not to
};

// Reads the replay at `path` and says what a program tells of it before it
// plays it; `check`: checked first (CheckReplay), told when it does not
// verify (not for a playback that is itself the check).
OpenedReplay OpenReplay(const std::string& path, bool check);

}  // namespace ormen
