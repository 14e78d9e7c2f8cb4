// A language is its catalogue and nothing else: this suite is built with a
// throwaway third catalogue, xx (a copy of po/en.po that the build writes
// beside po/*.po, never shipped), and finds the game taking it as it takes
// English: by its code, on the command line, in the preferences and in a
// replay, with English's texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/machine/translation.h"
#include "platform/os/preferences.h"
#include "programs/command_line.h"
#include "replay/replay_format.h"
#include "tests/support/languages.h"

namespace ormen {
namespace {

Language Xx() {
  const std::optional<Language> xx = LanguageOfCode("xx");
  EXPECT_TRUE(xx.has_value()) << "the catalogue xx is not built in";
  return xx.value_or(Language::kSwedish);
}

TEST(ThirdLanguage, ItsCodeNamesALanguageOfItsOwn) {
  ASSERT_TRUE(LanguageOfCode("xx").has_value());
  EXPECT_EQ(LanguageCode(Xx()), "xx");
  EXPECT_NE(Xx(), Language::kSwedish);
  EXPECT_NE(Xx(), English());
  EXPECT_EQ(Languages().size(), 3u);
  EXPECT_EQ(Languages().front(), Language::kSwedish);
  EXPECT_EQ(LanguageCodes(), "en, sv or xx");
}

TEST(ThirdLanguage, ItShowsItsCataloguesTexts) {
  ASSERT_FALSE(TranslatableTexts().empty());
  int unlike_swedish = 0;
  for (const std::string_view swedish : TranslatableTexts()) {
    SCOPED_TRACE(std::string(swedish));
    EXPECT_EQ(Translated(Xx(), swedish), Translated(English(), swedish));
    if (Translated(Xx(), swedish) != Translated(Language::kSwedish, swedish)) ++unlike_swedish;
  }
  EXPECT_GT(unlike_swedish, 0);
  EXPECT_EQ(Translated(Xx(), "Avsluta"), Text("Quit"));
}

TEST(ThirdLanguage, TheCommandLineTakesIt) {
  const CommandLine line = ParseCommandLine({"ormen", "--language", "xx"});
  EXPECT_EQ(line.action, CommandAction::Play) << line.error;
  EXPECT_EQ(line.language, Xx());
  const CommandLine wrong = ParseCommandLine({"ormen", "--language", "yy"});
  EXPECT_EQ(wrong.action, CommandAction::Wrong);
  EXPECT_EQ(wrong.error, "invalid language 'yy' (en, sv or xx)");
  EXPECT_NE(UsageText().find("en, sv or xx"), std::string::npos);
}

TEST(ThirdLanguage, ThePreferencesKeepIt) {
  std::string fault;
  const std::optional<Preferences> read = ParsePreferences("language xx\n", fault);
  ASSERT_TRUE(read.has_value()) << fault;
  EXPECT_EQ(read->language, Xx());
  EXPECT_NE(FormatPreferences(*read).find("\nlanguage xx\n"), std::string::npos);
  EXPECT_FALSE(ParsePreferences("language yy\n", fault).has_value());
  EXPECT_NE(fault.find("is not en, sv or xx"), std::string::npos) << fault;
}

TEST(ThirdLanguage, AReplayNotesItAndReadsItBack) {
  Replay replay;
  replay.version = "2.01";
  replay.difficulty = 2;
  replay.stage = 1;
  replay.frames = 3;
  replay.language = Xx();
  const std::string text = WriteReplay(replay);
  EXPECT_NE(text.find("difficulty 2\nlanguage xx\n"), std::string::npos) << text;
  const ReplayReading reading = ReadReplay(text);
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  EXPECT_EQ(reading.replay.language, Xx());
  EXPECT_EQ(reading.replay, replay);
}

}  // namespace
}  // namespace ormen
