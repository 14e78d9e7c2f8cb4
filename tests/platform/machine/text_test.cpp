// Code page 437 conversions: the Swedish letters, the symbols of the low
// codes, round trips of every code and what happens to characters outside the set.
#include "platform/machine/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ormen {
namespace {

struct LetterCase {
  const char* utf8;
  std::uint8_t code;
};

TEST(Cp437, SwedishLettersAndSymbolsGetTheirCodes) {
  const LetterCase cases[] = {
      {"å", 0x86}, {"ä", 0x84}, {"ö", 0x94}, {"Å", 0x8F},      {"Ä", 0x8E},
      {"Ö", 0x99}, {"é", 0x82}, {"ü", 0x81}, {"A", 0x41},      {"~", 0x7E},
      {"☺", 0x01}, {"♪", 0x0D}, {"▼", 0x1F}, {"⌂", 0x7F},      {"ß", 0xE1},
      {"█", 0xDB}, {"═", 0xCD}, {"■", 0xFE}, {"\u00A0", 0xFF},
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp437(c.utf8), Text(1, static_cast<char>(c.code)));
    EXPECT_EQ(ToUtf8(Text(1, static_cast<char>(c.code))), c.utf8);
  }
}

TEST(Cp437, GameTextBecomesItsBytes) {
  EXPECT_EQ(Cp437("Tryck på valfri tangent"), "Tryck p\x86 valfri tangent");
  EXPECT_EQ(Cp437("Lätt Svår Öl"), "L\x84tt Sv\x86r \x99l");
  EXPECT_EQ(Cp437(""), "");
}

TEST(Cp437, EveryCodeRoundTrips) {
  std::set<char32_t> seen;
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const auto code = static_cast<std::uint8_t>(value);
    const char32_t cp = Cp437ToUnicode(code);
    EXPECT_TRUE(seen.insert(cp).second) << "two codes show the same character";
    EXPECT_EQ(UnicodeToCp437(cp), value);
    const Text one(1, static_cast<char>(code));
    EXPECT_EQ(Cp437(ToUtf8(one)), one);
  }
}

TEST(Cp437, AllCodesInOneTextRoundTrip) {
  Text all;
  for (int value = 255; value >= 0; --value) all += static_cast<char>(value);
  EXPECT_EQ(Cp437(ToUtf8(all)), all);
}

TEST(Cp437, LowCodesShowThePcSymbolsAndNulStaysNul) {
  EXPECT_EQ(Cp437ToUnicode(0), U'\0');
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(13), U'♪');
  EXPECT_EQ(Cp437ToUnicode(27), U'←');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(ToUtf8(Text("\x00\x48", 2)), std::string("\0H", 2));
}

TEST(Cp437, ControlCharactersKeepTheirCodes) {
  // Key texts such as Enter, Esc and Backspace are written as control characters.
  EXPECT_EQ(Cp437("\r"), "\r");
  EXPECT_EQ(Cp437("\x1b"), "\x1b");
  EXPECT_EQ(Cp437("\b\t"), "\b\t");
  EXPECT_EQ(Cp437(std::string_view("\0H", 2)), std::string("\0H", 2));
  EXPECT_EQ(UnicodeToCp437(U'\r'), 13);
}

TEST(Cp437, CharactersOutsideTheSetAreDropped) {
  struct DropCase {
    const char* utf8;
    const char* cp437;
  };
  const DropCase cases[] = {
      {"€", ""},
      {"a€b", "ab"},
      {"Łódź",
       "\xA2"
       "d"},  // Ł and ź lie outside the set
      {"snake 🐍!", "snake !"},
      {"ø", ""},
      {"日本", ""},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp437(c.utf8), c.cp437);
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(0x110000), -1);
  EXPECT_EQ(UnicodeToCp437(0xFFFF), -1);
}

TEST(Cp437, MalformedUtf8IsDroppedWithoutEatingGoodText) {
  struct DropCase {
    std::string utf8;
    std::string cp437;
  };
  const DropCase cases[] = {
      {"a\xC3", "a"},  // cut short at the end
      {"\xC3"
       "b",
       "b"},                   // lead byte without its continuation
      {"\x80x", "x"},          // stray continuation byte
      {"\xC0\xA1!", "!"},      // overlong form of "!"
      {"\xED\xA0\x80z", "z"},  // a surrogate
      {"\xFF\xFE"
       "c\xC3\xA5",
       "c\x86"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.utf8));
    EXPECT_EQ(Cp437(c.utf8), c.cp437);
    EXPECT_FALSE(IsWellFormedUtf8(c.utf8));
  }
}

TEST(Cp437, WellFormedUtf8IsTold) {
  for (const char* utf8 : {"", "abc", "KÃ¤r", "âº", "ð", ""}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(utf8)));
    EXPECT_TRUE(IsWellFormedUtf8(utf8));
  }
}

// A file's text as a message quotes it: the printable ASCII stays, every
// other byte (controls, DEL, the high half) and the backslash become \xHH.
TEST(EscapeUnprintable, EachByteIsItselfOrItsHexCode) {
  struct Case {
    std::string bytes;
    const char* shown;
  };
  const Case cases[] = {
      {std::string(1, '\0'), "\\x00"},
      {"\x01", "\\x01"},
      {"\x07", "\\x07"},
      {"\t", "\\x09"},
      {"\n", "\\x0A"},
      {"\r", "\\x0D"},
      {"\x1b", "\\x1B"},
      {"\x1f", "\\x1F"},
      {" ", " "},
      {"!", "!"},
      {"0", "0"},
      {"A", "A"},
      {"[", "["},
      {"\\", "\\x5C"},
      {"]", "]"},
      {"z", "z"},
      {"~", "~"},
      {"\x7f", "\\x7F"},
      {"\x80", "\\x80"},
      {"\x9b", "\\x9B"},  // a CSI of eight bits
      {"\xc3\xa5", "\\xC3\\xA5"},
      {"\xff", "\\xFF"},
      {"", ""},
      {"2.01 beta", "2.01 beta"},
      // A title change and a clipboard write (OSC 0 and OSC 52).
      {"\x1b]0;pwned\x07\x1b]52;c;aGk=\x07", "\\x1B]0;pwned\\x07\\x1B]52;c;aGk=\\x07"},
      {"\x1b[2J\x1b]52;c;?\x1b\\", "\\x1B[2J\\x1B]52;c;?\\x1B\\x5C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(EscapeUnprintable(c.bytes), c.shown);
  }
  // Every byte: printable ASCII but the backslash as itself, else four
  // characters that are all printable.
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string shown = EscapeUnprintable(std::string(1, static_cast<char>(byte)));
    const bool printable = byte >= 0x20 && byte <= 0x7E && byte != '\\';
    EXPECT_EQ(shown.size(), printable ? 1U : 4U);
    for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
  }
}

}  // namespace
}  // namespace ormen
