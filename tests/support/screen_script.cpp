/*
 * Tells which screen shows by comparing the text at fixed cells, or by looking for snake cells,
 * and changes nothing, so a Script can ask at every frame.
 */
#include "tests/support/screen_script.h"

#include "tests/support/game_fixture.h"

namespace ormen::testing {

bool MainMenuShows(HeadlessDisplay& d) { return d.ScreenText(14, 24, 5) == "Spela"; }
bool DifficultyMenuShows(HeadlessDisplay& d) { return d.ScreenText(14, 24, 4) == "Lätt"; }
bool StageBannerShows(HeadlessDisplay& d) {
  return d.ScreenText(15, 15, 23) == "Tryck på valfri tangent" &&
         d.ScreenText(16, 20, 15) == "för att starta.";
}
bool NamePromptShows(HeadlessDisplay& d) { return d.ScreenText(23, 50, 7) == "Namn: _"; }
bool QuestionShows(HeadlessDisplay& d) { return d.ScreenText(15, 17, 19) == "Vill du spela igen?"; }
bool GameOverShows(HeadlessDisplay& d) { return d.ScreenText(14, 22, 9) == "Game Over"; }
bool SnakeShows(HeadlessDisplay& d) { return !SnakeCells(d).empty(); }
bool PauseShows(HeadlessDisplay& d) { return d.ScreenText(23, 50, 5) == "Pause"; }
// "Pause" and "Namn: _" use the same cells, so the first 7 must hold the label; the full 12 must
// then differ from a lone 0 in the last.
bool PointsShow(HeadlessDisplay& d) {
  return SnakeShows(d) && d.ScreenText(23, 50, 7) == "Poäng: " &&
         d.ScreenText(23, 50, 12) != "Poäng:     0";
}

}  // namespace ormen::testing
