// Fuzzes the preferences file (platform/os/preferences.h): the input is the
// file's text. Checked against the format, read here line by line on its own:
//  - lines end at LF (a CR before it belongs to the end); blanks are spaces
//    and tabs; a line of blanks, or whose first other character is '#', is a
//    comment;
//  - any other line is a key, up to the first blank, and a value, the rest
//    without its blanks at either end; a line without a value does not read;
//  - width and height take 1 to 16384 in decimal digits, fullscreen, sound
//    and f1_hint_shown yes or no, language en or sv; each may be given once;
//    other keys are ignored;
//  - a text over 64 KiB does not read, whatever it holds;
//  - a text that does not read tells the first line that does not read as
//    "line N: ...", and gives no preferences;
//  - what reads is written as the comment line and one line for each
//    preference set, which reads back as the same preferences and is written
//    again as the same text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/os/preferences.h"

namespace ormen::fuzz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A window size in decimal digits from 1 to 16384, else nothing.
std::optional<int> SizeValue(std::string_view value) {
  if (value.empty()) return std::nullopt;
  long number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
    if (number > 16384) return std::nullopt;
  }
  if (number < 1) return std::nullopt;
  return static_cast<int>(number);
}

std::optional<Language> LanguageValue(std::string_view value) {
  for (const Language language : Languages())
    if (LanguageCode(language) == value) return language;
  return std::nullopt;
}

std::optional<bool> YesNoValue(std::string_view value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  return std::nullopt;
}

// What the text reads as by the format: the preferences, or the number of
// the first line that does not read (0 for a text too large).
struct Reading {
  std::optional<Preferences> preferences;
  int bad_line = 0;
};

// Takes `value` into `field` unless the key was given before or the value
// is none the key takes.
template <typename Value>
bool Take(std::optional<Value>& field, const std::optional<Value>& value) {
  if (field.has_value() || !value.has_value()) return false;
  field = value;
  return true;
}

Reading ReadByFormat(std::string_view text) {
  if (text.size() > kMaxPreferencesBytes) return {};
  Preferences read;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    std::size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = Trimmed(line.substr(blank));
    bool ok = !value.empty();
    if (ok && key == "width") ok = Take(read.width, SizeValue(value));
    if (ok && key == "height") ok = Take(read.height, SizeValue(value));
    if (ok && key == "fullscreen") ok = Take(read.fullscreen, YesNoValue(value));
    if (ok && key == "sound") ok = Take(read.sound, YesNoValue(value));
    if (ok && key == "language") ok = Take(read.language, LanguageValue(value));
    if (ok && key == "f1_hint_shown") ok = Take(read.help_hint_shown, YesNoValue(value));
    if (!ok) return {std::nullopt, number};
  }
  return {read, 0};
}

std::string Describe(const Preferences& p) {
  const auto size = [](const std::optional<int>& v) { return v ? std::to_string(*v) : "-"; };
  const auto yes = [](const std::optional<bool>& v) { return v ? (*v ? "yes" : "no") : "-"; };
  const std::string language = p.language ? std::string(LanguageCode(*p.language)) : "-";
  return "width " + size(p.width) + " height " + size(p.height) + " fullscreen " +
         yes(p.fullscreen) + " sound " + yes(p.sound) + " language " + language +
         " f1_hint_shown " + yes(p.help_hint_shown);
}

void CheckWrittenBack(const Preferences& preferences) {
  const std::string written = FormatPreferences(preferences);
  Require(written.rfind("# ", 0) == 0, "the written preferences do not begin with a comment");
  std::size_t lines = 0;
  for (const char c : written) lines += c == '\n' ? 1 : 0;
  const std::size_t set = (preferences.width ? 1 : 0) + (preferences.height ? 1 : 0) +
                          (preferences.fullscreen ? 1 : 0) + (preferences.sound ? 1 : 0) +
                          (preferences.language ? 1 : 0) + (preferences.help_hint_shown ? 1 : 0);
  if (written.back() != '\n' || lines != 1 + set) {
    Finding("the preferences " + Describe(preferences) + " are written as " + Shown(written));
  }
  std::string fault;
  const std::optional<Preferences> again = ParsePreferences(written, fault);
  if (!again || !(*again == preferences)) {
    Finding("the preferences " + Describe(preferences) + " written as " + Shown(written) +
            " read back as " + (again ? Describe(*again) : "a fault: " + fault));
  }
  Require(FormatPreferences(*again) == written, "the preferences written again differ");
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view text = fuzz::InputBytes(data, size);
  std::string fault;
  const std::optional<Preferences> parsed = ParsePreferences(text, fault);
  const fuzz::Reading expected = fuzz::ReadByFormat(text);
  if (parsed.has_value() != expected.preferences.has_value()) {
    fuzz::Finding(parsed ? "a text that does not read by the format reads as " +
                               fuzz::Describe(*parsed)
                         : "a text that reads by the format is refused: " + fault);
  }
  if (!parsed) {
    const std::string where = expected.bad_line == 0
                                  ? std::string("larger than 64 KiB")
                                  : "line " + std::to_string(expected.bad_line) + ": ";
    if (fault.rfind(where, 0) != 0 || (expected.bad_line == 0 && fault != where)) {
      fuzz::Finding("the fault \"" + fault + "\" is not told at \"" + where + "\"");
    }
    return 0;
  }
  if (!(*parsed == *expected.preferences)) {
    fuzz::Finding("the text reads as " + fuzz::Describe(*parsed) + ", the format gives " +
                  fuzz::Describe(*expected.preferences));
  }
  fuzz::CheckWrittenBack(*parsed);
  return 0;
}
