// The answers to "Vill du spela igen?" as a decision table: j and Enter play
// again, n and Esc go to the menu, both letters in either case, Alt+F4 ends
// at once, and every other key, extended keys included, is no answer.
#include <gtest/gtest.h>

#include <string>

#include "core/keys.h"
#include "records/question_step.h"
#include "tests/support/languages.h"

namespace ormen {
namespace {

TEST(QuestionStep, KeysAndTheirAnswers) {
  const struct {
    const char* label;
    Text key;
    QuestionAnswer answer;
  } cases[] = {
      {"j", "j", QuestionAnswer::PlayAgain},
      {"J", "J", QuestionAnswer::PlayAgain},
      {"Enter", kEnterKey, QuestionAnswer::PlayAgain},
      {"n", "n", QuestionAnswer::BackToMenu},
      {"N", "N", QuestionAnswer::BackToMenu},
      {"Esc", kEscKey, QuestionAnswer::BackToMenu},
      {"Alt+F4", kAltF4Key, QuestionAnswer::QuitAtOnce},
      {"no key", "", QuestionAnswer::None},
      {"y", "y", QuestionAnswer::None},
      {"q", "q", QuestionAnswer::None},
      {"k", "k", QuestionAnswer::None},
      {"K", "K", QuestionAnswer::None},
      {"space", " ", QuestionAnswer::None},
      {"å", Cp437("å"), QuestionAnswer::None},
      {"Tab", "\t", QuestionAnswer::None},
      {"F1", ExtendedKey(';'), QuestionAnswer::None},
      {"F4", ExtendedKey('>'), QuestionAnswer::None},
      {"Left", kLeftKey, QuestionAnswer::None},
      {"Right", kRightKey, QuestionAnswer::None},
      {"Up", kUpKey, QuestionAnswer::None},
      {"Down", kDownKey, QuestionAnswer::None},
      // Extended keys are not lowered: keypad + (NUL, "N") and keypad - (NUL,
      // "J") are no answer.
      {"keypad +", ExtendedKey('N'), QuestionAnswer::None},
      {"keypad -", ExtendedKey('J'), QuestionAnswer::None},
      {"extended n", ExtendedKey('n'), QuestionAnswer::None},
      {"j twice in one text", "jj", QuestionAnswer::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuestionStep(c.key), c.answer) << c.label;
  }
}

// The letters answer as the language's question shows them: "(j/n)" in
// Swedish, "(y/n)" in English; Enter and Esc in both.
TEST(QuestionStep, TheLettersFollowTheLanguage) {
  const struct {
    Language language;
    const char* key;
    QuestionAnswer answer;
  } cases[] = {
      {English(), "y", QuestionAnswer::PlayAgain},
      {English(), "Y", QuestionAnswer::PlayAgain},
      {English(), "n", QuestionAnswer::BackToMenu},
      {English(), "N", QuestionAnswer::BackToMenu},
      {English(), "j", QuestionAnswer::None},
      {English(), "J", QuestionAnswer::None},
      {English(), "\r", QuestionAnswer::PlayAgain},
      {English(), "\x1b", QuestionAnswer::BackToMenu},
      {Language::kSwedish, "y", QuestionAnswer::None},
      {Language::kSwedish, "j", QuestionAnswer::PlayAgain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << LanguageCode(c.language) << ", " << ToUtf8(c.key));
    EXPECT_EQ(QuestionStep(c.key, c.language), c.answer);
  }
  EXPECT_EQ(YesKey(English()), "y");
  EXPECT_EQ(NoKey(English()), "n");
  EXPECT_EQ(YesKey(Language::kSwedish), "j");
  EXPECT_EQ(NoKey(Language::kSwedish), "n");
}

// Every one-character key: only j, J, n, N, Enter and Esc answer.
TEST(QuestionStep, OnlySixCharactersAnswer) {
  const Text answering = Text("jJnN") + kEnterKey + kEscKey;
  for (int code = 0; code < 256; ++code) {
    const Text key(1, static_cast<char>(code));
    if (answering.find(key) != Text::npos) continue;
    EXPECT_EQ(QuestionStep(key), QuestionAnswer::None) << code;
  }
}

}  // namespace
}  // namespace ormen
