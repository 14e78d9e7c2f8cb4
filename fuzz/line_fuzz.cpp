// Fuzzes the line reader (ReadLineAt), as the title pictures are read: line
// after line until the input ends. The rule it is checked against: a CR or an
// LF ends a line, and an LF right after a CR belongs to that line's end (an
// LF before a CR ends a line of its own); at the very end there is no line
// left, and anywhere before it there is one.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/files/files.h"

namespace ormen::fuzz {
namespace {

// The line at `from` and where the next one starts, split at the CR or LF.
struct Line {
  std::string_view text;
  std::size_t next = 0;
};

Line ExpectedLine(std::string_view bytes, std::size_t from) {
  const std::size_t end = bytes.find_first_of("\r\n", from);
  if (end == std::string_view::npos) return {bytes.substr(from), bytes.size()};
  const bool cr_lf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
  return {bytes.substr(from, end - from), cr_lf ? end + 2 : end + 1};
}

void CheckLine(std::string_view bytes, std::size_t from, const Text& value, std::size_t next) {
  const Line expected = ExpectedLine(bytes, from);
  if (value == expected.text && next == expected.next) return;
  Finding("the line at byte " + std::to_string(from) + " reads as \"" + Shown(value) +
          "\" up to byte " + std::to_string(next) + "; split at the line end it is \"" +
          Shown(expected.text) + "\" up to byte " + std::to_string(expected.next));
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view bytes = fuzz::InputBytes(data, size);
  fuzz::ReadToTheEnd<Text>(
      bytes, "lines", ReadLineAt,
      [bytes](std::size_t from, ReadStatus status, const Text& value, std::size_t next) {
        if (status != ReadStatus::Ok) {
          fuzz::Require(from == bytes.size(), "a line read stops before the end of the input");
          return;
        }
        fuzz::CheckLine(bytes, from, value, next);
      });
  return 0;
}
