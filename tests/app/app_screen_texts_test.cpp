// Every screen of the game in every language built in: each text is its
// catalogue's translation, read back from the screen inside its box (the
// cells its place has for it), and the screen differs from the Swedish one
// nowhere outside the boxes. A pseudo-language of lengthened texts, printed
// where the game would print them, shows that the check finds a text that
// leaves its box; a catalogue that lacks a text is found too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/difficulties.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "core/stages.h"
#include "platform/machine/translation.h"
#include "platform/window/overlay_card.h"
#include "presentation/asset_check.h"
#include "presentation/footer.h"
#include "records/game_over.h"
#include "records/highscore_table.h"
#include "records/menu_steps.h"
#include "records/menus.h"
#include "records/question_step.h"
#include "tests/support/game_fixture.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::CoreGame;

// Where a text of a screen stands: its row, the column the Swedish text
// starts at (where the game's rule puts a translation: centred on the
// Swedish text's cells, or ending where it ends), and the cells from `first`
// to `last` that any translation must keep within.
struct Place {
  const char* swedish;
  int row;
  int column;
  int first;
  int last;
  bool right_aligned = false;
};

// The playfield's inside, in text cells: the stage banner, "Game Over" and
// the question are centred in it.
constexpr int kFieldFirst = 8;
constexpr int kFieldLast = 43;

// A screen the game shows: how to bring it up on a fresh game, the frame at
// which it stands complete (0: at once, without a frame), and its texts.
struct Screen {
  std::string name;
  std::function<void(CoreGame&)> show;
  long complete_at;
  std::vector<Place> places;
};

std::vector<Screen> Screens() {
  const Place level{"LEVEL:", 13, 22, 22, 27};
  const Place press{"Tryck på valfri tangent", 15, 15, kFieldFirst, kFieldLast};
  std::vector<Screen> screens = {
      {"stage banner before a game",
       [](CoreGame& core) { PrintStageBanner(core.game, 20, "för att starta."); },
       0,
       {level, press, {"för att starta.", 16, 20, kFieldFirst, kFieldLast}}},
      {"stage banner between stages",
       [](CoreGame& core) { PrintStageBanner(core.game, 18, "för att fortsätta."); },
       0,
       {level, press, {"för att fortsätta.", 16, 18, kFieldFirst, kFieldLast}}},
      {"play with the score panel",
       [](CoreGame& core) { PrintScoreLine(core.game); },
       0,
       {{"Poäng:", 23, 50, 50, 55}}},
      {"pause",
       [](CoreGame& core) {
         core.NoFood();
         core.display.QueueKey("\r");
         PlayTick(core.game);
       },
       20,
       {{"Pause", 23, 50, 50, 61}}},
      {"Game Over",
       [](CoreGame& core) { GameOverDialogue(core.game, 0); },
       60,
       {{"Game Over", 14, 22, kFieldFirst, kFieldLast}, {"Poäng:", 16, 21, 21, 26}}},
      {"the name entry",
       [](CoreGame& core) { GameOverDialogue(core.game, 100); },
       150,
       {{"Namn:", 23, 50, 50, 54}, {"Poäng:", 16, 21, 21, 26}}},
      {"the question",
       [](CoreGame& core) {
         core.display.QueueKeyAt(60, "x");
         GameOverDialogue(core.game, 0);
       },
       80,
       {{"Vill du spela igen?", 15, 17, kFieldFirst, kFieldLast},
        {"j", 16, 25, 25, 25},
        {"n", 16, 27, 27, 27}}},
      {"menu",
       [](CoreGame& core) { ChooseMainEntry(core.game); },
       40,
       {{"Spela", 14, 24, 22, 30}, {"Level", 15, 24, 22, 30}, {"Avsluta", 16, 23, 22, 30}}},
      {"Level menu",
       [](CoreGame& core) { ChooseDifficulty(core.game); },
       40,
       {{"Lätt", 14, 24, 22, 29},
        {"Mellan", 15, 23, 22, 29},
        {"Svår", 16, 24, 22, 29},
        {"Extrem", 17, 23, 22, 29}}},
      {"title show's footer",
       [](CoreGame& core) { DrawCreditsFooter(core.game, Cp437("2.01")); },
       0,
       {{kCreditLine, 27, kCreditLineLastColumn + 1 - static_cast<int>(Cp437(kCreditLine).size()),
         1, kCreditLineLastColumn, true},
        {"Ver:", 27, 65, 65, 68}}},
  };
  for (const DifficultyNames& names : kDifficulties) {
    const Difficulty difficulty = names.value;
    screens.push_back({std::string("highscore table of ") + names.word,
                       [difficulty](CoreGame& core) {
                         core.game.difficulty = difficulty;
                         ShowHeldHighscores(core.game);
                       },
                       0,
                       {{names.title, 7, 53, 53, 70}}});
  }
  return screens;
}

using Picture = std::vector<std::uint8_t>;

Picture PictureOf(const Display& display) {
  const auto frame = display.FrameBuffer();
  return Picture(frame.begin(), frame.end());
}

// Prints over a shown screen what the game would print for a language whose
// texts are `catalogue`'s: each at its place's column by the game's rule.
void PrintOver(Game& game, const Screen& screen, const Catalogue& catalogue) {
  for (const Place& place : screen.places) {
    const Text text = Translated(&catalogue, place.swedish);
    const int swedish_width = static_cast<int>(Cp437(place.swedish).size());
    const int column =
        place.right_aligned
            ? place.column + swedish_width - static_cast<int>(text.size())
            : CentredColumn(static_cast<std::int16_t>(place.column), place.swedish, text);
    PrintAt(game.display, static_cast<std::int16_t>(place.row),
            static_cast<std::int16_t>(std::max(column, 1)), text, false);
  }
}

struct Shown {
  Picture picture;
  std::vector<Text> boxes;  // each place's cells as the screen shows them
};

// Shows `screen` in `language` and reads it back; with `pseudo`, the Swedish
// screen with the pseudo-language's texts printed over it.
Shown Show(const Screen& screen, Language language, const Catalogue* pseudo = nullptr) {
  CoreGame core(2, 5000);
  core.game.language = language;
  Shown shown;
  const auto read = [&](HeadlessDisplay& display) {
    if (pseudo != nullptr) PrintOver(core.game, screen, *pseudo);
    shown.picture = PictureOf(display);
    for (const Place& place : screen.places)
      shown.boxes.push_back(
          display.ScreenTextCp437(place.row, place.first, place.last - place.first + 1));
  };
  if (screen.complete_at == 0) {
    screen.show(core);
    read(core.display);
  } else {
    core.display.OnFrame([&](HeadlessDisplay& display) {
      if (display.Frame() == screen.complete_at) {
        read(display);
        display.Stop();
      }
    });
    core.Run([&] { screen.show(core); });
  }
  return shown;
}

// Whether pixel `index` lies in a box of `screen`.
bool InABox(const Screen& screen, std::size_t index) {
  const int x = static_cast<int>(index % 640);
  const int y = static_cast<int>(index / 640);
  const int row = y / 16 + 1;
  const int column = x / 8 + 1;
  return std::any_of(screen.places.begin(), screen.places.end(), [&](const Place& place) {
    return place.row == row && column >= place.first && column <= place.last;
  });
}

// What is wrong with `screen` in a language of `catalogue`'s texts, shown as
// `shown`, beside the Swedish screen `swedish`: a text the catalogue lacks, a
// text not inside its box, the screen changed outside the boxes.
std::vector<std::string> Findings(const Screen& screen, const Catalogue& catalogue,
                                  const Shown& shown, const Shown& swedish) {
  std::vector<std::string> findings;
  for (std::size_t i = 0; i < screen.places.size(); ++i) {
    const Place& place = screen.places[i];
    const auto& entries = catalogue.entries;
    const bool translated = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
      return entry.swedish == place.swedish && !entry.text.empty();
    });
    if (!translated) {
      findings.push_back(std::string("\"") + place.swedish + "\" is missing from the catalogue");
      continue;
    }
    const Text text = Translated(&catalogue, place.swedish);
    if (shown.boxes[i].find(text) == Text::npos)
      findings.push_back("\"" + ToUtf8(text) + "\" is not inside its box, which shows \"" +
                         ToUtf8(shown.boxes[i]) + "\"");
  }
  if (shown.picture.size() != swedish.picture.size()) {
    findings.push_back("another screen size");
    return findings;
  }
  std::set<std::pair<int, int>> cells;
  for (std::size_t i = 0; i < shown.picture.size(); ++i)
    if (shown.picture[i] != swedish.picture[i] && !InABox(screen, i))
      cells.insert({static_cast<int>(i / 640 / 16 + 1), static_cast<int>(i % 640 / 8 + 1)});
  for (const auto& [row, column] : cells)
    findings.push_back("changed outside the boxes at row " + std::to_string(row) + ", column " +
                       std::to_string(column));
  return findings;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += "  " + line + "\n";
  return joined;
}

TEST(ScreenTexts, EveryCatalogueNamesALanguageOfTheGame) {
  ASSERT_FALSE(Catalogues().empty());
  EXPECT_NE(FindCatalogue("en"), nullptr);
  for (const Catalogue& catalogue : Catalogues()) {
    SCOPED_TRACE(std::string(catalogue.code));
    ASSERT_TRUE(LanguageOfCode(catalogue.code).has_value());
    EXPECT_NE(*LanguageOfCode(catalogue.code), Language::kSwedish);
  }
}

// Each catalogue translates every text the code marks, and each text of
// the screens here is one the code marks.
TEST(ScreenTexts, EveryCatalogueTranslatesEveryText) {
  const auto texts = TranslatableTexts();
  ASSERT_FALSE(texts.empty());
  for (const Catalogue& catalogue : Catalogues()) {
    for (const std::string_view swedish : texts) {
      SCOPED_TRACE(std::string(catalogue.code) + ": " + std::string(swedish));
      EXPECT_TRUE(std::any_of(catalogue.entries.begin(), catalogue.entries.end(),
                              [&](const CatalogueEntry& entry) {
                                return entry.swedish == swedish && !entry.text.empty();
                              }));
    }
  }
  for (const Screen& screen : Screens())
    for (const Place& place : screen.places)
      EXPECT_NE(std::find(texts.begin(), texts.end(), place.swedish), texts.end())
          << screen.name << ": " << place.swedish;
}

TEST(ScreenTexts, EachScreenOfEachLanguageKeepsItsTextsInTheirBoxes) {
  for (const Screen& screen : Screens()) {
    const Shown swedish = Show(screen, Language::kSwedish);
    // The Swedish screen shows its own texts where the boxes are.
    for (std::size_t i = 0; i < screen.places.size(); ++i)
      EXPECT_NE(swedish.boxes[i].find(Cp437(screen.places[i].swedish)), Text::npos)
          << screen.name << ": " << screen.places[i].swedish;
    for (const Catalogue& catalogue : Catalogues()) {
      const Shown shown = Show(screen, *LanguageOfCode(catalogue.code), nullptr);
      const std::vector<std::string> findings = Findings(screen, catalogue, shown, swedish);
      EXPECT_TRUE(findings.empty()) << screen.name << " in " << catalogue.code << ":\n"
                                    << Joined(findings);
    }
  }
}

// The pseudo-language: each Swedish text twice as long, in double brackets.
struct PseudoLanguage {
  std::vector<std::string> swedish;
  std::vector<std::string> texts;
  std::vector<CatalogueEntry> entries;
  Catalogue catalogue;

  explicit PseudoLanguage(bool lacking_one) {
    std::vector<std::string_view> marked(TranslatableTexts().begin(), TranslatableTexts().end());
    if (lacking_one) marked.erase(std::find(marked.begin(), marked.end(), "Level"));
    for (const std::string_view text : marked) {
      swedish.emplace_back(text);
      const Text cp437 = Cp437(text);
      texts.push_back("[[" + cp437 + Text(cp437.size(), '~') + "]]");
    }
    for (std::size_t i = 0; i < swedish.size(); ++i) entries.push_back({swedish[i], texts[i]});
    catalogue = {"xx", entries};
  }
};

TEST(ScreenTexts, APseudoLanguageOfLongerTextsLeavesTheBoxes) {
  const PseudoLanguage pseudo(false);
  std::set<std::string> found;
  for (const Screen& screen : Screens()) {
    const Shown swedish = Show(screen, Language::kSwedish);
    const Shown shown = Show(screen, Language::kSwedish, &pseudo.catalogue);
    const std::vector<std::string> findings = Findings(screen, pseudo.catalogue, shown, swedish);
    EXPECT_FALSE(findings.empty()) << screen.name;
    for (const std::string& finding : findings)
      if (finding.find("not inside its box") != std::string::npos) found.insert(screen.name);
  }
  EXPECT_EQ(found.size(), Screens().size()) << "each screen has a text that no longer fits";
}

TEST(ScreenTexts, ATextMissingFromACatalogueIsFound) {
  const PseudoLanguage pseudo(true);
  const Screen menu = Screens()[7];
  ASSERT_EQ(menu.name, "menu");
  const Shown swedish = Show(menu, Language::kSwedish);
  const Shown shown = Show(menu, Language::kSwedish, &pseudo.catalogue);
  const std::vector<std::string> findings = Findings(menu, pseudo.catalogue, shown, swedish);
  EXPECT_NE(std::find(findings.begin(), findings.end(), "\"Level\" is missing from the catalogue"),
            findings.end())
      << Joined(findings);
}

// The menus' letters, which choose their entries, are distinct within each
// menu in each language, and so are the question's two answers.
TEST(ScreenTexts, TheMenusLettersAreDistinctInEachLanguage) {
  for (const Language language : Languages()) {
    SCOPED_TRACE(std::string(LanguageCode(language)));
    std::set<Text> main;
    for (const char* name : kMainEntryNames) main.insert(EntryLetter(name, language));
    EXPECT_EQ(main.size(), std::size(kMainEntryNames));
    std::set<Text> difficulties;
    for (const DifficultyNames& names : kDifficulties)
      difficulties.insert(EntryLetter(names.name, language));
    EXPECT_EQ(difficulties.size(), kDifficulties.size());
    for (const Text& letter : main) EXPECT_TRUE(letter[0] >= 'a' && letter[0] <= 'z');
    for (const Text& letter : difficulties) EXPECT_TRUE(letter[0] >= 'a' && letter[0] <= 'z');
    EXPECT_NE(YesKey(language), NoKey(language));
  }
}

// The help card of each language fits the picture; the asset message of
// each fits the text screen's 80 columns.
TEST(ScreenTexts, TheHelpCardAndTheAssetMessageFitInEachLanguage) {
  for (const Language language : Languages()) {
    SCOPED_TRACE(std::string(LanguageCode(language)));
    const OverlayCard card = HelpCard(language);
    EXPECT_GE(card.place.x, 0);
    EXPECT_LE(card.place.x + card.place.width, kCardPictureWidth);
    EXPECT_GE(card.place.y, 0);
    EXPECT_LE(card.place.y + card.place.height, kCardPictureHeight);

    // In an empty directory, on the text screen of a program's start.
    const testing::PlayDir dir(false);
    HeadlessDisplay display;
    Game game(display);
    game.language = language;
    RunToEnd(display, [&] { CheckAssets(game); });
    ASSERT_FALSE(display.TerminalLines().empty());
    const std::string line = display.TerminalLines().back();
    EXPECT_EQ(line, ToUtf8(Filled(Translated(language, "%s saknas"), "palette.pal")));
    EXPECT_LE(Cp437(line).size(), 80u);
  }
}

}  // namespace
}  // namespace ormen
