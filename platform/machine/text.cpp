// The code page 437 character set: its table to Unicode, the reverse look-up
// and the conversions between UTF-8 source text and code page 437 bytes.
#include "platform/machine/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ormen {
namespace {

// What each of the 256 codes shows. Codes 1 to 31 and 127 are the PC's
// graphic symbols, as the screen shows them.
// clang-format off
constexpr std::array<char32_t, 256> kUnicodeOf = {
    // 00h
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 10h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h to 7Eh: ASCII, 7Fh the house
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 80h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 90h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // A0h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // C0h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // D0h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // F0h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

using CodePointEntry = std::pair<char32_t, std::uint8_t>;

// Code points that also stand for a code: the control characters keep their
// own codes, so that Enter (13), Esc (27) and Backspace (8) survive in key
// texts written in UTF-8.
constexpr auto kExtraCodePoints = [] {
  // Codes 1 to 31 fill slots 0 to 30, and 127 takes the last one. Code 0 is left out because the
  // main table already maps it to U+0000, and a second entry would trip the assertion below.
  std::array<CodePointEntry, 32> extras{};
  for (std::uint8_t code = 1; code < 32; ++code) extras[code - 1] = {code, code};
  extras[31] = {0x7F, 0x7F};
  return extras;
}();

// Every code point with a code, sorted for binary search.
constexpr auto kCodeOf = [] {
  std::array<CodePointEntry, kUnicodeOf.size() + kExtraCodePoints.size()> entries{};
  std::size_t n = 0;
  for (std::size_t code = 0; code < kUnicodeOf.size(); ++code)
    entries[n++] = {kUnicodeOf[code], static_cast<std::uint8_t>(code)};
  for (const CodePointEntry& extra : kExtraCodePoints) entries[n++] = extra;
  // Pairs compare by code point first, which is the order the binary search in UnicodeToCp437
  // relies on. It also puts equal code points side by side for the duplicate check.
  std::sort(entries.begin(), entries.end());
  return entries;
}();

// Without this check a duplicate would go unnoticed: the look-up would settle on the lower code,
// and the other byte would no longer survive a trip through ToUtf8 and Cp437.
static_assert(std::adjacent_find(kCodeOf.begin(), kCodeOf.end(),
                                 [](const CodePointEntry& a, const CodePointEntry& b) {
                                   return a.first == b.first;
                                 }) == kCodeOf.end(),
              "a code point must stand for one code only");

// Takes the shortest form that holds the value and does not check that `cp` is a valid code point.
// U+2665 takes three bytes: 0xE0 | 2, 0x80 | 0x19 and 0x80 | 0x25, which is E2 99 A5.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// `pos` must be inside `text`, since the lead byte is read before any check. It is moved on at
// once, so a loop over malformed bytes still makes progress.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0;
  // The least value that needs this length. A smaller one is an overlong form: C0 AF decodes to
  // 0x2F, below 0x80, and is refused.
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    // A continuation byte with no lead (80 to BF), or F8 and above, which start no UTF-8
    // character.
    return kMalformedCodePoint;
  }
  // A separate cursor keeps `pos` just after the lead byte until the whole sequence has passed. In
  // C3 41 the C3 is malformed, and the next call still reads the 41 as "A".
  std::size_t next = pos;
  for (int i = 0; i < length; ++i, ++next) {
    if (next >= text.size()) return kMalformedCodePoint;
    const auto byte = static_cast<unsigned char>(text[next]);
    if ((byte & 0xC0) != 0x80) return kMalformedCodePoint;
    // Each continuation byte adds six bits: E2 99 A5 goes from 2 to 0x99 to 0x2665.
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return kMalformedCodePoint;
  pos = next;
  return value;
}

char32_t Cp437ToUnicode(std::uint8_t code) { return kUnicodeOf[code]; }

// Two code points can lead to one code: U+2665 and the control character 3 both give 3.
// kMalformedCodePoint is in no entry, so it gives -1 like any character outside the set.
int UnicodeToCp437(char32_t code_point) {
  const auto it =
      std::lower_bound(kCodeOf.begin(), kCodeOf.end(), code_point,
                       [](const CodePointEntry& entry, char32_t cp) { return entry.first < cp; });
  if (it == kCodeOf.end() || it->first != code_point) return -1;
  return it->second;
}

Text Cp437(std::string_view utf8) {
  Text out;
  // Enough for the whole result, as each character takes at least one UTF-8 byte and gives at most
  // one code.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Malformed bytes are dropped one at a time here, just as unknown characters are; a caller
    // that must notice them has to ask IsWellFormedUtf8.
    const int code = UnicodeToCp437(NextCodePoint(utf8, pos));
    if (code >= 0) out += static_cast<char>(code);
  }
  return out;
}

// An empty text counts as well-formed. The marker cannot be confused with a decoded character,
// because NextCodePoint refuses values above 0x10FFFF.
bool IsWellFormedUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (NextCodePoint(text, pos) == kMalformedCodePoint) return false;
  }
  return true;
}

// Control bytes come out as their pictures, not as controls: 13 becomes U+266A, so a line break
// does not survive as one. Only byte 0 stays a control character. Cp437 turns the result back into
// the same bytes.
std::string ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string EscapeUnprintable(std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(bytes.size());
  for (const char c : bytes) {
    // Unsigned, because a negative char would make `byte >> 4` a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a backslash in the result can only begin an
    // escape. Byte 1B becomes \x1B.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace ormen
