// The game's name entry applied to a name given as UTF-8, a character at a
// time, as if each were typed.
#include "records/name_rules.h"

#include <cstddef>
#include <string>
#include <utility>

#include "platform/machine/text.h"
#include "records/name_entry_step.h"

namespace ormen {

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

}  // namespace ormen
