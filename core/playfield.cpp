#include "core/playfield.h"

#include <algorithm>

namespace ormen {

namespace {

// Takes an int so the sum is capped before narrowing: 32767 + 5 stays 32767 instead of wrapping
// negative.
std::int16_t CappedScore(int score) {
  return static_cast<std::int16_t>(std::min<int>(score, kMaxScore));
}

}  // namespace

void DrawPlayfieldFrame(Game& game) {
  Display& display = game.display;
  display.FillBox(45, 81, 355, 381, 5);
  // The rim left in colour 5 is what PlayTick's pixel test reads as a collision.
  display.FillBox(51, 87, 349, 376, 0);
  display.DrawBoxOutline(370, 81, 605, 381, 5);   // outer panel
  display.DrawBoxOutline(375, 86, 600, 376, 5);   // inner panel
  display.DrawBoxOutline(370, 115, 605, 120, 5);  // upper divider
  display.DrawBoxOutline(370, 335, 605, 340, 5);  // lower divider
}

void ClearPlayfield(Game& game) { game.display.FillBox(51, 87, 349, 376, 0); }

void PrintScoreLine(Game& game) {
  Display& display = game.display;
  display.SetTextCursor(kPanelLineRow, kPanelLineColumn);
  display.PrintText(Translated(game.language, "Poäng:") + " ", false);
  display.PrintUsing("#####", {game.play.score});
}

void SettlePendingPoints(Game& game) {
  game.play.score = CappedScore(game.play.score + game.play.pending_points);
  game.play.pending_points = 0;
}

void FeedOnePoint(Game& game) {
  game.play.score = CappedScore(game.play.score + 1);
  // The point is spent even at the cap; PlayTick first checks that one is pending.
  --game.play.pending_points;
}

}  // namespace ormen
