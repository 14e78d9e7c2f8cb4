// Fuzzes the line reader (ReadLineAt), as the title pictures are read: line
// after line until the input ends. The rule it is checked against: only a CR
// ends a line, and an LF right after it belongs to that line's end; a lone LF
// is an ordinary character; at the very end there is no line left, and
// anywhere before it there is one.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/files.h"

namespace ormen::fuzz {
namespace {

// The line at `from` and where the next one starts, split at the CR.
struct Line {
  std::string_view text;
  std::size_t next = 0;
};

Line ExpectedLine(std::string_view bytes, std::size_t from) {
  const std::size_t cr = bytes.find('\r', from);
  if (cr == std::string_view::npos) return {bytes.substr(from), bytes.size()};
  const std::size_t next = cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? cr + 2 : cr + 1;
  return {bytes.substr(from, cr - from), next};
}

void CheckLine(std::string_view bytes, std::size_t from, const Text& value, std::size_t next) {
  const Line expected = ExpectedLine(bytes, from);
  if (value == expected.text && next == expected.next) return;
  Finding("the line at byte " + std::to_string(from) + " reads as \"" + Shown(value) +
          "\" up to byte " + std::to_string(next) + "; split at the CR it is \"" +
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
