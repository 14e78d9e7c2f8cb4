// Fuzzes the text field reader (ReadTextFieldAt), as the palette's header and
// the settings file's names are read: field after field until the input ends.
// Each read is checked against the field rules read on their own: blanks
// before a field are skipped; a quoted field runs to the next quote (or the
// end), then blanks and a comma or a line end (CR LF, CR or LF) are taken; an
// unquoted field runs to a comma, a CR or an LF, less leading blanks and tabs
// and trailing blanks. And each value, written as the game writes a text
// line, must read back as itself when it holds no quote.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/files/files.h"

namespace ormen::fuzz {
namespace {

// Past the blanks and one comma, or one line end: CR LF, CR or LF.
std::size_t AfterFieldEnd(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (at < bytes.size() && (bytes[at] == ',' || bytes[at] == '\n')) return at + 1;
  if (at < bytes.size() && bytes[at] == '\r') {
    ++at;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return at;
}

struct Expected {
  bool past_end = false;
  Text value;
  std::size_t next = 0;
};

Expected QuotedField(std::string_view bytes, std::size_t quote) {
  Expected expected;
  const std::size_t close = bytes.find('"', quote + 1);
  if (close == std::string_view::npos) {
    expected.value = Text(bytes.substr(quote + 1));
    expected.next = bytes.size();
  } else {
    expected.value = Text(bytes.substr(quote + 1, close - quote - 1));
    expected.next = AfterFieldEnd(bytes, close + 1);
  }
  return expected;
}

Expected UnquotedField(std::string_view bytes, std::size_t start) {
  Expected expected;
  std::size_t end = bytes.find_first_of(",\r\n", start);
  if (end == std::string_view::npos) end = bytes.size();
  std::size_t first = start;
  while (first < end && (bytes[first] == ' ' || bytes[first] == '\t')) ++first;
  std::size_t last = end;
  while (last > first && bytes[last - 1] == ' ') --last;
  expected.value = Text(bytes.substr(first, last - first));
  expected.next = AfterFieldEnd(bytes, end);
  return expected;
}

Expected ExpectedRead(std::string_view bytes, std::size_t from) {
  std::size_t at = from;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (at == bytes.size()) return {.past_end = true};
  return bytes[at] == '"' ? QuotedField(bytes, at) : UnquotedField(bytes, at);
}

void CheckRead(std::string_view bytes, std::size_t from, ReadStatus status, const Text& value,
               std::size_t next) {
  const Expected expected = ExpectedRead(bytes, from);
  const bool past_end = status == ReadStatus::PastEnd;
  if (status == ReadStatus::Overflow || past_end != expected.past_end ||
      (!past_end && (value != expected.value || next != expected.next))) {
    Finding("the text field at byte " + std::to_string(from) + " (" +
            Shown(bytes.substr(from, 80)) + ") reads as \"" + Shown(value) + "\" up to byte " +
            std::to_string(next) + (past_end ? " (past end)" : "") + "; the rules give \"" +
            Shown(expected.value) + "\" up to byte " + std::to_string(expected.next) +
            (expected.past_end ? " (past end)" : ""));
  }
}

// A value the game writes as a line (quoted, CR LF) reads back as itself.
void CheckWrittenLine(const Text& value) {
  if (value.find('"') != Text::npos) return;  // a quoted field cannot hold one
  const std::string line = TextLineBytes(value);
  TextCursor cursor{line, 0};
  Text read;
  if (ReadTextFieldAt(cursor, read) != ReadStatus::Ok || read != value ||
      cursor.position != line.size()) {
    Finding("the written line " + Shown(line) + " reads back as \"" + Shown(read) + "\"");
  }
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view bytes = fuzz::InputBytes(data, size);
  fuzz::ReadToTheEnd<Text>(
      bytes, "text fields", ReadTextFieldAt,
      [bytes](std::size_t from, ReadStatus status, const Text& value, std::size_t next) {
        fuzz::CheckRead(bytes, from, status, value, next);
        if (status != ReadStatus::Ok) return;
        fuzz::Require(next > from, "a text field read does not move on");
        fuzz::CheckWrittenLine(value);
      });
  return 0;
}
