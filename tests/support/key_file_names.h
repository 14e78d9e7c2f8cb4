// The names a key file of ormen-headless gives keys, for tests that record a
// game in-process and play it again through the program.
#pragma once

#include <map>
#include <string>

namespace ormen::testing {

// The key file's name of a key as the bot or a script types it: the named
// keys by name, a character as itself.
inline std::string KeyFileName(const std::string& key) {
  static const std::map<std::string, std::string> kNames = {{std::string("\0H", 2), "up"},
                                                            {std::string("\0P", 2), "down"},
                                                            {std::string("\0K", 2), "left"},
                                                            {std::string("\0M", 2), "right"},
                                                            {"\r", "enter"},
                                                            {"\x1b", "esc"},
                                                            {" ", "space"}};
  const auto found = kNames.find(key);
  return found == kNames.end() ? key : found->second;
}

}  // namespace ormen::testing
