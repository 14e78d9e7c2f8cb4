// The name entry's keys as a pure step: the accepted characters, Backspace,
// Esc, the Tab recall and Enter.
#include "records/name_entry_step.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace ormen {

namespace {

constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEsc = 27;

// The letters a to z, å, ä, ö and the blank, once A to Z are lowered. The
// capitals Å, Ä and Ö stay out: only A to Z are lowered.
bool IsNameCharacter(char lowered) {
  const auto code = static_cast<std::uint8_t>(lowered);
  return (lowered >= 'a' && lowered <= 'z') || code == 0x86 || code == 0x84 || code == 0x94 ||
         lowered == ' ';
}

// Tab: the name in the recall slot replaces the name; the next Tab takes the
// slot before it, and after the oldest name or at a free slot the newest again.
Stepped<NameEntryState, NameAction> Recall(NameEntryState state, const RecentNames& recent) {
  state.name = recent[static_cast<std::size_t>(state.recall)];
  --state.recall;
  if (state.recall == 0 || recent[static_cast<std::size_t>(state.recall)].empty()) {
    state.recall = kNewestRecall;
  }
  return {std::move(state), NameAction::Redraw};
}

}  // namespace

Stepped<NameEntryState, NameAction> NameEntryStep(NameEntryState state, const Text& key,
                                                  const RecentNames& recent) {
  // An extended key is more than one character and types nothing.
  if (key.size() != 1) return {std::move(state), NameAction::None};
  const char c = key[0];
  if (IsNameCharacter(LowerAsciiLetter(c))) {
    if (state.name.size() >= static_cast<std::size_t>(kNameLength)) {
      return {std::move(state), NameAction::None};
    }
    state.name += state.name.empty() ? UpperAsciiLetter(c) : c;
    return {std::move(state), NameAction::Show};
  }
  switch (c) {
    case kEsc:
      state.name.clear();
      return {std::move(state), NameAction::Clear};
    case kBackspace:
      if (state.name.empty()) return {std::move(state), NameAction::None};
      state.name.pop_back();
      return {std::move(state), NameAction::Redraw};
    case kTab:
      return Recall(std::move(state), recent);
    case kEnter: {
      const NameAction action = state.name.empty() ? NameAction::None : NameAction::Enter;
      return {std::move(state), action};
    }
    default:
      return {std::move(state), NameAction::None};
  }
}

}  // namespace ormen
