// A name given from outside the game (the page's field, a name sent to the
// world table) held to the rules of the game's own name entry.
#pragma once

#include <string>
#include <string_view>

namespace ormen {

// The name (UTF-8) as the game's name entry takes it: each character typed
// into it (records/name_entry_step.h), so only a to z, A to Z, å, ä, ö and
// the blank, at most 16, the first a to z made a capital. Trailing blanks
// are dropped, as the table's padding would hide them. Returns the name as
// UTF-8, or "" with a one-line `error` when the entry would not take it
// (empty, only blanks, too long, a character it refuses, not UTF-8).
std::string NameByGameRules(std::string_view utf8, std::string& error);

}  // namespace ormen
