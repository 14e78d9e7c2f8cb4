// Fuzzes two games saving into one play directory (records/name_entry.h,
// records/settings.h). The input: two scores (two bytes each, low first),
// then two names (a length byte each, then the name), then the highscore
// file hi2.dat as a game before them left it, to the end. Both games read
// the files; the first plays, saves its result and its settings and ends
// while the second waits; then the second saves its own from what it read
// before. Checked:
//  - the file then holds the table that the first result and then the
//    second make of the old one by the ranking rule (one bubble pass up from
//    the eleventh place), so an entry is lost only where the rule drops it;
//  - both names stay in the settings file, the second's the most recent, and
//    the Difficulty the first chose stays when the second chose none.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/game.h"
#include "fuzz/support/fuzz_support.h"
#include "records/highscore_file.h"
#include "records/name_entry.h"
#include "records/settings.h"

namespace ormen::fuzz {
namespace {

using Table = std::array<HighscoreRecord, 12>;  // slots 1 to 11 as the game's

Table Loaded() {
  Table table{};
  const ProgramResult result = RunWithGame([&](Game& game) {
    game.difficulty = 2;
    LoadHighscores(game);
    table = game.highscores;
  });
  Require(result.message.empty(), "loading the highscores stopped the game");
  return table;
}

// The ranking rule, written out: the result in the eleventh place rises
// past every lower score in one pass.
void Insert(Table& table, const HighscoreRecord& result) {
  table[11] = result;
  for (std::size_t i = 10; i >= 1; --i)
    if (table[i].score < table[i + 1].score) std::swap(table[i], table[i + 1]);
}

// A game reads the settings and the table (`seen`); `meanwhile` runs (the
// other game, start to end); then it enters `result` and, on its way out,
// saves its settings with `name` entered (and Extrem chosen when `choose`).
void PlayAndLeave(const Table& seen, const HighscoreRecord& result, const Text& name, bool choose,
                  const std::function<void()>& meanwhile) {
  const ProgramResult ran = RunWithGame([&](Game& game) {
    game.difficulty = 2;
    LoadSettings(game);
    EnsureValidDifficulty(game);
    game.highscores = seen;
    meanwhile();
    if (EntersTable(game.highscores, result.score)) {
      game.highscores[11] = result;
      SaveNewHighscore(game);
    }
    RememberName(game, name);
    if (choose) {
      game.difficulty = 5;
      game.choices.difficulty_chosen = true;
    }
    SaveSettings(game);
  });
  Require(ran.message.empty() && ran.exit_status == 0, "a save stopped the game");
}

std::int16_t TakeScore(std::string_view& input) {
  if (input.size() < 2) return 0;
  const int value = static_cast<std::uint8_t>(input[0]) | static_cast<std::uint8_t>(input[1]) << 8;
  input.remove_prefix(2);
  return static_cast<std::int16_t>(value & 0x7FFF);
}

// A name as the name entry makes them: 1 to 16 letters, no quote.
Text TakeName(std::string_view& input, const char* fallback) {
  Text name;
  if (!input.empty()) {
    const std::size_t length = std::min<std::size_t>(input[0] & 0x0F, input.size() - 1);
    for (std::size_t i = 1; i <= length; ++i) name += static_cast<char>('a' + (input[i] & 0x0F));
    input.remove_prefix(length + 1);
  }
  return name.empty() ? Text(fallback) : name;
}

HighscoreRecord Entry(const Text& name, std::int16_t score) {
  Text padded = name;
  padded.resize(kNameLength, ' ');
  return {padded, score};
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  using namespace ormen::fuzz;
  std::string_view input = InputBytes(data, size);
  const std::int16_t first_score = TakeScore(input);
  const std::int16_t second_score = TakeScore(input);
  const Text first_name = TakeName(input, "first");
  const Text second_name = TakeName(input, "second") + "2";  // never the first's
  PlayDirScope scope;
  WriteFile("hi2.dat", input);
  const Table old_table = Loaded();

  // The second game starts first and waits while the first plays through.
  PlayAndLeave(old_table, Entry(second_name, second_score), second_name, false, [&] {
    PlayAndLeave(old_table, Entry(first_name, first_score), first_name, true, [] {});
  });

  Table expected = old_table;
  if (EntersTable(expected, first_score)) Insert(expected, Entry(first_name, first_score));
  if (EntersTable(old_table, second_score)) Insert(expected, Entry(second_name, second_score));
  const Table saved = Loaded();
  for (std::size_t slot = 1; slot <= 10; ++slot) {
    if (saved[slot].name != expected[slot].name || saved[slot].score != expected[slot].score)
      Finding("place " + std::to_string(slot) + " holds " + Shown(saved[slot].name) + " " +
              std::to_string(saved[slot].score) + "; the two results give " +
              Shown(expected[slot].name) + " " + std::to_string(expected[slot].score));
  }
  const std::string settings = ReadFile("namn.dat");
  const std::string both = "\"" + first_name + "\"\r\n\"" + second_name + "\"\r\n5\r\n";
  if (settings.size() < both.size() || settings.substr(settings.size() - both.size()) != both)
    Finding("the settings file keeps not both names and Extrem: " + Shown(settings));
  return 0;
}
