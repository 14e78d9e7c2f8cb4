// Fuzzes the headless runner's key files (programs/key_file.h). Checked against
// rules of the format, not against the parser itself:
//  - a file is its lines: each line (cut at LF) parsed alone gives the keys
//    and the error that it gives inside the whole file, at its line number;
//  - a line of blanks or a comment gives nothing, any other line either keys
//    or one error, never both;
//  - the keys of a line all have the frame its first word writes in decimal;
//  - a quoted text that gives keys is well-formed UTF-8, and its keys are its
//    characters, one each;
//  - a key name gives the key the PC's keyboard gives for it: arrows and
//    Alt+F4 and F1 to F10 as code 0 and their scan codes, Enter, Esc, Tab,
//    Backspace and Space as their characters;
//  - every key can be written back, as its name or a quoted text, and that
//    file reads back as the same keys without an error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/machine/text.h"
#include "programs/key_file.h"

namespace ormen::fuzz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Lines(std::string_view contents) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    lines.push_back(contents.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Nothing but blanks, or a comment after them.
bool IsEmptyLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at == line.size() || line[at] == '#';
}

// The value of the first word as a decimal number, when it is one that a
// frame can be (at least 0; a minus sign only before a zero), else nothing.
std::optional<unsigned long long> FrameOfLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  const bool negative = at < line.size() && line[at] == '-';
  if (negative) ++at;
  unsigned long long value = 0;
  std::size_t digits = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    if (value == 0 && line[at] == '0') continue;  // leading zeros
    if (++digits > 19) return std::nullopt;       // 19 digits still fit
    value = value * 10 + static_cast<unsigned>(line[at] - '0');
  }
  const bool word_ends = at == line.size() || IsBlank(line[at]);
  const bool has_digit = at > 0 && line[at - 1] >= '0' && line[at - 1] <= '9';
  if (!word_ends || !has_digit || (negative && value != 0)) return std::nullopt;
  return value;
}

// The text between the quotes after the frame word (\" and \\ taken as a
// quote and a backslash), when the key is written that way.
std::optional<std::string> QuotedText(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  while (at < line.size() && !IsBlank(line[at])) ++at;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] != '"') return std::nullopt;
  std::string text;
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    text += line[at];
  }
  return text;
}

// The key word after the frame word, when it is not a quoted text.
std::string KeyWordOfLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  while (at < line.size() && !IsBlank(line[at])) ++at;
  while (at < line.size() && IsBlank(line[at])) ++at;
  std::size_t end = at;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::string word(line.substr(at, end - at));
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

// The key of a name, empty for a word that is none.
Text KeyOfNameByTable(const std::string& name) {
  const auto extended = [](int scan) { return Text{'\0', static_cast<char>(scan)}; };
  if (name == "up") return extended(72);
  if (name == "left") return extended(75);
  if (name == "right") return extended(77);
  if (name == "down") return extended(80);
  if (name == "alt+f4") return extended(107);
  for (int f = 1; f <= 10; ++f) {
    if (name == "f" + std::to_string(f)) return extended(58 + f);
  }
  if (name == "enter") return "\r";
  if (name == "esc") return "\x1b";
  if (name == "tab") return "\t";
  if (name == "backspace") return "\b";
  if (name == "space") return " ";
  return {};
}

void CheckNamedKey(std::string_view line, const std::vector<TimedKey>& keys) {
  const Text named = KeyOfNameByTable(KeyWordOfLine(line));
  if (named.empty() || keys.empty()) return;
  if (keys.size() != 1 || keys.front().key != named) {
    Finding("the key name in " + Shown(line) + " gives " + Shown(keys.front().key) +
            " instead of " + Shown(named));
  }
}

void CheckQuotedKeys(std::string_view line, const std::vector<TimedKey>& keys) {
  const std::optional<std::string> text = QuotedText(line);
  if (!text || keys.empty()) return;
  Text typed;
  for (const TimedKey& key : keys) typed += key.key;
  if (!IsWellFormedUtf8(*text) || typed != Cp437(*text)) {
    Finding("the quoted text " + Shown(*text) + " gives the keys " + Shown(typed));
  }
}

void CheckLine(std::string_view line, int number, const KeyFile& whole, std::size_t& key_at,
               std::size_t& error_at) {
  const KeyFile alone = ParseKeyFile(line);
  if (IsEmptyLine(line)) {
    Require(alone.keys.empty() && alone.errors.empty(), "an empty or comment line gives something");
    return;
  }
  if (alone.keys.empty() == alone.errors.empty() || alone.errors.size() > 1) {
    Finding("line " + std::to_string(number) + " (" + Shown(line) +
            ") gives keys and errors, or neither, or several errors");
  }
  CheckQuotedKeys(line, alone.keys);
  CheckNamedKey(line, alone.keys);
  for (const TimedKey& key : alone.keys) {
    const std::optional<unsigned long long> frame = FrameOfLine(line);
    if (key.frame < 0 || frame != static_cast<unsigned long long>(key.frame)) {
      Finding("a key of line " + Shown(line) + " has the frame " + std::to_string(key.frame));
    }
    if (key_at >= whole.keys.size() || !(whole.keys[key_at] == key)) {
      Finding("the keys of line " + std::to_string(number) + " are not the file's keys there");
    }
    ++key_at;
  }
  if (!alone.errors.empty()) {
    if (error_at >= whole.errors.size() || whole.errors[error_at].line != number ||
        whole.errors[error_at].message != alone.errors.front().message) {
      Finding("the error of line " + std::to_string(number) + " is not the file's error there");
    }
    ++error_at;
  }
}

// A text in double quotes as the key files write it.
std::string Quoted(const Text& key) {
  std::string quoted = "\"";
  for (const char c : ToUtf8(key)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// How the key is written in a key file: its name, or itself in quotes.
std::string KeyWord(const Text& key) {
  if (key.size() == 2 && key[0] == '\0') {
    const int scan = static_cast<unsigned char>(key[1]);
    if (scan == 72) return "up";
    if (scan == 75) return "left";
    if (scan == 77) return "right";
    if (scan == 80) return "down";
    if (scan == 107) return "alt+f4";
    if (scan >= 59 && scan <= 68) return "f" + std::to_string(scan - 58);
  }
  if (key.size() != 1) Finding("a key file gives the key " + Shown(key) + ", which has no name");
  switch (key[0]) {
    case '\r':
      return "enter";
    case '\x1b':
      return "esc";
    case '\t':
      return "tab";
    case '\b':
      return "backspace";
    case ' ':
      return "space";
    default:
      return Quoted(key);
  }
}

void CheckWrittenBack(const KeyFile& parsed) {
  std::string written;
  for (const TimedKey& key : parsed.keys) {
    written += std::to_string(key.frame) + " " + KeyWord(key.key) + "\n";
  }
  const KeyFile again = ParseKeyFile(written);
  if (!again.errors.empty() || again.keys != parsed.keys) {
    Finding("the keys written back as " + Shown(written) + " read as other keys" +
            (again.errors.empty() ? "" : ": " + again.errors.front().message));
  }
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view contents = fuzz::InputBytes(data, size);
  const KeyFile whole = ParseKeyFile(contents);
  std::size_t key_at = 0;
  std::size_t error_at = 0;
  int number = 0;
  for (const std::string_view line : fuzz::Lines(contents)) {
    fuzz::CheckLine(line, ++number, whole, key_at, error_at);
  }
  fuzz::Require(key_at == whole.keys.size() && error_at == whole.errors.size(),
                "the file gives keys or errors that none of its lines gives");
  fuzz::CheckWrittenBack(whole);
  return 0;
}
