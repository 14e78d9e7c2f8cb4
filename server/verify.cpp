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
#include "records/name_entry_step.h"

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

// The next code point of well-formed UTF-8 at `at`, which it passes.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char first = byte(at);
  int more = 0;
  char32_t code = first;
  if (first >= 0xf0) {
    more = 3;
    code = first & 0x07;
  } else if (first >= 0xe0) {
    more = 2;
    code = first & 0x0f;
  } else if (first >= 0xc0) {
    more = 1;
    code = first & 0x1f;
  }
  ++at;
  for (int i = 0; i < more; ++i) code = (code << 6) | (byte(at++) & 0x3f);
  return code;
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

std::string NameByGameRules(std::string_view utf8, std::string& error) {
  if (!IsWellFormedUtf8(utf8)) {
    error = "the name is not UTF-8";
    return {};
  }
  NameEntryState state;
  const RecentNames recent{};
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t start = at;
    const char32_t code = NextCodePoint(utf8, at);
    const int byte = UnicodeToCp437(code);
    // A character the entry does not type into the name: an editing key
    // (Backspace, Tab, Enter, Esc) or one it ignores.
    const auto refused = [&] {
      error = "the name may hold only a to z, å, ä, ö and blanks, not \"" +
              EscapeUnprintable(utf8.substr(start, at - start)) + "\"";
      return std::string();
    };
    if (byte < 0 || byte == 0) return refused();
    if (state.name.size() >= static_cast<std::size_t>(kNameLength)) {
      error = "the name is longer than " + std::to_string(kNameLength) + " characters";
      return {};
    }
    auto stepped = NameEntryStep(std::move(state), Text(1, static_cast<char>(byte)), recent);
    state = std::move(stepped.state);
    if (stepped.action != NameAction::Show) return refused();
  }
  const std::size_t last = state.name.find_last_not_of(' ');
  if (last == Text::npos) {
    error = "the name is empty";
    return {};
  }
  state.name.resize(last + 1);
  return ToUtf8(state.name);
}

std::optional<std::string> NameForTable(const std::string& name, std::string& error) {
  std::string kept = NameByGameRules(name, error);
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace ormen::world
