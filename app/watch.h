// A kept game played again from its replay: watched at its real speed on
// the playfield and panel as they were, or checked as fast as it goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/program_end.h"
#include "replay/replay_format.h"

namespace ormen {

struct PlaybackOutcome {
  bool reached_end = false;  // the game ended (Game Over, Esc or Alt+F4 in the replay)
  std::int16_t score = 0;
  std::int16_t stage = 0;
  long frames = 0;
  std::size_t unplayed_events = 0;  // keys left when the game ended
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

// What a check of a replay prints: "score N stage S frames F", then "ok",
// or a line for each thing that differs from what the replay says.
std::string CheckReport(const Replay& replay, const PlaybackOutcome& outcome);

// Whether a playback confirms the replay: the same score, stage and frames.
bool PlaybackMatches(const Replay& replay, const PlaybackOutcome& outcome);

}  // namespace ormen
