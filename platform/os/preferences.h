// The player's preferences, kept between runs in a small text file the
// player can read and edit: the window's size, fullscreen, sound, the
// language (a file without it: Swedish), and
// whether the hint of F1 has been shown (a file without it: not yet). One
// `key value` a line after a comment line; blank lines and lines starting
// with '#' are comments, CR LF reads as LF. Keys this version does not know
// (a later version's) are ignored, and not written again. A file that does
// not read (a bad value, a key given twice, a line without a value, larger
// than kMaxPreferencesBytes) is ignored whole and written anew at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/language.h"

namespace ormen {

struct Preferences {
  std::optional<int> width = std::nullopt;  // the window's inside, out of fullscreen
  std::optional<int> height = std::nullopt;
  std::optional<bool> fullscreen = std::nullopt;
  std::optional<bool> sound = std::nullopt;
  std::optional<Language> language = std::nullopt;
  std::optional<bool> help_hint_shown = std::nullopt;
  friend bool operator==(const Preferences&, const Preferences&) = default;
};

inline constexpr int kMaxPreferredSize = 16384;  // width and height: 1 to this
inline constexpr std::size_t kMaxPreferencesBytes = 64 * 1024;

// ${XDG_CONFIG_HOME}/ormen/preferences, or ${HOME}/.config/ormen/preferences
// when XDG_CONFIG_HOME is unset, empty or relative (which the XDG rules say
// to ignore). Null arguments stand for unset variables; empty when neither
// gives a path.
std::string PreferencesPath(const char* xdg_config_home, const char* home);

// The preferences `text` holds, or nullopt with `fault` saying where and
// why it does not read ("line 3: width 'wide' is not a number from 1 to
// 16384").
std::optional<Preferences> ParsePreferences(std::string_view text, std::string& fault);
// The file's text: the comment line, then each preference that is set.
std::string FormatPreferences(const Preferences& preferences);

// The language a run was played in, kept for the next run: into
// `preferences`, unless it is Swedish and they name none, which means
// Swedish already (so a Swedish player's file stays as it was).
void RememberLanguage(Preferences& preferences, Language language);

struct LoadedPreferences {
  Preferences preferences;  // empty when the file is missing or does not read
  std::string text;         // the file as it was read ("" when missing)
  std::string note;         // one line to tell (without the program's name), or ""
  bool damaged = false;     // it did not read: to be written anew
};

// The preferences of the file at `path`: a missing file gives none and no
// note; one that cannot be read or does not read is noted and ignored.
LoadedPreferences LoadPreferences(const std::string& path);

// Writes `preferences` to `path` whole: into a new file beside it (as the
// game's saves name theirs), synced, then renamed over the old one, so that
// the file always holds its old or its new content; a symbolic link is
// replaced beside its target. Makes the missing directories (mode 0700).
// "" or the line that says why not.
std::string SavePreferences(const std::string& path, const Preferences& preferences);

}  // namespace ormen
