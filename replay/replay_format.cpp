/*
 * Turns a Replay into text and back. WriteReplay appends one line an item in a fixed order and
 * Reader expects the lines in that same order, so a change on one side needs its match on the
 * other. Reader pulls lines from a ReplayLines callable, checks each value's form and range as it
 * comes, and stops at the first fault with its line number. Optional lines are found by looking
 * one line ahead and giving the line back when it is another. The full reading and the header-only
 * one share ReadHeader.
 */
#include "replay/replay_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace ormen {

namespace {

constexpr std::string_view kMagic = "ormen-replay";
constexpr std::int32_t kMaxFrames = kLargestReplayFrames;

// Blanks and backslashes are escaped too, because a blank parts the words of a line and a
// backslash starts an escape. The bytes 0x00 0x48 come out as \x00H, a lone blank as \x20.
std::string EscapeKey(std::string_view key) {
  std::string escaped;
  for (const char c : key) {
    // Unsigned, since a plain char can be negative from 0x80 on and would then print as more than
    // two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && c != '\\') {
      escaped += c;
    } else {
      // Four characters and the terminating zero.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    }
  }
  return escaped;
}

// Gives -1 for a character that is no hex digit, which callers test before they combine two
// digits. Small letters are taken too, though EscapeKey writes capitals.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes EscapeKey. False for an empty key, a third byte, a broken escape, or a byte that
// EscapeKey would have escaped but stands here as itself.
bool UnescapeKey(std::string_view text, ReplayKey& replay_key) {
  // The game's keys are one character, or two for an extended key.
  constexpr std::size_t kLongestKey = 2;
  char key[kLongestKey];
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (text[i] == '\\') {
      // The length is tested first, so the three characters after the backslash are there before
      // they are looked at.
      if (i + 4 > text.size() || text[i + 1] != 'x') return false;
      const int high = HexDigit(text[i + 2]);
      const int low = HexDigit(text[i + 3]);
      if (high < 0 || low < 0 || size == kLongestKey) return false;
      key[size++] = static_cast<char>(high * 16 + low);
      i += 4;
    } else if (byte > 0x20 && byte < 0x7F && size < kLongestKey) {
      key[size++] = text[i];
      ++i;
    } else {
      return false;
    }
  }
  replay_key = std::string_view(key, size);
  return size > 0;
}

// A highscore name of the table: 1 to 16 bytes, padded with blanks to 16.
constexpr std::size_t kTableNameLength = 16;

// Reads the same escapes as UnescapeKey, up to 16 bytes, then pads: Anna\xA7 is five bytes and
// gets eleven blanks. An empty word is refused, so a name that was read is never empty, which in a
// Replay stands for having no "names" line.
bool UnescapeName(std::string_view text, Text& name) {
  name.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Tested before a byte is added: the sixteenth still fits, a seventeenth is refused.
    if (name.size() == kTableNameLength) return false;
    if (text[i] == '\\') {
      if (i + 4 > text.size() || text[i + 1] != 'x') return false;
      const int high = HexDigit(text[i + 2]);
      const int low = HexDigit(text[i + 3]);
      if (high < 0 || low < 0) return false;
      name += static_cast<char>(high * 16 + low);
      i += 4;
    } else if (byte > 0x20 && byte < 0x7F) {
      name += text[i];
      ++i;
    } else {
      return false;
    }
  }
  if (name.empty()) return false;
  name.resize(kTableNameLength, ' ');
  return true;
}

// Trailing blanks go, since UnescapeName pads them back. A name that is empty or all blanks
// becomes \x20, because an empty word between two separators would be refused on reading.
std::string EscapeName(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  return EscapeKey(last == std::string_view::npos ? std::string_view(" ")
                                                  : name.substr(0, last + 1));
}

// The whole text must be the number: a leading blank, a plus sign or trailing characters make it
// false, and so does a value too big for Number, such as 40000 for a 16-bit one. `value` is
// written only on success. Both bounds must have exactly the value's type for the template to be
// deduced, hence the 0L and std::int16_t{1} of the callers.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, Number low, Number high, int base = 10) {
  if (text.empty() || text.size() > 20) return false;
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
  if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
    return false;
  value = parsed;
  return true;
}

// The line's value after "name ", or false when it is another line.
bool Field(std::string_view line, std::string_view name, std::string_view& value) {
  // A line that is only the name is refused by its size, which also keeps the index of the blank
  // in range. "version " passes with an empty value, so callers judge emptiness themselves.
  if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
    return false;
  value = line.substr(name.size() + 1);
  return true;
}

// Serves one reading, from the first line on. The views it hands around point into the line last
// taken, so a value to be kept is copied or parsed before the next line is asked for.
class Reader {
 public:
  explicit Reader(const ReplayLines& lines) : lines_(lines) {}

  ReplayReading Read() {
    ReplayReading reading = ReadHeader();
    if (!reading.ok) return reading;
    reading.ok = false;
    Replay& replay = reading.replay;
    for (;;) {
      std::string_view line;
      if (!NextLine(line)) return Fault("the file ends without \"end\"");
      if (line == "end") break;
      ReplayEvent event;
      std::string_view rest;
      if (Field(line, "key", rest)) {
        // The first blank parts frame from key. A second one would fall into the key, where
        // UnescapeKey refuses it.
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos ||
            !ParseNumber(rest.substr(0, space), event.frame, 0, kMaxFrames) ||
            !UnescapeKey(rest.substr(space + 1), event.key))
          return Fault("expected \"key FRAME KEY\"");
      } else if (Field(line, "focus", rest)) {
        event.focus_loss = true;
        if (!ParseNumber(rest, event.frame, 0, kMaxFrames))
          return Fault("expected \"focus FRAME\"");
      } else {
        return Fault("expected \"key\", \"focus\" or \"end\"");
      }
      // Events on the same frame are allowed and keep their order. ReplayFeed relies on this
      // sorting: it stops at the first event that is not due.
      if (!replay.events.empty() && event.frame < replay.events.back().frame)
        return Fault("frame " + std::to_string(event.frame) +
                     " comes before the frame of the line above");
      // An event on the last frame itself is allowed: with "frames 4511", 4511 passes and 4512 is
      // a fault.
      if (event.frame > replay.frames)
        return Fault("frame " + std::to_string(event.frame) + " is past the game's end");
      replay.events.push_back(event);
    }
    // Empty lines may still follow, also those that held only "\r".
    for (std::string_view line; NextLine(line);)
      if (!line.empty()) return Fault("nothing may follow \"end\"");
    reading.ok = true;
    return reading;
  }

  // Leaves the reader just before the first event: the look for "cut" takes one line too many when
  // there is none, and gives it back for Read.
  ReplayReading ReadHeader() {
    ReplayReading reading;
    Replay& replay = reading.replay;
    std::string_view value;
    long format = 0;
    // Any number passes here, so that a replay of another format gets its own message below
    // instead of "not a replay".
    if (!Next("ormen-replay", value) || !ParseNumber(value, format, 0L, long{kMaxFrames}))
      return Fault("not a replay: the first line must be \"ormen-replay 1\"");
    if (format != kReplayFormat)
      return Fault("replay format " + EscapeUnprintable(value) +
                   " is not known (this game reads 1)");
    if (!Next("version", value) || value.empty() || value.size() > 32)
      return Fault("expected \"version TEXT\"");
    replay.version = value;
    if (!Next("difficulty", value) ||
        !ParseNumber(value, replay.difficulty, std::int16_t{1}, std::int16_t{5}))
      return Fault("expected \"difficulty N\", N from 1 to 5");
    if (NextIs("language", value)) {
      const std::optional<Language> language = LanguageOfCode(value);
      if (!language) return Fault("expected \"language en\" or \"language sv\"");
      replay.language = *language;
    }
    // Exactly 16 digits, leading zeros included, as WriteReplay prints them; every 64-bit value is
    // in range.
    if (!Next("random", value) || value.size() != 16 ||
        !ParseNumber(value, replay.random_state, std::uint64_t{0}, UINT64_MAX, 16))
      return Fault("expected \"random\" and 16 hexadecimal digits");
    if (!Next("highscores", value) || !ReadNumbers(value, replay.highscores, 0))
      return Fault("expected \"highscores\" and ten scores from 0 to 32767");
    // Without the line the names stay empty; a line that is there but wrong is a fault.
    if (NextIs("names", value) && !ReadNames(value, replay.names))
      return Fault("expected \"names\" and ten names of 1 to 16 characters");
    if (!Next("ring", value) || !ReadNumbers(value, replay.ring_start, -32768))
      return Fault("expected \"ring\" and ten numbers");
    if (!Next("table", value) || (value != "yes" && value != "no"))
      return Fault("expected \"table yes\" or \"table no\"");
    replay.entered_table = value == "yes";
    if (!Next("score", value) ||
        !ParseNumber(value, replay.score, std::int16_t{-32768}, std::int16_t{32767}))
      return Fault("expected \"score N\"");
    if (!Next("stage", value) ||
        !ParseNumber(value, replay.stage, std::int16_t{1}, std::int16_t{32767}))
      return Fault("expected \"stage N\", N from 1");
    if (!Next("frames", value) || !ParseNumber(value, replay.frames, 0L, long{kMaxFrames}))
      return Fault("expected \"frames N\", N from 0 to " + std::to_string(kMaxFrames));
    // A game that was not cut has no such line, so "cut no" is a fault.
    if (NextIs("cut", value)) {
      if (value != "yes") return Fault("expected \"cut yes\"");
      replay.cut = true;
    }
    reading.ok = true;
    return reading;
  }

 private:
  // The next line, its "\r" dropped; false at the end of the file. Either
  // way it counts as a line, so that a fault is told at it.
  bool NextLine(std::string_view& line) {
    // A line given back was counted and lost its "\r" the first time, so neither is done again.
    if (given_back_) {
      given_back_ = false;
      line = given_back_line_;
      return given_back_more_;
    }
    ++count_;
    if (!lines_(line)) return false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  // The line NextLine gave (or its end of the file) is given again next.
  void GiveBack(std::string_view line, bool more) {
    given_back_ = true;
    given_back_line_ = line;
    given_back_more_ = more;
  }

  // An optional line ("names", "language", "cut"): true with its value when
  // the next line is `name`'s; else that line is given again next.
  bool NextIs(std::string_view name, std::string_view& value) {
    std::string_view line;
    const bool more = NextLine(line);
    // The end of the file is given back as well, so the source is not asked again after it has
    // said false.
    if (more && Field(line, name, value)) return true;
    GiveBack(line, more);
    return false;
  }

  // For a line that must come next. A wrong line is not given back, as callers answer false with a
  // Fault.
  bool Next(std::string_view name, std::string_view& value) {
    std::string_view line;
    return NextLine(line) && Field(line, name, value);
  }

  // Ten whole numbers from `low` to 32767, one space apart.
  static bool ReadNumbers(std::string_view text, std::array<std::int16_t, 10>& numbers, int low) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::size_t space = text.find(' ');
      const std::string_view word = text.substr(0, space);
      if (!ParseNumber(word, numbers[i], static_cast<std::int16_t>(low), std::int16_t{32767}))
        return false;
      // The last word must be the tenth: nine numbers fail at the ninth, where no blank follows,
      // and eleven at the tenth, where one still does. Two blanks in a row give an empty word,
      // which ParseNumber refuses.
      if ((space == std::string_view::npos) != (i + 1 == numbers.size())) return false;
      if (space != std::string_view::npos) text.remove_prefix(space + 1);
    }
    return true;
  }

  // Ten names, one space apart, each as UnescapeName reads it.
  static bool ReadNames(std::string_view text, std::array<Text, 10>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t space = text.find(' ');
      if (!UnescapeName(text.substr(0, space), names[i])) return false;
      if ((space == std::string_view::npos) != (i + 1 == names.size())) return false;
      if (space != std::string_view::npos) text.remove_prefix(space + 1);
    }
    return true;
  }

  // Starts from a fresh reading, so nothing of the half-read replay gets out with a fault.
  ReplayReading Fault(std::string error) const {
    ReplayReading reading;
    reading.line = count_;
    reading.error = std::move(error);
    return reading;
  }

  // A reference: the callable must outlive the Reader.
  const ReplayLines& lines_;
  int count_ = 0;  // lines taken
  // Room for one line only: NextLine has to take it before another can be given back.
  bool given_back_ = false;
  std::string_view given_back_line_;
  bool given_back_more_ = false;
};

}  // namespace

// The order of the lines is the one ReadHeader asks for.
std::string WriteReplay(const Replay& replay) {
  // Built by appending: the browser's build leaves the streams' locale
  // machinery out, tens of kilobytes.
  std::string out;
  auto line = [&out](std::string_view name, const std::string& value) {
    out.append(name).append(" ").append(value).append("\n");
  };
  auto numbers = [&out](std::string_view name, const auto& values) {
    out.append(name);
    for (const auto value : values) out.append(" ").append(std::to_string(value));
    out.append("\n");
  };
  char random[17];
  std::snprintf(random, sizeof random, "%016llx",
                static_cast<unsigned long long>(replay.random_state));
  line(kMagic, std::to_string(kReplayFormat));
  line("version", replay.version);
  line("difficulty", std::to_string(replay.difficulty));
  // Swedish, the game's own language, is the replay without the line.
  if (replay.language != Language::kSwedish)
    out.append("language ").append(LanguageCode(replay.language)).append("\n");
  line("random", random);
  numbers("highscores", replay.highscores);
  // One name that is not empty is enough for the line; empty ones beside it are written as \x20
  // and read back as 16 blanks.
  const bool named = std::any_of(replay.names.begin(), replay.names.end(),
                                 [](const Text& name) { return !name.empty(); });
  if (named) {
    out.append("names");
    for (const Text& name : replay.names) out.append(" ").append(EscapeName(name));
    out.append("\n");
  }
  numbers("ring", replay.ring_start);
  line("table", replay.entered_table ? "yes" : "no");
  line("score", std::to_string(replay.score));
  line("stage", std::to_string(replay.stage));
  line("frames", std::to_string(replay.frames));
  if (replay.cut) out.append("cut yes\n");
  for (const ReplayEvent& event : replay.events) {
    if (event.focus_loss)
      line("focus", std::to_string(event.frame));
    else
      line("key", std::to_string(event.frame) + " " + EscapeKey(event.key.View()));
  }
  out.append("end\n");
  return out;
}

// Unused bytes stay zero, which the defaulted comparison needs, as it compares both bytes and the
// size.
ReplayKey::ReplayKey(std::string_view text) {
  size_ = static_cast<std::uint8_t>(std::min(text.size(), bytes_.size()));
  std::copy_n(text.begin(), size_, bytes_.begin());
}

ReplayReading ReadReplay(const ReplayLines& lines) { return Reader(lines).Read(); }

ReplayReading ReadReplay(std::string_view text) {
  // Split at "\n"; after the last one only a line that is not empty.
  return ReadReplay([&text](std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    // "a\nb" gives two lines and "a\n" one: once the text is used up, the next call says false.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return true;
  });
}

// Takes no line beyond the one after "frames", so the events are neither read nor checked.
ReplayReading ReadReplayHeader(const ReplayLines& lines) { return Reader(lines).ReadHeader(); }

}  // namespace ormen
