// Where the run may end with no orderly end (the web page; the headless
// display told to end so), a Difficulty chosen and a name entered are in the
// settings file before the next screen shows; where it ends in order (the
// desktop), the settings wait for the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/program.h"
#include "core/keys.h"
#include "platform/headless/headless_display.h"
#include "tests/support/bot.h"
#include "tests/support/play_dir.h"
#include "tests/support/screen_script.h"

namespace ormen {
namespace {

using testing::PlayDir;

const std::string kNames = "\"Kalle\"\r\n\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n";
const std::string kBefore = kNames + "5\r\n";

struct ChangeCase {
  const char* what;
  bool ends_without_notice;
  bool plays;                                   // the bot steers to score points
  std::function<void(testing::Script&)> steps;  // up to the change and the next screen
  std::string settings_then;                    // namn.dat once the next screen shows
};

TEST(SettingsAtEveryChange, AChoiceIsSavedBeforeTheNextScreenWhereTheRunMayEndUnannounced) {
  using namespace testing;  // NOLINT: the screens
  const auto difficulty = [](Script& s) {
    s.Press("main menu", MainMenuShows, {"l"}).Press("difficulty menu", DifficultyMenuShows, {"s"});
  };
  const auto name = [](Script& s) {
    s.Press("main menu", MainMenuShows, {"s"})
        .Press("points scored", PointsShow, {kEscKey})
        .Press("name prompt", NamePromptShows, {"Z", "e", kEnterKey});
  };
  const ChangeCase cases[] = {
      {"Svår chosen, the run may end unannounced", true, false, difficulty, kNames + "3\r\n"},
      {"Svår chosen, the run ends in order", false, false, difficulty, kBefore},
      {"a name entered, the run may end unannounced", true, true, name,
       "\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n\"Ze\"\r\n5\r\n"},
      {"a name entered, the run ends in order", false, true, name, kBefore},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDir dir;
    dir.Write("namn.dat", kBefore);
    HeadlessOptions options;
    options.frame_limit = 60000;
    options.ends_without_notice = c.ends_without_notice;
    HeadlessDisplay display(options);
    PlayerBot bot(display, {.steer = c.plays, .start_games = c.plays});
    Script script;
    c.steps(script);
    // The next screen: back in the main menu, or the question after the
    // name; the run then stops as a killed one does, with no end of its own.
    std::string settings_then;
    const auto read_and_stop = [&](HeadlessDisplay& d) {
      settings_then = dir.Read("namn.dat");
      d.Stop();
    };
    if (c.plays)
      script.Then("the question", QuestionShows, read_and_stop);
    else
      script.Then("back in the main menu", MainMenuShows, read_and_stop);
    script.Attach(display);

    const ProgramResult result = RunProgram(display);

    ASSERT_TRUE(script.Done()) << "waited for " << script.Waiting();
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(settings_then, c.settings_then);
    EXPECT_EQ(dir.Read("namn.dat"), c.settings_then) << "nothing more saved at the stop";
  }
}

}  // namespace
}  // namespace ormen
