// Code page 437 texts: the game's strings are byte strings in the PC's own
// character set. Source literals are written in UTF-8 and converted here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ormen {

// A text of code page 437 bytes.
using Text = std::string;

// The Unicode code point shown by code page 437 byte `code`.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 byte for a code point, or -1 when the set has none.
int UnicodeToCp437(char32_t code_point);

// UTF-8 source text to code page 437; characters outside the set are dropped.
Text Cp437(std::string_view utf8);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsWellFormedUtf8(std::string_view text);

// The code point of the UTF-8 character at `text[pos]`, `pos` moved past it;
// a malformed sequence gives kMalformedCodePoint and moves one byte on.
inline constexpr char32_t kMalformedCodePoint = 0xFFFFFFFF;
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

// Code page 437 bytes to UTF-8, for the terminal and for test output.
std::string ToUtf8(std::string_view cp437);

// Bytes of a file as a message quotes them (a replay's version, a value of
// the preferences, a word of a key file): printable ASCII, the blank to
// "~", as itself, "\" and every other byte as \xHH, as a replay's keys are
// written. No control sequence of a file (a title change, a clipboard
// write) reaches the terminal, and the bytes can be read back from it.
std::string EscapeUnprintable(std::string_view bytes);

// Case conversion changes only the letters A to Z and a to z: å, ä and ö
// and the other letters of the code page keep their case.
constexpr char LowerAsciiLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr char UpperAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace ormen
