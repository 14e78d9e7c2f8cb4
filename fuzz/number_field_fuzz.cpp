// Fuzzes the number field reader (ReadIntegerFieldAt), as the palette and the
// settings file read their numbers: field after field until the input ends.
// Each read is checked against a reading of its own: the field is cut where a
// blank, a comma, a CR or an LF ends it, its number (sign, digits, point,
// digits, exponent with E or D) is converted by strtod, rounded to the nearest
// whole number, ties to the even one, and anything whose magnitude lies
// beyond -32768..32767 (a double's range too) must stop with Overflow.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/files/files.h"

namespace ormen::fuzz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The count of digits at `text[at]` on.
std::size_t DigitsAt(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  while (at + count < text.size() && IsDigit(text[at + count])) ++count;
  return count;
}

// The number at the start of a field in the form strtod reads, or "" when
// the field starts with no digit (before or after the point): the reader
// takes such a field as 0. An exponent counts only with a digit.
std::string NumberText(std::string_view field) {
  std::size_t at = 0;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
  const std::size_t whole = DigitsAt(field, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < field.size() && field[at] == '.') {
    fraction = DigitsAt(field, at + 1);
    at += 1 + fraction;
  }
  if (whole + fraction == 0) return {};
  std::string number(field.substr(0, at));
  if (at < field.size() && std::string_view("EeDd").find(field[at]) != std::string_view::npos) {
    std::size_t digits_at = at + 1;
    if (digits_at < field.size() && (field[digits_at] == '+' || field[digits_at] == '-')) {
      ++digits_at;
    }
    const std::size_t exponent = DigitsAt(field, digits_at);
    if (exponent > 0) {
      number += 'e';
      number.append(field.substr(at + 1, digits_at + exponent - (at + 1)));
    }
  }
  return number;
}

struct Expected {
  ReadStatus status = ReadStatus::Ok;
  std::int16_t value = 0;
  std::size_t next = 0;  // where the cursor stands after a read that succeeds
};

// The value of one field by strtod.
void ExpectValue(std::string_view field, Expected& expected) {
  const std::string number = NumberText(field);
  if (number.empty()) return;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size()) {
    Finding("strtod does not read the whole number " + Shown(number));
  }
  const double rounded = std::nearbyint(parsed);  // ties to even in the default mode
  if (!std::isfinite(parsed) || rounded < -32768.0 || rounded > 32767.0) {
    expected.status = ReadStatus::Overflow;
    return;
  }
  expected.value = static_cast<std::int16_t>(rounded);
}

// One read from `from`: blanks skipped, the field up to a blank, comma, CR or
// LF, then blanks and one comma, or one line end (CR LF, CR or LF).
Expected ExpectedRead(std::string_view bytes, std::size_t from) {
  Expected expected;
  std::size_t at = from;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (at == bytes.size()) {
    expected.status = ReadStatus::PastEnd;
    return expected;
  }
  std::size_t end = bytes.find_first_of(" ,\r\n", at);
  if (end == std::string_view::npos) end = bytes.size();
  ExpectValue(bytes.substr(at, end - at), expected);
  while (end < bytes.size() && bytes[end] == ' ') ++end;
  if (end < bytes.size() && (bytes[end] == ',' || bytes[end] == '\n')) {
    ++end;
  } else if (end < bytes.size() && bytes[end] == '\r') {
    ++end;
    if (end < bytes.size() && bytes[end] == '\n') ++end;
  }
  expected.next = end;
  return expected;
}

const char* StatusName(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return "Ok";
    case ReadStatus::PastEnd:
      return "PastEnd";
    case ReadStatus::Overflow:
      return "Overflow";
  }
  return "?";
}

void CheckRead(std::string_view bytes, std::size_t from, ReadStatus status, std::int16_t value,
               std::size_t next) {
  const Expected expected = ExpectedRead(bytes, from);
  // After PastEnd or Overflow the file services stop: only a read that
  // succeeds has a value and a place to go on from.
  if (status == expected.status &&
      (status != ReadStatus::Ok || (value == expected.value && next == expected.next))) {
    return;
  }
  Finding("the number field at byte " + std::to_string(from) + " (" +
          Shown(bytes.substr(from, 80)) + ") reads as " + StatusName(status) + " " +
          std::to_string(value) + " up to byte " + std::to_string(next) + "; strtod gives " +
          StatusName(expected.status) + " " + std::to_string(expected.value) + " up to byte " +
          std::to_string(expected.next));
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view bytes = fuzz::InputBytes(data, size);
  // A file stops at Overflow; past the end nothing more is read.
  fuzz::ReadToTheEnd<std::int16_t>(
      bytes, "number fields", ReadIntegerFieldAt,
      [bytes](std::size_t from, ReadStatus status, std::int16_t value, std::size_t next) {
        fuzz::CheckRead(bytes, from, status, value, next);
      });
  return 0;
}
