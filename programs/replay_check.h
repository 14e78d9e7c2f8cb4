// What both programs say of a replay before they play it: it is checked
// first, on a headless display of its own, and one that does not verify is
// said to be so.
#pragma once

#include <string>

#include "app/watch.h"
#include "replay/replay_format.h"

namespace ormen {

// The replay played in Check mode on a display of its own, without a screen
// (a game of minutes takes milliseconds).
PlaybackOutcome CheckReplay(const Replay& replay);

// A line for standard error when the replay does not verify (checked by
// CheckReplay): "FILE: the replay does not verify: score 0, the replay says
// 5", the differences one after another; else "".
std::string UnverifiedNote(const std::string& path, const Replay& replay);

}  // namespace ormen
