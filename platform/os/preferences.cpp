/*
 * Reads the player's preferences from a small text file and writes them back. LoadPreferences
 * takes in the file and has ParsePreferences turn it into optional fields, where an unset field
 * means the file did not name it; SavePreferences goes the other way through FormatPreferences and
 * swaps the new file in by a rename. Parser and formatter must agree on keys and values, or a
 * saved file would not read back. Problems are returned as text for the caller to show, and a file
 * that does not read yields no preferences at all.
 */
#include "platform/os/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "platform/machine/text.h"
#include "platform/os/file_system.h"

namespace ormen {

namespace {

namespace fs = file_system;

constexpr const char* kComment =
    "# Ormen's preferences, saved when the game ends (key value, one a line)";
constexpr const char* kHelpHintKey = "f1_hint_shown";

// The digits test comes first because from_chars would accept a minus sign. "16384" passes and
// "007" reads as 7, while "0", "16385" and a number too big for an int are refused.
bool ParseSize(std::string_view value, int& size) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  return error == std::errc() && end == value.data() + value.size() && size >= 1 &&
         size <= kMaxPreferredSize;
}

bool ParseYesNo(std::string_view value, bool& yes) {
  if (value != "yes" && value != "no") return false;
  yes = value == "yes";
  return true;
}

std::string TooLargeFault() {
  return "larger than " + std::to_string(kMaxPreferencesBytes / 1024) + " KiB";
}

std::string_view TrimmedSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For two spaces, "a b" and a space, first is 2 and the last kept index 4, so 4 - 2 + 1 = 3
  // characters remain.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string PreferencesPath(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/')
    return std::string(xdg_config_home) + "/ormen/preferences";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/ormen/preferences";
  return {};
}

std::optional<Preferences> ParsePreferences(std::string_view text, std::string& fault) {
  if (text.size() > kMaxPreferencesBytes) {
    fault = TooLargeFault();
    return std::nullopt;
  }
  Preferences read;
  int number = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so that the number in a fault is the line an editor
    // shows.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: end is then npos, the line takes all that is
    // left, and the emptied text ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // This must come before the trimming, which strips only spaces and tabs; a "yes" with a
    // carriage return left on it would be refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimmedSpaces(line);
    if (line.empty() || line.front() == '#') continue;
    // The line is trimmed and not empty, so the key has at least one character. "width   800"
    // splits into "width" and "800".
    const std::size_t space = line.find_first_of(" \t");
    const std::string key(line.substr(0, space));
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : TrimmedSpaces(line.substr(space));
    const std::string where = "line " + std::to_string(number) + ": ";
    // The file's words as the fault quotes them, escaped.
    const std::string shown_key = EscapeUnprintable(key);
    // Tested before the key is looked up, so even an unknown key needs a value.
    if (value.empty()) {
      fault = where + "'" + shown_key + "' without a value";
      return std::nullopt;
    }
    // Whether a value may be taken for a key given before (`given`) or not.
    auto take = [&](bool given, bool ok, const std::string& wanted) {
      // A repeat is a fault even with the same value, and is told before a bad value is. Unknown
      // keys do not come through here and may repeat.
      if (given) {
        fault = where + shown_key + " given twice";
        return false;
      }
      if (!ok) {
        fault = where + shown_key + " '" + EscapeUnprintable(value) + "' is not " + wanted;
        return false;
      }
      return true;
    };
    int size = 0;
    bool yes = false;
    if (key == "width" || key == "height") {
      std::optional<int>& field = key == "width" ? read.width : read.height;
      // ParseSize fills size while the arguments are evaluated, before take runs; the field is set
      // only once take has agreed, so has_value still tells of earlier lines.
      if (!take(field.has_value(), ParseSize(value, size), "a number from 1 to 16384"))
        return std::nullopt;
      field = size;
    } else if (key == "fullscreen" || key == "sound" || key == kHelpHintKey) {
      std::optional<bool>& field = key == "fullscreen" ? read.fullscreen
                                   : key == "sound"    ? read.sound
                                                       : read.help_hint_shown;
      if (!take(field.has_value(), ParseYesNo(value, yes), "yes or no")) return std::nullopt;
      field = yes;
    } else if (key == "language") {
      const std::optional<Language> language = LanguageOfCode(value);
      if (!take(read.language.has_value(), language.has_value(), LanguageCodes()))
        return std::nullopt;
      read.language = language;
    }  // else a key of another version: ignored
  }
  // Reached only when every line was accepted; a single fault drops the values read before it.
  return read;
}

std::string FormatPreferences(const Preferences& preferences) {
  std::string text = std::string(kComment) + "\n";
  // An unset field writes no line and so stays unset when read back. A width of 800 with sound off
  // gives "width 800" and "sound no" below the comment.
  if (preferences.width) text += "width " + std::to_string(*preferences.width) + "\n";
  if (preferences.height) text += "height " + std::to_string(*preferences.height) + "\n";
  if (preferences.fullscreen)
    text += std::string("fullscreen ") + (*preferences.fullscreen ? "yes" : "no") + "\n";
  if (preferences.sound) text += std::string("sound ") + (*preferences.sound ? "yes" : "no") + "\n";
  if (preferences.language)
    text.append("language ").append(LanguageCode(*preferences.language)).append("\n");
  if (preferences.help_hint_shown)
    text += std::string(kHelpHintKey) + (*preferences.help_hint_shown ? " yes" : " no") + "\n";
  return text;
}

void RememberLanguage(Preferences& preferences, Language language) {
  // Swedish is still stored when the file names a language, since the old choice would otherwise
  // come back at the next run.
  if (language == Language::kSwedish && !preferences.language) return;
  preferences.language = language;
}

LoadedPreferences LoadPreferences(const std::string& path) {
  LoadedPreferences loaded;
  if (path.empty()) return loaded;
  // A file too large is told by its size before a byte of it is read.
  const int error = fs::ReadRegularFile(path, loaded.text, kMaxPreferencesBytes);
  if (error == ENOENT) return loaded;
  if (error == EFBIG) {
    loaded.note = "ignoring a damaged preferences file " + path + ": " + TooLargeFault();
    loaded.text.clear();
    loaded.damaged = true;
    return loaded;
  }
  // Unlike the damaged cases, damaged stays false here: the content was not seen, so nothing is
  // known to be wrong with it.
  if (error != 0) {
    loaded.note = "cannot read the preferences file " + path + ": " + fs::ErrorReason(error, path);
    loaded.text.clear();
    return loaded;
  }
  std::string fault;
  if (const std::optional<Preferences> read = ParsePreferences(loaded.text, fault)) {
    loaded.preferences = *read;
  } else {
    loaded.note = "ignoring a damaged preferences file " + path + ": " + fault;
    loaded.damaged = true;
  }
  return loaded;
}

std::string SavePreferences(const std::string& path, const Preferences& preferences) {
  // Renaming over a link would replace the link itself, so the work is done on the file it leads
  // to, with the new file in that same directory.
  const std::string target = fs::FollowLinks(path);
  const std::string why = "cannot save the preferences file " + path + ": ";
  if (const int error = fs::MakePrivateDirectories(fs::DirectoryOf(target)); error != 0)
    return why + fs::ErrorReason(error, fs::DirectoryOf(target));
  const std::string text = FormatPreferences(preferences);
  std::string part;
  const int descriptor = fs::CreateReplacement(target, 0644, part);
  if (descriptor < 0) return why + fs::ErrorReason(errno, part);
  int error =
      fs::WriteAll(descriptor, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), -1);
  // Synced before the rename; otherwise a crash could leave the final name on a file whose bytes
  // had not reached the disk.
  if (error == 0 && fsync(descriptor) != 0) error = errno;
  // Closed whatever happened before, but an earlier error is kept, as it is the cause worth
  // telling.
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(part.c_str(), target.c_str()) != 0) error = errno;
  if (error == 0) {
    fs::SyncDirectoryOf(target);
    return {};
  }
  // Whichever step failed, the new file still has its temporary name; removing it leaves the old
  // preferences as they were.
  unlink(part.c_str());
  return why + fs::ErrorReason(error, target);
}

}  // namespace ormen
