// Reading a decimal number into a double, rounded to the nearest as
// std::from_chars does. Where the standard library has no floating-point
// from_chars (the browser build's libc++), strtod reads it instead: the
// text callers pass is plain digits, a point, an exponent, and the C
// locale is the only one there, so both read the same double.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace ormen {

inline std::from_chars_result ReadDecimal(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  const std::string text(first, last);
  if (text.empty() || text.front() == ' ' || text.front() == '+' || text.front() == '-')
    return {first, std::errc::invalid_argument};
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  const auto used = static_cast<std::ptrdiff_t>(end - text.c_str());
  if (used == 0) return {first, std::errc::invalid_argument};
  if (errno == ERANGE) return {first + used, std::errc::result_out_of_range};
  value = read;
  return {first + used, std::errc()};
#endif
}

}  // namespace ormen
