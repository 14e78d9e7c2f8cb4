// Verifying a submitted replay: read with the game's own reader, refused
// when the world table takes no game from it, else played through the
// game's own code on a headless display, as `ormen-headless --verify` plays
// it. Also the name a player gives, put through the game's name entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "replay/replay_format.h"
#include "server/verdict.h"

namespace ormen::world {

// Two hours of play at the game's 60 frames a second.
inline constexpr long kDefaultLongestGameFrames = 2L * 60 * 60 * 60;

struct VerifyLimits {
  long longest_game_frames = kDefaultLongestGameFrames;  // a replay claiming more is refused
};

// What the replay `body` (a replay file's text) comes to. kRefused with a
// reason when it does not read (the reader's "LINE: what is wrong"), was
// recorded by another version, was cut in its middle, is of a Difficulty
// with no world table (4) or claims more frames than `limits` allow;
// kVerified when its playback agrees with it, kNotVerified with
// CheckDifferences' lines when not. Every verdict but a refusal before the
// reading carries the replay's Difficulty, score, stage, frames, language
// and game hash.
Verdict VerifySubmission(std::string_view body, const VerifyLimits& limits);

// The lower-case hex SHA-256 of what decides the game of `replay`: the
// replay as WriteReplay writes it with its names left out. One game sent
// twice, or sent again with other names, has one hash.
std::string GameHashOfReplay(const Replay& replay);

// Loads what verifying would load at its first use (OpenSSL reads its
// configuration file at its first digest), so that a worker does it before
// it is shut in. False when the digest cannot be had.
bool PrepareVerifying();

// A name for the table as the API takes it: NameByGameRules
// (records/name_rules.h), nothing when refused.
std::optional<std::string> NameForTable(const std::string& name, std::string& error);

}  // namespace ormen::world
