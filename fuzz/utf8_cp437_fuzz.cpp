// Fuzzes the conversions between UTF-8 and code page 437 (platform/machine/text.h).
// The input is taken both ways: as UTF-8 text, and as code page 437 bytes.
// Checked against rules that need none of the conversion code:
//  - glibc's iconv decides whether the input is well-formed UTF-8, and
//    IsWellFormedUtf8 must agree;
//  - a well-formed text converts to the code of each of its characters that
//    the set holds, found in the table of Cp437ToUnicode (and the control
//    characters as their own codes), the others dropped;
//  - UTF-8 to code page 437 to UTF-8 is stable: converting the result again
//    changes nothing, and a text of the set's characters comes back as it was;
//  - any code page 437 bytes come back from UTF-8 as they were.
#include <iconv.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/machine/text.h"

namespace ormen::fuzz {
namespace {

// The code points of `utf8` as glibc decodes them; false when it is not
// well-formed UTF-8.
bool DecodeWithIconv(std::string_view utf8, std::vector<char32_t>& code_points) {
  static const iconv_t kDecoder = iconv_open("UTF-32LE", "UTF-8");
  if (kDecoder == reinterpret_cast<iconv_t>(-1)) Finding("iconv cannot decode UTF-8 here");
  iconv(kDecoder, nullptr, nullptr, nullptr, nullptr);  // a fresh state
  std::string in(utf8);
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  if (iconv(kDecoder, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0) {
    return false;
  }
  const std::size_t count = (out.size() - out_left) / 4;
  code_points.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data() + 4 * i);
    code_points.push_back(static_cast<char32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                static_cast<std::uint32_t>(bytes[3]) << 24));
  }
  return true;
}

// The code of every code point the set holds: the table's own 256, and the
// control characters 1 to 31 and 127 as their codes.
const std::map<char32_t, std::uint8_t>& CodeOf() {
  static const std::map<char32_t, std::uint8_t> kCodes = [] {
    std::map<char32_t, std::uint8_t> made;
    for (int code = 0; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      if (!made.emplace(Cp437ToUnicode(byte), byte).second) {
        Finding("two codes of code page 437 show the same character");
      }
    }
    for (int code = 1; code < 32; ++code) made.emplace(code, static_cast<std::uint8_t>(code));
    made.emplace(0x7F, 0x7F);
    return made;
  }();
  return kCodes;
}

bool IsControl(char32_t code_point) {
  return (code_point >= 1 && code_point < 32) || code_point == 0x7F;
}

// A well-formed text: the codes of its characters, and back again.
void CheckWellFormed(std::string_view utf8, const std::vector<char32_t>& code_points) {
  Text expected;
  bool all_kept = true;
  for (const char32_t code_point : code_points) {
    const auto found = CodeOf().find(code_point);
    if (found == CodeOf().end() || IsControl(code_point)) all_kept = false;
    if (found != CodeOf().end()) expected += static_cast<char>(found->second);
  }
  const Text converted = Cp437(utf8);
  if (converted != expected) {
    Finding("Cp437(" + Shown(utf8) + ") is " + Shown(converted) + ", the table gives " +
            Shown(expected));
  }
  if (all_kept && ToUtf8(converted) != utf8) {
    Finding("the text " + Shown(utf8) + " of the set's characters comes back as " +
            Shown(ToUtf8(converted)));
  }
}

// UTF-8 to code page 437 to UTF-8 is stable, for any input.
void CheckStable(std::string_view utf8) {
  const Text converted = Cp437(utf8);
  const std::string back = ToUtf8(converted);
  std::vector<char32_t> ignored;
  if (!DecodeWithIconv(back, ignored) || !IsWellFormedUtf8(back)) {
    Finding("ToUtf8 gives malformed UTF-8: " + Shown(back));
  }
  if (Cp437(back) != converted || ToUtf8(Cp437(back)) != back) {
    Finding("UTF-8 " + Shown(utf8) + " to code page 437 to UTF-8 is not stable: " +
            Shown(converted) + " then " + Shown(Cp437(back)));
  }
}

// The input's bytes as code page 437 come back from UTF-8 as they were.
void CheckCodePageRoundTrip(std::string_view cp437) {
  const std::string utf8 = ToUtf8(cp437);
  if (Cp437(utf8) != cp437) {
    Finding("code page 437 " + Shown(cp437) + " comes back from UTF-8 as " + Shown(Cp437(utf8)));
  }
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view bytes = fuzz::InputBytes(data, size);
  std::vector<char32_t> code_points;
  const bool well_formed = fuzz::DecodeWithIconv(bytes, code_points);
  if (IsWellFormedUtf8(bytes) != well_formed) {
    fuzz::Finding("IsWellFormedUtf8(" + fuzz::Shown(bytes) + ") is " +
                  (well_formed ? "false" : "true") + ", iconv says otherwise");
  }
  if (well_formed) fuzz::CheckWellFormed(bytes, code_points);
  fuzz::CheckStable(bytes);
  fuzz::CheckCodePageRoundTrip(bytes);
  return 0;
}
