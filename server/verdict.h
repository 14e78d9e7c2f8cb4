// What verifying a submitted replay found: a game this build replays to the
// score it claims, or the reasons it does not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ormen::world {

enum class VerdictKind {
  kVerified,     // it plays to the score, stage and frames it claims
  kRefused,      // not a replay, or one the table takes no game from: 422 with `reasons`
  kNotVerified,  // it plays to something else: 422 with the verifier's `reasons`
};

struct Verdict {
  VerdictKind kind = VerdictKind::kRefused;
  std::vector<std::string> reasons;  // the words ormen-headless --verify gives, a line each
  std::int16_t difficulty = 0;
  std::int16_t score = 0;
  std::int16_t stage = 0;
  std::int64_t frames = 0;
  std::string language;   // "sv", "en"
  std::string game_hash;  // lower-case hex SHA-256 of what decides the game
  std::string name;       // the name typed in the game, UTF-8, when the replay holds one; else ""
};

}  // namespace ormen::world
