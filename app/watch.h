// A kept game played again from its replay: watched at its real speed on
// the playfield and panel as they were, or checked as fast as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/display.h"
#include "platform/machine/program_end.h"
#include "replay/replay_format.h"

namespace ormen {

struct PlaybackOutcome {
  bool reached_end = false;  // the game ended (Game Over, Esc or Alt+F4 in the replay), or was cut
  std::int16_t score = 0;
  std::int16_t stage = 0;
  long frames = 0;
  std::size_t unplayed_events = 0;  // keys left when the game ended
  bool enters_table = false;        // the game ended, its score beating the tenth highscore
  bool cut = false;                 // stopped at the frame where the replay was cut
};

enum class PlaybackMode {
  Watch,  // the screen as in the game, then "Game Over"; the player's Esc ends it, Enter pauses
  Check,  // no palette file read, no viewer: only where the game goes
};

// Runs the replay on `display` (in the play directory: watching reads the
// palette file). `outcome` tells where the game went.
ProgramResult PlayBackReplay(Display& display, const Replay& replay, PlaybackMode mode,
                             PlaybackOutcome& outcome);

// Reads and checks a replay file. False with one line in `error` ("FILE:
// LINE: what is wrong", or why it cannot be read).
bool LoadReplayFile(const std::string& path, Replay& replay, std::string& error);

// A line for standard error when the replay was recorded by another version
// of the game ("FILE: recorded by version V, played by 2.01"), else "". It
// is played all the same.
std::string VersionNote(const std::string& path, const Replay& replay);

// The frames a check plays at most: the replay's, and more, since a game
// whose keys were changed may wait for a key that never comes.
long CheckFrameLimit(const Replay& replay);

// What differs between what the replay says and where its playback went, a
// line each ("score 0, the replay says 5"); none when they agree.
std::vector<std::string> CheckDifferences(const Replay& replay, const PlaybackOutcome& outcome);

// What a check of a replay prints: "score N stage S frames F" (and " (cut)"
// when it stopped where the replay was cut), then "ok", or the lines of
// CheckDifferences.
std::string CheckReport(const Replay& replay, const PlaybackOutcome& outcome);

// Whether a playback confirms the replay: the same score, stage, frames and
// table line, and every key played.
bool PlaybackMatches(const Replay& replay, const PlaybackOutcome& outcome);

}  // namespace ormen
