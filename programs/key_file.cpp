/*
 * Reads a script of key presses: a frame number on each line, then a key's name, a single
 * character or a quoted text. ReadKeyFile fetches the bytes for ParseKeyFile, which cuts them into
 * lines and hands those with content to ParseLine. That walks the line with a LineReader and looks
 * names up through KeyOfName. Faulty lines are gathered with their numbers, so one pass reports
 * them all.
 */
#include "programs/key_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/os/file_system.h"

namespace ormen {

namespace {

// A key without a character is two codes, a zero and its scan code: up is 0, 72.
Text Extended(int scan_code) { return Text{'\0', static_cast<char>(scan_code)}; }

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// UTF-8 bytes above 127 are where char is signed.
std::string Lower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// '\r' is a blank so that lines ending in CR LF read like those ending in LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The number of UTF-8 characters in `text` (bytes that do not continue one).
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes have the top bits 10: of the two bytes of "å", 0xC3 counts and 0xA5 does
  // not, which gives 1.
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// One line's words, read from `pos` on.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  void SkipBlanks() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
  }
  // Nothing but blanks and a comment left.
  bool AtEnd() {
    SkipBlanks();
    // '#' opens a comment only where a word would begin, so `5 #` lacks its key and that character
    // has to be quoted.
    return pos_ >= line_.size() || line_[pos_] == '#';
  }
  // Looks at `pos_` as it stands, so blanks must be skipped first; ParseLine does that through
  // AtEnd.
  bool AtQuote() const { return pos_ < line_.size() && line_[pos_] == '"'; }
  std::string_view Word() {
    SkipBlanks();
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }
  // The text between double quotes at `pos`; false when it is not closed.
  bool Quoted(std::string& text) {
    // Steps over the opening quote unseen, so call this only when AtQuote is true.
    ++pos_;
    while (pos_ < line_.size()) {
      char c = line_[pos_++];
      if (c == '"') return true;
      if (c == '\\' && pos_ < line_.size()) c = line_[pos_++];
      text += c;
    }
    return false;
  }
  // Right after a word or a closing quote: a blank, the end, nothing else.
  bool AtWordEnd() const { return pos_ >= line_.size() || IsBlank(line_[pos_]); }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// Parses one line that is not empty; the keys go to `keys`, a fault to `error`.
bool ParseLine(std::string_view line, std::vector<TimedKey>& keys, std::string& error) {
  LineReader reader(line);
  const std::string_view frame_word = reader.Word();
  long frame = 0;
  const auto [end, status] =
      std::from_chars(frame_word.data(), frame_word.data() + frame_word.size(), frame);
  // The whole word must be the number: "12x" leaves a rest, "-3" is negative, and a number too
  // large for long sets `status`.
  if (status != std::errc{} || end != frame_word.data() + frame_word.size() || frame < 0) {
    error =
        "the line must start with a frame number, not \"" + EscapeUnprintable(frame_word) + "\"";
    return false;
  }
  if (reader.AtEnd()) {
    error = "a key is missing after the frame number";
    return false;
  }
  // Kept apart until the last check has passed, so a faulty line adds no keys.
  std::vector<TimedKey> line_keys;
  if (reader.AtQuote()) {
    std::string text;
    if (!reader.Quoted(text)) {
      error = "the quoted text is not closed";
      return false;
    }
    if (!reader.AtWordEnd()) {
      error = "a blank must follow the quoted text";
      return false;
    }
    if (text.empty()) {
      error = "the quoted text is empty";
      return false;
    }
    if (!IsWellFormedUtf8(text)) {
      error = "the quoted text is not UTF-8";
      return false;
    }
    const Text codes = Cp437(text);
    // A length other than one code a character shows that something had no code. The UTF-8 check
    // comes first because the count relies on well-formed text.
    if (codes.size() != CharacterCount(text)) {
      error = "the quoted text has a character outside code page 437";
      return false;
    }
    // The characters share one frame and keep their order: `10 "ab"` gives a, then b, both at
    // frame 10.
    for (const char code : codes) line_keys.push_back({frame, Text(1, code)});
  } else {
    const std::string_view word = reader.Word();
    // Names are tried before single characters. They ignore case, while a single character keeps
    // its own, as Cp437 gets `word` unchanged.
    Text key = KeyOfName(word);
    if (key.empty() && CharacterCount(word) == 1) {
      key = Cp437(word);
      if (key.size() != 1) {
        error = "\"" + EscapeUnprintable(word) + "\" is not a code page 437 character";
        return false;
      }
    }
    if (key.empty()) {
      error = "unknown key \"" + EscapeUnprintable(word) + "\"";
      return false;
    }
    line_keys.push_back({frame, key});
  }
  if (!reader.AtEnd()) {
    error = "only one key a line";
    return false;
  }
  keys.insert(keys.end(), line_keys.begin(), line_keys.end());
  return true;
}

}  // namespace

Text KeyOfName(std::string_view name) {
  static const std::array<std::pair<std::string_view, int>, 4> kArrows{
      {{"up", 72}, {"left", 75}, {"right", 77}, {"down", 80}}};
  static const std::array<std::pair<std::string_view, char>, 5> kControls{
      {{"enter", '\r'}, {"esc", '\x1b'}, {"tab", '\t'}, {"backspace", '\b'}, {"space", ' '}}};
  const std::string lower = Lower(name);
  for (const auto& [arrow, scan] : kArrows)
    if (lower == arrow) return Extended(scan);
  for (const auto& [control, code] : kControls)
    if (lower == control) return Text(1, code);
  if (lower == "alt+f4") return Extended(107);
  // f1 to f10: scan codes 59 to 68.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int number = 0;
    const auto [end, status] =
        std::from_chars(lower.data() + 1, lower.data() + lower.size(), number);
    // "f10" gives 58 + 10 = 68; "f01", "f11" and "f1x" are refused.
    if (status == std::errc{} && end == lower.data() + lower.size() && lower[1] != '0' &&
        number >= 1 && number <= 10)
      return Extended(58 + number);
  }
  return {};
}

KeyFile ParseKeyFile(std::string_view contents) {
  KeyFile result;
  int line_number = 0;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    const std::string_view line = contents.substr(start, end - start);
    // Steps past the line break, so a final '\n' makes no extra line.
    start = end + 1;
    ++line_number;
    // Comes after the count, so that skipped lines still keep the reported line numbers right.
    if (LineReader(line).AtEnd()) continue;
    std::string error;
    if (!ParseLine(line, result.keys, error)) result.errors.push_back({line_number, error});
  }
  return result;
}

std::string ReadKeyFile(const std::string& path, KeyFile& keys) {
  // Opened as any file, so that the keys may also come through a pipe
  // (--keys <(...)), which is read only as far as the limit.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::strerror(errno);
  std::string contents;
  const int error = file_system::ReadToEnd(descriptor, contents, kLargestKeyFileBytes);
  // Closed before any return below; the result is already in `error`, so close cannot disturb it.
  close(descriptor);
  if (error == EFBIG) return "larger than " + std::to_string(kLargestKeyFileBytes >> 20) + " MiB";
  if (error != 0) return std::strerror(error);
  // An empty answer means only that the file was read: faults in its lines are in `keys.errors`,
  // which the caller must check.
  keys = ParseKeyFile(contents);
  return {};
}

}  // namespace ormen
