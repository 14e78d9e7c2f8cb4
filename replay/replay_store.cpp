/*
 * Builds replay names, parses them back, and picks the replays to remove by what the names say.
 * ReadName is the gate: a name it cannot parse never reaches the removal list, and the time and
 * copy number it reads feed the sort in ReplaysToRemove. Only names are handled here; no file is
 * touched.
 */
#include "replay/replay_store.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "core/difficulties.h"

namespace ormen {

namespace {

// A Difficulty without names still gets a word, and ReadName tries that same word, so such a
// replay is recognised too.
std::string_view DifficultyWord(std::int16_t difficulty) {
  const DifficultyNames* names = FindDifficulty(difficulty);
  return names == nullptr ? kOtherLevelWord : names->word;
}

bool AllDigits(std::string_view text, std::size_t longest) {
  return !text.empty() && text.size() <= longest &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What orders the game's replays: the time the name begins with, and the
// "-N" of another of the same name (1 for none).
struct NameOrder {
  std::string_view time;
  int copy = 1;
};

// "YYYYMMDD-HHMMSS-<word>-<score>[-N].txt", or nothing for another name.
std::optional<NameOrder> ReadName(std::string_view name) {
  constexpr std::string_view kEnd = ".txt";
  constexpr std::size_t kTimeLength = 15;
  // More than 19 characters are needed, which makes the fixed positions 8 and 15 read below valid.
  if (name.size() <= kTimeLength + kEnd.size() || !name.ends_with(kEnd)) return std::nullopt;
  const std::string_view time = name.substr(0, kTimeLength);
  if (!AllDigits(time.substr(0, 8), 8) || time[8] != '-' || !AllDigits(time.substr(9), 6) ||
      name[kTimeLength] != '-')
    return std::nullopt;
  // For "20240102-030405-svar-120-2.txt" this leaves "svar-120-2".
  std::string_view rest = name.substr(kTimeLength + 1, name.size() - kTimeLength - 1 - kEnd.size());
  const auto followed_by_dash = [rest](std::string_view w) {
    return rest.size() > w.size() && rest.starts_with(w) && rest[w.size()] == '-';
  };
  std::string_view word = kOtherLevelWord;
  for (const DifficultyNames& names : kDifficulties)
    if (followed_by_dash(names.word)) word = names.word;
  if (!followed_by_dash(word)) return std::nullopt;
  rest.remove_prefix(word.size() + 1);
  // The minus sign has to go before the search for a dash below, which would otherwise take it for
  // the start of "-N": "-12-3" becomes "12-3", score 12 and copy 3.
  if (rest.starts_with('-')) rest.remove_prefix(1);  // a score below 0
  NameOrder order{time};
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    const std::string_view copy = rest.substr(dash + 1);
    // Copies run from 2 to 99 without a leading zero; a name with no suffix already counts as copy
    // 1.
    if (!AllDigits(copy, 2) || copy.front() == '0' || copy == "1") return std::nullopt;
    order.copy = std::stoi(std::string(copy));
    rest = rest.substr(0, dash);
  }
  // Five digits hold any std::int16_t score, down to -32768.
  if (!AllDigits(rest, 5)) return std::nullopt;
  return order;
}

}  // namespace

std::string ReplayFileName(const std::string& timestamp, std::int16_t difficulty,
                           std::int16_t score) {
  return timestamp + "-" + std::string(DifficultyWord(difficulty)) + "-" + std::to_string(score) +
         ".txt";
}

bool IsReplayFileName(std::string_view name) { return ReadName(name).has_value(); }

std::vector<std::string> ReplaysToRemove(std::vector<StoredReplay> stored,
                                         const std::string& just_written) {
  struct Ordinary {
    std::string name;
    NameOrder order;
    std::int64_t modified_ns;
  };
  std::vector<Ordinary> ordinary;
  for (StoredReplay& replay : stored) {
    const std::optional<NameOrder> order = ReadName(replay.name);
    if (order && !replay.entered_table)
      ordinary.push_back({std::move(replay.name), *order, replay.modified_ns});
  }
  // The present is the time the name just written begins with. A name dated
  // after it was given by a clock set wrong, and counts as the oldest: else
  // those names would outlast every replay the right clock names.
  const std::optional<NameOrder> now = ReadName(just_written);
  // Empty when the name just written does not parse; then no replay counts as future.
  const std::string present(now ? now->time : std::string_view());
  const auto future = [&present](const Ordinary& replay) {
    return !present.empty() && replay.order.time > present;
  };
  // Sorts newest first: the name just written, then the rest with future names last. Times are
  // digits of fixed width, so comparing them as text follows the clock, and copies compare as
  // numbers, so 10 is newer than 9.
  const auto newer = [&just_written, &future](const Ordinary& a, const Ordinary& b) {
    if ((a.name == just_written) != (b.name == just_written)) return a.name == just_written;
    if (future(a) != future(b)) return future(b);
    return std::tie(a.order.time, a.order.copy, a.modified_ns, a.name) >
           std::tie(b.order.time, b.order.copy, b.modified_ns, b.name);
  };
  std::sort(ordinary.begin(), ordinary.end(), newer);
  std::vector<std::string> remove;
  // With 23 ordinary replays the indexes 20 to 22 are removed; with 20 or fewer the loop does not
  // run.
  for (auto i = static_cast<std::size_t>(kKeptOrdinaryReplays); i < ordinary.size(); ++i)
    remove.push_back(std::move(ordinary[i].name));
  return remove;
}

}  // namespace ormen
