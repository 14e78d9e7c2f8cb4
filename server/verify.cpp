#include "server/verify.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/program.h"
#include "app/watch.h"
#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/language.h"
#include "platform/machine/text.h"
#include "records/name_rules.h"

namespace ormen::world {

namespace {

// The Difficulties with a world table: Lätt, Mellan, Svår and Extrem. The
// fourth has no table of its own in the game and none here.
bool HasWorldTable(std::int16_t difficulty) {
  return difficulty == 1 || difficulty == 2 || difficulty == 3 || difficulty == 5;
}

std::string Hex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1)
    return {};
  return Hex(digest.data(), size);
}

Verdict Refused(std::string reason) {
  Verdict verdict;
  verdict.kind = VerdictKind::kRefused;
  verdict.reasons.push_back(std::move(reason));
  return verdict;
}

}  // namespace

std::string GameHashOfReplay(const Replay& replay) {
  // The names are the table's, shown beside the playfield: the play never
  // reads them (PutReplayedTable only prints them on the panel, and the
  // snake's collisions read the playfield's pixels alone), so a game sent
  // again with other names is the same game.
  Replay deciding = replay;
  deciding.names = {};
  return Sha256Hex(WriteReplay(deciding));
}

bool PrepareVerifying() { return !Sha256Hex("").empty(); }

Verdict VerifySubmission(std::string_view body, const VerifyLimits& limits) {
  if (body.size() > kLargestReplayBytes)
    return Refused("too large for a replay (" + std::to_string(body.size()) + " bytes, at most " +
                   std::to_string(kLargestReplayBytes) + ")");
  ReplayReading reading = ReadReplay(body);
  if (!reading.ok) return Refused(std::to_string(reading.line) + ": " + reading.error);
  const Replay& replay = reading.replay;

  Verdict verdict;
  verdict.difficulty = replay.difficulty;
  verdict.score = replay.score;
  verdict.stage = replay.stage;
  verdict.frames = replay.frames;
  verdict.language = std::string(LanguageCode(replay.language));
  verdict.game_hash = GameHashOfReplay(replay);
  verdict.kind = VerdictKind::kRefused;
  // The version's words are VersionNote's, without a file to name.
  if (replay.version != kVersionText)
    verdict.reasons.push_back("recorded by version " + EscapeUnprintable(replay.version) +
                              ", played by " + kVersionText);
  if (replay.cut) verdict.reasons.push_back("the game was cut in its middle (cut yes)");
  if (!HasWorldTable(replay.difficulty))
    verdict.reasons.push_back("difficulty " + std::to_string(replay.difficulty) +
                              " has no world table");
  if (replay.frames > limits.longest_game_frames)
    verdict.reasons.push_back("frames " + std::to_string(replay.frames) + ", at most " +
                              std::to_string(limits.longest_game_frames));
  if (!verdict.reasons.empty()) return verdict;

  // The check of ormen-headless --verify (programs/replay_check.cpp).
  HeadlessDisplay display({.frame_limit = CheckFrameLimit(replay)});
  PlaybackOutcome outcome;
  PlayBackReplay(display, replay, PlaybackMode::Check, outcome);
  verdict.reasons = CheckDifferences(replay, outcome);
  verdict.kind = verdict.reasons.empty() ? VerdictKind::kVerified : VerdictKind::kNotVerified;
  return verdict;
}

std::optional<std::string> NameForTable(const std::string& name, std::string& error) {
  std::string kept = NameByGameRules(name, error);
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace ormen::world
