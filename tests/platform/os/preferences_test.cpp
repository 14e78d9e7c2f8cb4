// The preferences file: where it is, what each text reads as (every key,
// comments, CR LF, keys of other versions ignored) or why it does not read,
// the text written, and the whole-file save and the load beside it.
#include "platform/os/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/languages.h"
#include "tests/support/memory_child.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace stdfs = std::filesystem;

TEST(Preferences, TheFileIsInTheConfigHome) {
  struct Case {
    const char* xdg_config_home;
    const char* home;
    const char* path;
  };
  for (const Case& c : {Case{"/x/cfg", "/home/p", "/x/cfg/ormen/preferences"},
                        Case{nullptr, "/home/p", "/home/p/.config/ormen/preferences"},
                        Case{"", "/home/p", "/home/p/.config/ormen/preferences"},
                        Case{"relative", "/home/p", "/home/p/.config/ormen/preferences"},
                        Case{nullptr, nullptr, ""}, Case{nullptr, "", ""}}) {
    EXPECT_EQ(PreferencesPath(c.xdg_config_home, c.home), c.path);
  }
}

// What a text reads as, as one comparable line: each field set, or the fault.
std::string ReadAs(const std::string& text) {
  std::string fault;
  const std::optional<Preferences> read = ParsePreferences(text, fault);
  if (!read) return "fault: " + fault;
  std::string shown;
  if (read->width) shown += " width=" + std::to_string(*read->width);
  if (read->height) shown += " height=" + std::to_string(*read->height);
  if (read->fullscreen) shown += std::string(" fullscreen=") + (*read->fullscreen ? "yes" : "no");
  if (read->sound) shown += std::string(" sound=") + (*read->sound ? "yes" : "no");
  if (read->language) shown += " language=" + std::string(LanguageCode(*read->language));
  if (read->help_hint_shown)
    shown += std::string(" hint=") + (*read->help_hint_shown ? "yes" : "no");
  return shown.empty() ? "none" : shown.substr(1);
}

TEST(Preferences, EachTextReadsAsItsPreferencesOrTellsItsFault) {
  struct Case {
    const char* text;
    const char* read;
  };
  const Case cases[] = {
      {"", "none"},
      {"# a comment only\n", "none"},
      {"width 920\nheight 690\nfullscreen no\nsound yes\n",
       "width=920 height=690 fullscreen=no sound=yes"},
      {"fullscreen yes\nsound no", "fullscreen=yes sound=no"},  // no last line end
      {"width 1\nheight 16384\n", "width=1 height=16384"},
      {"\r\n# x\r\n  width   800  \r\n\theight 600\r\n", "width=800 height=600"},
      {"zoom 3\nwidth 700\nsound yes\n", "width=700 sound=yes"},  // another version's key
      {"sound no\nf1_hint_shown yes\n", "sound=no hint=yes"},
      {"f1_hint_shown no\n", "hint=no"},
      {"sound no\nlanguage en\n", "sound=no language=en"},
      {"language sv\n", "language=sv"},
      {"language EN\n", "fault: line 1: language 'EN' is not en or sv"},
      {"language de\n", "fault: line 1: language 'de' is not en or sv"},
      {"language en\nlanguage sv\n", "fault: line 2: language given twice"},
      {"f1_hint_shown maybe\n", "fault: line 1: f1_hint_shown 'maybe' is not yes or no"},
      {"f1_hint_shown yes\nf1_hint_shown yes\n", "fault: line 2: f1_hint_shown given twice"},
      {"width 0\n", "fault: line 1: width '0' is not a number from 1 to 16384"},
      {"\nheight 16385\n", "fault: line 2: height '16385' is not a number from 1 to 16384"},
      {"width -5\n", "fault: line 1: width '-5' is not a number from 1 to 16384"},
      {"width 8e2\n", "fault: line 1: width '8e2' is not a number from 1 to 16384"},
      {"width 99999999999999999999\n",
       "fault: line 1: width '99999999999999999999' is not a number from 1 to 16384"},
      {"fullscreen 1\n", "fault: line 1: fullscreen '1' is not yes or no"},
      {"sound YES\n", "fault: line 1: sound 'YES' is not yes or no"},
      {"sound yes\nwidth 3\nsound no\n", "fault: line 3: sound given twice"},
      {"width\n", "fault: line 1: 'width' without a value"},
      {"fullscreen   \n", "fault: line 1: 'fullscreen' without a value"},
      {"zoom\n", "fault: line 1: 'zoom' without a value"},
      {"width 800 600\n", "fault: line 1: width '800 600' is not a number from 1 to 16384"},
      // The file's words are quoted escaped: no control byte reaches the terminal.
      {"sound \x1b]0;pwned\x07\n", "fault: line 1: sound '\\x1B]0;pwned\\x07' is not yes or no"},
      {"\x1b]52;c;aGk=\x07\n", "fault: line 1: '\\x1B]52;c;aGk=\\x07' without a value"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAs(c.text), c.read) << c.text;
  EXPECT_EQ(ReadAs(std::string(kMaxPreferencesBytes + 1, '#')), "fault: larger than 64 KiB");
}

TEST(Preferences, WhatIsWrittenReadsBackTheSame) {
  const Preferences all{.width = 1000,
                        .height = 750,
                        .fullscreen = true,
                        .sound = false,
                        .language = English(),
                        .help_hint_shown = true};
  EXPECT_EQ(FormatPreferences(all),
            "# Ormen's preferences, saved when the game ends (key value, one a line)\n"
            "width 1000\nheight 750\nfullscreen yes\nsound no\nlanguage en\nf1_hint_shown yes\n");
  for (const Preferences& p :
       {all, Preferences{}, Preferences{.fullscreen = false}, Preferences{.sound = true},
        Preferences{.width = 5, .height = 7}, Preferences{.language = Language::kSwedish}}) {
    std::string fault;
    EXPECT_EQ(ParsePreferences(FormatPreferences(p), fault), p) << FormatPreferences(p);
  }
}

// A run's language is kept for the next run; Swedish, the default, is
// written only where the file named a language before.
TEST(Preferences, ARunsLanguageIsRememberedAndSwedishLeavesAFileWithoutOneAsItWas) {
  struct Case {
    std::optional<Language> before;
    Language played;
    std::optional<Language> after;
  };
  const Case cases[] = {
      {std::nullopt, Language::kSwedish, std::nullopt},    {std::nullopt, English(), English()},
      {English(), Language::kSwedish, Language::kSwedish}, {English(), English(), English()},
      {Language::kSwedish, English(), English()},
  };
  for (const Case& c : cases) {
    Preferences preferences{.sound = true, .language = c.before};
    const std::string before = FormatPreferences(preferences);
    RememberLanguage(preferences, c.played);
    EXPECT_EQ(preferences.language, c.after) << before;
    EXPECT_EQ(preferences.sound, true);
    if (!c.before && c.played == Language::kSwedish) {
      EXPECT_EQ(FormatPreferences(preferences), before);
    }
  }
}

TEST(Preferences, ASaveReplacesTheWholeFileAndALoadReadsIt) {
  testing::PlayDir dir(false);
  const std::string path = (dir.path() / "config/ormen/preferences").string();
  EXPECT_EQ(LoadPreferences(path).note, "") << "a missing file is no fault";
  EXPECT_EQ(LoadPreferences(path).preferences, Preferences{});

  const Preferences first{.width = 800, .height = 600, .fullscreen = false};
  ASSERT_EQ(SavePreferences(path, first), "");
  EXPECT_EQ((stdfs::status(dir.path() / "config/ormen").permissions() & stdfs::perms::all),
            stdfs::perms::owner_all);
  LoadedPreferences loaded = LoadPreferences(path);
  EXPECT_EQ(loaded.preferences, first);
  EXPECT_EQ(loaded.text, FormatPreferences(first));
  EXPECT_FALSE(loaded.damaged);

  // Replaced by a rename: a descriptor of the old file still reads the old text.
  const Preferences second{.fullscreen = true, .sound = true};
  const int old_file = open(path.c_str(), O_RDONLY);
  ASSERT_GE(old_file, 0);
  ASSERT_EQ(SavePreferences(path, second), "");
  char old_text[16] = {};
  ASSERT_GT(read(old_file, old_text, sizeof old_text - 1), 0);
  close(old_file);
  EXPECT_EQ(std::string(old_text).substr(0, 14), FormatPreferences(first).substr(0, 14));
  EXPECT_EQ(LoadPreferences(path).preferences, second);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir.path() / "config/ormen"))
    ++entries;
  EXPECT_EQ(entries, 1) << "no new file left beside it";

  // A damaged file is noted with its path and line, and read as none.
  dir.Write("config/ormen/preferences", "# mine\nwidth wide\n");
  loaded = LoadPreferences(path);
  EXPECT_EQ(loaded.note, "ignoring a damaged preferences file " + path +
                             ": line 2: width 'wide' is not a number from 1 to 16384");
  EXPECT_TRUE(loaded.damaged);
  EXPECT_EQ(loaded.preferences, Preferences{});

  // A symbolic link stays, its target is replaced.
  stdfs::rename(path, dir.path() / "kept");
  stdfs::create_symlink(dir.path() / "kept", path);
  ASSERT_EQ(SavePreferences(path, first), "");
  EXPECT_TRUE(stdfs::is_symlink(path));
  EXPECT_EQ(testing::ReadWholeFile(dir.path() / "kept"), FormatPreferences(first));

  // A directory where the file would be: told, nothing else harmed.
  const std::string blocked = (dir.path() / "kept").string() + "/preferences";
  EXPECT_EQ(SavePreferences(blocked, first)
                .rfind("cannot save the preferences file " + blocked + ": ", 0),
            0u);
}

// A file over the 64 KiB limit is told as damaged by its size before a byte
// of it is read: one of a gigabyte (sparse, nothing of it written) costs no
// memory. One of 64 KiB still reads.
TEST(Preferences, AFileOverItsLimitIsRefusedByItsSizeUnread) {
  testing::PlayDir dir(false);
  const std::string path = (dir.path() / "preferences").string();
  const std::string text = FormatPreferences({.width = 800, .sound = true});
  const std::string damaged =
      "ignoring a damaged preferences file " + path + ": larger than 64 KiB";
  struct Case {
    std::uint64_t size;
    const char* note;
  };
  for (const Case& c : {Case{kMaxPreferencesBytes, ""}, Case{kMaxPreferencesBytes + 1, "damaged"},
                        Case{testing::kGiB, "damaged"}}) {
    SCOPED_TRACE(c.size);
    // The preferences, then a comment line as long as the size asks.
    dir.Write("preferences", text + "#");
    stdfs::resize_file(path, c.size - 1);
    {
      const int file = open(path.c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(file, 0);
      ASSERT_EQ(write(file, "\n", 1), 1);
      close(file);
    }
    const testing::ChildRun run = testing::RunInChild(256 * testing::kMiB, [&path] {
      const LoadedPreferences loaded = LoadPreferences(path);
      return loaded.note + "|" + (loaded.damaged ? "yes" : "no") + "|" +
             std::to_string(loaded.text.size()) + "|" + (loaded.preferences.sound ? "sound" : "");
    });
    ASSERT_TRUE(run.ended) << "the child ended with status " << run.exit_status << ", signal "
                           << run.signal;
    if (std::string(c.note).empty()) {
      EXPECT_EQ(run.told, "|no|" + std::to_string(c.size) + "|sound");
    } else {
      EXPECT_EQ(run.told, damaged + "|yes|0|");
      EXPECT_GE(run.grown, 0);
      EXPECT_LT(run.grown, std::int64_t{64} * 1024 * 1024) << "bytes of memory taken";
    }
  }
}

}  // namespace
}  // namespace ormen
