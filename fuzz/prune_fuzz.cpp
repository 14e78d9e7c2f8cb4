// Fuzzes which replays are pruned (replay/replay_store.h): the input is a
// listing of replays/, built from its bytes as names of the game's form and
// others near it (a wrong word, digit, copy number or ending), each with
// whether its game entered a table and when it was written, and which of
// them was just written. Checked against a model of the rule written here:
//  - a name of the game's is "YYYYMMDD-HHMMSS-WORD-SCORE.txt", WORD one of
//    latt, mellan, svar, extrem, niva, SCORE up to five digits after an
//    optional minus, with "-N" before ".txt" for N from 2 to 99; only such
//    names of games that entered no table are ordinary, and only ordinary
//    ones are ever removed;
//  - the one just written is never removed, and beside it the newest 20
//    ordinary ones stay: exactly the others go;
//  - newest is by the time the name begins with, then its N (none is 1),
//    then when it was written, then the name; but a name whose time is after
//    the time of the one just written (the present) is older than any other.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "replay/replay_store.h"

namespace ormen::fuzz {
namespace {

constexpr std::size_t kKept = 20;
constexpr const char* kWords[] = {"latt", "mellan", "svar", "extrem", "niva", "snabb", "Latt", ""};
constexpr const char* kYears[] = {"2000", "2026", "2027", "2099"};

// The input's bytes one at a time, zeros past its end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Left() const { return at_ < size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string TwoDigits(unsigned value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// A name from five bytes: most of the game's form, some a little off it.
std::string NameOf(Bytes& bytes) {
  const std::uint8_t form = bytes.Next();
  const std::uint8_t when = bytes.Next();
  const std::uint8_t what = bytes.Next();
  const std::uint8_t score = bytes.Next();
  const std::uint8_t copy = bytes.Next();
  if ((form & 0x1F) == 0x1F) return "friend-" + std::to_string(score) + ".txt";
  // Few distinct times, so that names tie on them often.
  std::string name = std::string(kYears[when & 3]) + "01" + TwoDigits(1 + (when >> 2 & 3)) + "-12" +
                     TwoDigits(when >> 4 & 3) + TwoDigits(what >> 4);
  name += std::string("-") + kWords[what & 7] + "-";
  if ((form & 0x20) != 0) name += "-";
  name += std::to_string((form & 0x40) != 0 ? score * 400 : score % 8);
  if (copy >= 0xC0) name += "-" + std::to_string(copy - 0xC0);  // -0 to -63, -1 among them
  name += (form & 0x80) != 0 && (form & 0x07) == 0x07 ? ".TXT" : ".txt";
  if ((form & 0x1F) == 0x1E) name[3] = 'x';  // not a date
  return name;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What orders a name of the game's form: its time and its N.
struct Order {
  std::string time;
  int copy = 1;
};

// The name read by the form above, or false for any other name.
bool ReadForm(std::string_view name, Order& order) {
  if (name.size() < 20 || !name.ends_with(".txt")) return false;
  const std::string_view time = name.substr(0, 15);
  if (!AllDigits(time.substr(0, 8)) || time[8] != '-' || !AllDigits(time.substr(9, 6)) ||
      name[15] != '-')
    return false;
  std::string_view rest = name.substr(16, name.size() - 20);
  bool word = false;
  for (const std::string_view known : {"latt", "mellan", "svar", "extrem", "niva"}) {
    if (rest.size() > known.size() && rest.starts_with(known) && rest[known.size()] == '-') {
      rest.remove_prefix(known.size() + 1);
      word = true;
      break;
    }
  }
  if (!word) return false;
  if (rest.starts_with('-')) rest.remove_prefix(1);
  const std::size_t dash = rest.find('-');
  const std::string_view score = rest.substr(0, dash);
  if (!AllDigits(score) || score.size() > 5) return false;
  order = {std::string(time), 1};
  if (dash == std::string_view::npos) return true;
  const std::string_view copy = rest.substr(dash + 1);
  if (!AllDigits(copy) || copy.size() > 2 || copy[0] == '0') return false;
  order.copy = std::stoi(std::string(copy));
  return order.copy >= 2;
}

struct Entry {
  StoredReplay replay;
  bool ordinary = false;
  Order order;
};

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  using fuzz::Entry;
  fuzz::Bytes bytes(data, size);
  const std::uint8_t chosen = bytes.Next();
  std::vector<StoredReplay> listing;
  std::vector<Entry> entries;
  std::set<std::string> names;
  while (bytes.Left() && entries.size() < 60) {
    Entry entry;
    entry.replay.name = fuzz::NameOf(bytes);
    const std::uint8_t flags = bytes.Next();
    entry.replay.entered_table = (flags & 0x0F) == 0;
    entry.replay.modified_ns = flags >> 4;
    if (!names.insert(entry.replay.name).second) continue;  // one file a name
    entry.ordinary = fuzz::ReadForm(entry.replay.name, entry.order) && !entry.replay.entered_table;
    if (fuzz::ReadForm(entry.replay.name, entry.order) != IsReplayFileName(entry.replay.name)) {
      fuzz::Finding("the name " + entry.replay.name + " is " +
                    (IsReplayFileName(entry.replay.name) ? "" : "not ") +
                    "taken as the game's replay");
    }
    listing.push_back(entry.replay);
    entries.push_back(entry);
  }
  // The one just written: the chosen one of the game's names.
  std::vector<std::size_t> game_names;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (IsReplayFileName(entries[i].replay.name)) game_names.push_back(i);
  if (game_names.empty()) return 0;
  const Entry& just = entries[game_names[chosen % game_names.size()]];
  const std::string& present = just.order.time;

  // The model's order of the ordinary ones but the one just written, newest first.
  std::vector<const Entry*> others;
  for (const Entry& entry : entries)
    if (entry.ordinary && entry.replay.name != just.replay.name) others.push_back(&entry);
  const auto key = [&present](const Entry* e) {
    return std::make_tuple(e->order.time <= present, e->order.time, e->order.copy,
                           e->replay.modified_ns, e->replay.name);
  };
  std::sort(others.begin(), others.end(),
            [&key](const Entry* a, const Entry* b) { return key(a) > key(b); });
  const std::size_t room = just.ordinary ? fuzz::kKept - 1 : fuzz::kKept;
  std::set<std::string> expected;
  for (std::size_t i = room; i < others.size(); ++i) expected.insert(others[i]->replay.name);

  const std::vector<std::string> removed = ReplaysToRemove(listing, just.replay.name);
  const std::set<std::string> got(removed.begin(), removed.end());
  fuzz::Require(got.size() == removed.size(), "a replay is named twice to be removed");
  fuzz::Require(!got.contains(just.replay.name), "the replay just written is removed");
  for (const Entry& entry : entries) {
    if (got.contains(entry.replay.name) && !entry.ordinary)
      fuzz::Finding("the replay " + entry.replay.name + ", not an ordinary one, is removed");
  }
  if (got != expected) {
    std::string told;
    for (const std::string& name : got)
      if (!expected.contains(name)) told += " " + name + " (kept by the model)";
    for (const std::string& name : expected)
      if (!got.contains(name)) told += " " + name + " (removed by the model)";
    fuzz::Finding("of " + std::to_string(others.size() + 1) + " ordinary replays, the present " +
                  present + ", the removed differ:" + told);
  }
  return 0;
}
