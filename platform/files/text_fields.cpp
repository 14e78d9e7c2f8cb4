// The text-file readers over bytes: fields and lines as the game's text files
// are cut into them, and the bytes of the lines the game writes. A line ends
// at CR LF, at a lone CR or at a lone LF, so that files written on DOS and
// on Linux read alike; an LF right after a CR belongs to that CR's line end,
// and an LF before a CR ends a line of its own. The game writes CR LF.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files/files.h"
#include "platform/machine/decimal_number.h"

namespace ormen {

namespace {

constexpr char kBlank = ' ';
constexpr char kComma = ',';
constexpr char kQuote = '"';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

bool AtEnd(const TextCursor& cursor) { return cursor.position >= cursor.bytes.size(); }

char Current(const TextCursor& cursor) { return cursor.bytes[cursor.position]; }

void SkipBlanks(TextCursor& cursor) {
  while (!AtEnd(cursor) && Current(cursor) == kBlank) ++cursor.position;
}

// Moves the cursor to the first of `terminators` from its position (or to
// the end) and returns what it passed over.
std::string_view TakeUntil(TextCursor& cursor, std::string_view terminators) {
  const std::size_t start = cursor.position;
  std::size_t end = cursor.bytes.find_first_of(terminators, start);
  if (end == std::string_view::npos) end = cursor.bytes.size();
  cursor.position = end;
  return cursor.bytes.substr(start, end - start);
}

// The bytes that start a line end.
constexpr std::string_view kLineEnds = "\r\n";

// Takes the line end the cursor stands on, if any: CR LF, CR or LF.
void TakeLineEnd(TextCursor& cursor) {
  if (AtEnd(cursor)) return;
  if (Current(cursor) == kLineFeed) {
    ++cursor.position;
    return;
  }
  if (Current(cursor) != kCarriageReturn) return;
  ++cursor.position;
  if (!AtEnd(cursor) && Current(cursor) == kLineFeed) ++cursor.position;
}

// What follows a field's value (or a quoted value's closing quote): blanks
// are skipped, then a comma is taken, or a line end; anything else is left
// for the next read.
void FinishField(TextCursor& cursor) {
  SkipBlanks(cursor);
  if (!AtEnd(cursor) && Current(cursor) == kComma) {
    ++cursor.position;
  } else {
    TakeLineEnd(cursor);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t CountDigits(std::string_view text, std::size_t from) {
  std::size_t count = 0;
  while (from + count < text.size() && IsDigit(text[from + count])) ++count;
  return count;
}

// The value of a run of decimal digits, held at a bound far beyond any
// exponent a double can take.
std::int64_t SaturatedValue(std::string_view digits) {
  constexpr std::int64_t kBound = 1'000'000'000;
  std::int64_t value = 0;
  for (const char digit : digits) value = std::min(kBound, value * 10 + (digit - '0'));
  return value;
}

// The power of ten of the first non-zero digit of `mantissa` (digits, an
// optional point, digits): 2 for "123.4" and for "00123.4", -3 for "0.00123".
// Called only for a mantissa that is not zero.
std::int64_t LeadingDigitOrder(std::string_view mantissa) {
  std::int64_t order = static_cast<std::int64_t>(std::min(mantissa.find('.'), mantissa.size())) - 1;
  for (const char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') return order;
    --order;
  }
  return order;
}

// The decimal number at the start of `field` (sign, digits, fraction,
// exponent with E or D), rounded to the nearest whole number, ties to the
// even one; 0 when the field does not start with a number.
ReadStatus FieldNumber(std::string_view field, std::int16_t& value) {
  value = 0;
  std::size_t at = 0;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
    negative = field[at] == '-';
    ++at;
  }
  std::string number;  // the unsigned number in the form from_chars reads
  const std::size_t whole_digits = CountDigits(field, at);
  number.append(field.substr(at, whole_digits));
  at += whole_digits;
  std::size_t fraction_digits = 0;
  if (at < field.size() && field[at] == '.') {
    fraction_digits = CountDigits(field, at + 1);
    number += '.';
    number.append(field.substr(at + 1, fraction_digits));
    at += 1 + fraction_digits;
  }
  if (whole_digits + fraction_digits == 0) return ReadStatus::Ok;
  if (number.front() == '.') number.insert(number.begin(), '0');
  const std::size_t mantissa_length = number.size();
  std::int64_t exponent = 0;
  if (at < field.size() &&
      (field[at] == 'E' || field[at] == 'e' || field[at] == 'D' || field[at] == 'd')) {
    std::size_t sign_at = at + 1;
    std::string sign;
    if (sign_at < field.size() && (field[sign_at] == '+' || field[sign_at] == '-')) {
      sign.assign(1, field[sign_at]);
      ++sign_at;
    }
    const std::size_t exponent_digits = CountDigits(field, sign_at);
    if (exponent_digits > 0) {
      const std::string_view digits = field.substr(sign_at, exponent_digits);
      number += 'e';
      number += sign;
      number += digits;
      exponent = SaturatedValue(digits);
      if (sign == "-") exponent = -exponent;
    }
  }

  double magnitude = 0.0;
  const auto [end, error] = ReadDecimal(number.data(), number.data() + number.size(), magnitude);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Beyond what a double holds: far too large for a whole number, or so
    // small that it rounds to 0. Which one the magnitude tells, not the
    // exponent's sign (310 digits with e-1 are still about 1e309).
    const std::string_view mantissa(number.data(), mantissa_length);
    return LeadingDigitOrder(mantissa) + exponent >= 0 ? ReadStatus::Overflow : ReadStatus::Ok;
  }
  const double rounded = std::nearbyint(negative ? -magnitude : magnitude);
  if (rounded < -32768.0 || rounded > 32767.0) return ReadStatus::Overflow;
  value = static_cast<std::int16_t>(rounded);
  return ReadStatus::Ok;
}

}  // namespace

ReadStatus ReadTextFieldAt(TextCursor& cursor, Text& value) {
  SkipBlanks(cursor);
  if (AtEnd(cursor)) return ReadStatus::PastEnd;
  if (Current(cursor) == kQuote) {
    ++cursor.position;
    value = Text(TakeUntil(cursor, "\""));
    if (AtEnd(cursor)) return ReadStatus::Ok;  // no closing quote: the rest of the file
    ++cursor.position;                         // the closing quote
    FinishField(cursor);
    return ReadStatus::Ok;
  }
  std::string_view raw = TakeUntil(cursor, ",\r\n");
  const std::size_t first = raw.find_first_not_of(" \t");
  raw = first == std::string_view::npos ? std::string_view() : raw.substr(first);
  const std::size_t last = raw.find_last_not_of(kBlank);
  raw = last == std::string_view::npos ? std::string_view() : raw.substr(0, last + 1);
  value = Text(raw);
  FinishField(cursor);
  return ReadStatus::Ok;
}

ReadStatus ReadIntegerFieldAt(TextCursor& cursor, std::int16_t& value) {
  SkipBlanks(cursor);
  if (AtEnd(cursor)) return ReadStatus::PastEnd;
  const std::string_view field = TakeUntil(cursor, " ,\r\n");
  FinishField(cursor);
  return FieldNumber(field, value);
}

ReadStatus ReadLineAt(TextCursor& cursor, Text& value) {
  if (AtEnd(cursor)) return ReadStatus::PastEnd;
  value = Text(TakeUntil(cursor, kLineEnds));
  TakeLineEnd(cursor);
  return ReadStatus::Ok;
}

std::string TextLineBytes(const Text& text) {
  std::string bytes;
  bytes.reserve(text.size() + 4);
  bytes += kQuote;
  bytes += text;
  bytes += kQuote;
  bytes += "\r\n";
  return bytes;
}

std::string IntegerLineBytes(std::int16_t value) {
  return std::to_string(static_cast<int>(value)) + "\r\n";
}

}  // namespace ormen
