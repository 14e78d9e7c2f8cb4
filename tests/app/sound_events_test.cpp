// The sounds the game announces: a whole headless run with keys, in which
// each sound comes at the frame that first shows what it marks (the menu's
// cursor moved, the score bar grown by a food, "Pause", a letter of a
// name), in the order of the run; and the play loop's own sounds (food,
// stage clear, crash) tick by tick. A run with sounds plays as one without.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/play_loop.h"
#include "core/stages.h"
#include "tests/support/bot.h"
#include "tests/support/game_fixture.h"
#include "tests/support/records_fixture.h"
#include "tests/support/screen_script.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

std::vector<SoundEvent> Kinds(const std::vector<HeadlessSound>& sounds, bool with_food) {
  std::vector<SoundEvent> kinds;
  for (const HeadlessSound& sound : sounds)
    if (with_food || sound.event != SoundEvent::FoodEaten) kinds.push_back(sound.event);
  return kinds;
}

// The first frame of each event.
std::map<SoundEvent, long> FirstFrames(const std::vector<HeadlessSound>& sounds) {
  std::map<SoundEvent, long> first;
  for (const HeadlessSound& sound : sounds) first.emplace(sound.event, sound.frame);
  return first;
}

bool CursorAt(HeadlessDisplay& d, int row) { return d.ScreenText(row, 21, 1) == "<"; }

TEST(SoundEvents, AWholeRunSoundsAtTheFramesThatShowWhatTheyMark) {
  PlayDir dir;
  HeadlessOptions options;
  options.frame_limit = 100000;
  HeadlessDisplay display(options);
  BotOptions steering;
  steering.start_games = true;
  PlayerBot bot(display, steering);
  // The score bar's pixel above its start: an empty table makes the first
  // food fill the bar to its top.
  constexpr int kBarX = 602;
  constexpr int kBarY = 290;
  Script script;
  script.Press("the main menu", MainMenuShows, {kDownKey})
      .Press("the cursor on Level", [](HeadlessDisplay& d) { return CursorAt(d, 15); }, {kUpKey})
      .Press("the cursor back on Spela", [](HeadlessDisplay& d) { return CursorAt(d, 14); },
             {kEnterKey})
      .Press("the first food eaten",
             [](HeadlessDisplay& d) { return SnakeShows(d) && d.GetPixel(kBarX, kBarY) == 5; },
             {kEnterKey})
      .Press("the pause", PauseShows, {" "})
      .Press("play again", [](HeadlessDisplay& d) { return !PauseShows(d) && SnakeShows(d); },
             {kEscKey})
      .Press("the name entry", NamePromptShows, {"a"})
      .Press("the letter", [](HeadlessDisplay& d) { return d.ScreenText(23, 56, 2) == "A_"; },
             {"1", kEnterKey})
      .Press("the question", QuestionShows, {"n"})
      .Press("the main menu again", MainMenuShows, {"a"});
  // What the screen shows, frame by frame: the first frame of each change.
  std::map<std::string, long> shown;
  bool bar_was_empty = false;
  const auto first = [&shown](const std::string& what, long frame) { shown.emplace(what, frame); };
  display.OnFrame([&](HeadlessDisplay& d) {
    if (d.CurrentMode() != VideoMode::Mode640x480x16) return;
    if (CursorAt(d, 15)) first("cursor on Level", d.Frame());
    if (shown.contains("cursor on Level") && CursorAt(d, 14)) first("cursor on Spela", d.Frame());
    const int bar = d.GetPixel(kBarX, kBarY);
    if (SnakeShows(d) && bar == 0) bar_was_empty = true;
    if (bar_was_empty && bar == 5) first("bar grown", d.Frame());
    if (PauseShows(d)) first("Pause", d.Frame());
    if (d.ScreenText(23, 56, 2) == "A_") first("A typed", d.Frame());
  });
  script.Attach(display);

  const ProgramResult result = RunProgram(display);
  ASSERT_FALSE(result.stopped) << "waiting for " << script.Waiting();
  EXPECT_EQ(result.exit_status, 0);

  const std::vector<HeadlessSound>& sounds = display.Sounds();
  EXPECT_EQ(Kinds(sounds, false),
            (std::vector<SoundEvent>{
                SoundEvent::MenuMove, SoundEvent::MenuMove, SoundEvent::MenuChoose,
                SoundEvent::Pause, SoundEvent::LetterTyped, SoundEvent::KeyRefused,
                SoundEvent::MenuChoose, SoundEvent::MenuChoose, SoundEvent::MenuChoose}));
  std::map<SoundEvent, long> first_frames = FirstFrames(sounds);
  ASSERT_TRUE(shown.contains("bar grown"));
  EXPECT_EQ(first_frames[SoundEvent::FoodEaten], shown["bar grown"]);
  EXPECT_EQ(first_frames[SoundEvent::MenuMove], shown["cursor on Level"]);
  EXPECT_EQ(sounds[1].frame, shown["cursor on Spela"]);
  EXPECT_EQ(first_frames[SoundEvent::Pause], shown["Pause"]);
  EXPECT_EQ(first_frames[SoundEvent::LetterTyped], shown["A typed"]);
  // Each at its frame's time: 60 frames a second from the first in 640x480.
  for (std::size_t i = 1; i < sounds.size(); ++i)
    EXPECT_NEAR(sounds[i].seconds - sounds[0].seconds, (sounds[i].frame - sounds[0].frame) / 60.0,
                1e-9);
}

// One tick with the food in front of the head, with `eaten` foods before it.
struct FoodCase {
  int eaten_before_quota;  // 1: this food fills the quota
  SoundEvent sound;
};

TEST(SoundEvents, AFoodSoundsAsEatenOrAsTheStageCleared) {
  for (const FoodCase& c :
       {FoodCase{2, SoundEvent::FoodEaten}, FoodCase{1, SoundEvent::StageCleared}}) {
    SCOPED_TRACE(SoundEventName(c.sound));
    CoreGame core(2);
    core.PlaceSnake({{10, 10}, {11, 10}, {12, 10}}, kRight);
    core.PutFood({13, 10});
    core.game.play.foods_eaten =
        static_cast<std::int16_t>(FoodQuota(core.game) - c.eaten_before_quota);
    // The stage clear's banner waits for a key: the run stops at its sound.
    core.display.OnFrame([](HeadlessDisplay& d) {
      if (!d.Sounds().empty()) d.Stop();
    });
    const long before = core.display.Frame();
    core.Run([&] { PlayTick(core.game); });
    ASSERT_EQ(core.display.Sounds().size(), 1u);
    EXPECT_EQ(core.display.Sounds()[0].event, c.sound);
    EXPECT_EQ(core.display.Sounds()[0].frame, before + 1) << "the tick's first frame";
  }
}

TEST(SoundEvents, ACrashSoundsAndEscDoesNot) {
  for (const bool crash : {true, false}) {
    SCOPED_TRACE(crash ? "into the frame" : "Esc");
    CoreGame core(2);
    // The head at the right edge, moving right: the next step is the frame.
    core.PlaceSnake({{31, 10}, {32, 10}, {33, 10}}, kRight);
    core.NoFood();
    if (!crash) core.display.QueueKey(kEscKey);
    const long before = core.display.Frame();
    TickOutcome outcome = TickOutcome::Running;
    core.Run([&] { outcome = PlayTick(core.game); });
    EXPECT_EQ(outcome, TickOutcome::GameOver);
    EXPECT_EQ(Kinds(core.display.Sounds(), true),
              crash ? std::vector<SoundEvent>{SoundEvent::Crash} : std::vector<SoundEvent>{});
    if (crash) {
      EXPECT_EQ(core.display.Sounds()[0].frame, before + 1);
    }
  }
}

}  // namespace
}  // namespace ormen
