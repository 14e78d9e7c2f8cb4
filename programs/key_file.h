// Key files for the headless runner: the keys a run is typed, one a line as
// `FRAME KEY`. KEY is a name (up down left right enter esc tab backspace
// space alt+f4 f1 ... f10), a single character (UTF-8), or a text in double
// quotes typed as one key per character, all at that frame (\" and \\ inside
// for a quote and a backslash). A `#` that begins a word outside quotes
// starts a comment; blank lines are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/text.h"

namespace ormen {

struct TimedKey {
  long frame = 0;
  Text key;  // a KeyText: code page 437, extended keys as code 0 and the scan code
  friend bool operator==(const TimedKey&, const TimedKey&) = default;
};

struct KeyFileError {
  int line = 0;  // counted from 1
  std::string message;
};

struct KeyFile {
  std::vector<TimedKey> keys;  // in the order of the file
  std::vector<KeyFileError> errors;
};

KeyFile ParseKeyFile(std::string_view contents);

// The largest key file read: as a replay, within 4 MiB (a run of hours is
// some hundred kilobytes of keys).
inline constexpr std::size_t kLargestKeyFileBytes = std::size_t{4} << 20;

// Reads and parses the key file at `path` into `keys`: "" when it could be
// read (its faults, if any, are in keys.errors), else why not ("larger than
// 4 MiB", told by its size before a byte is read, or the system's reason). A
// pipe is read up to the limit.
std::string ReadKeyFile(const std::string& path, KeyFile& keys);

// The KeyText of a key name ("up", "alt+f4", "f10", ...; any case), or the
// empty text for a word that names no key.
Text KeyOfName(std::string_view name);

}  // namespace ormen
