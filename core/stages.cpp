#include "core/stages.h"

#include "core/cell_painter.h"
#include "core/keys.h"
#include "core/play_loop.h"
#include "core/playfield.h"

namespace ormen {

namespace {

void DrawWallRow(Game& game, std::int16_t row, std::int16_t first, std::int16_t last) {
  for (std::int16_t column = first; column <= last; ++column) WallBlock(game, column, row);
}

// The snake vanishes cell by cell from its tail to its head, a frame a cell.
void ChaseTail(Game& game) {
  PlayState& play = game.play;
  do {
    play.tail_index = NextRingIndex(play.tail_index);
    game.display.WaitVerticalRetrace();
    CellPainter(game, game.ring.x[play.tail_index], game.ring.y[play.tail_index], kEraseMode, 0);
  } while (play.tail_index != play.head_index);
}

// A cleared ring that holds only the head at the start cell.
void ResetSnake(Game& game) {
  game.ring = SnakeRing{};
  PlayState& play = game.play;
  PutSnakeAtStart(play);
  game.ring.x[play.head_index] = play.head_x;
  game.ring.y[play.head_index] = play.head_y;
}

void TurnUp(PlayState& play) {
  play.step_x = 0;
  play.step_y = -9;
  play.direction = kUp;
}

}  // namespace

std::int16_t FoodQuota(const Game& game) {
  return static_cast<std::int16_t>(game.play.quota_factor * (6 - game.difficulty));
}

int WallLayout(std::int16_t stage) { return (stage - 1) % 6; }

void PrintStageBanner(Game& game, std::int16_t column, std::string_view second_line) {
  Display& display = game.display;
  display.SetTextCursor(13, 22);
  display.PrintText(Translated(game.language, "LEVEL:") + " ", false);
  display.PrintInteger(game.play.stage);
  PrintCentred(game, 15, 15, Translatable("Tryck på valfri tangent"));
  PrintCentred(game, 16, column, second_line);
}

void ClearStage(Game& game) {
  game.display.AnnounceSound(SoundEvent::StageCleared);
  PlayState& play = game.play;
  play.foods_eaten = 0;
  SettlePendingPoints(game);
  PrintScoreLine(game);
  CellPainter(game, play.head_x, play.head_y, kHeadColourBase, play.direction);
  ChaseTail(game);
  ++play.stage;
  ResetSnake(game);
  ClearPlayfield(game);
  PrintStageBanner(game, 18, Translatable("för att fortsätta."));
  DrainKeys(game);
  WaitForKey(game);
  ClearPlayfield(game);
  BuildWalls(game);
  // The player sees the new walls before the stage starts.
  DrainKeys(game);
  WaitForKey(game);
  // The window lost the focus during the banner's waits: nothing to pause.
  game.display.TakeFocusLoss();
}

void BuildWalls(Game& game) {
  PlayState& play = game.play;
  switch (WallLayout(play.stage)) {
    case 1:  // one bar below the start cell
      DrawWallRow(game, 16, 6, 28);
      break;
    case 2:  // two upright bars beside the start column
      for (std::int16_t row = 7; row <= 26; ++row) {
        WallBlock(game, 9, row);
        WallBlock(game, 25, row);
      }
      TurnUp(play);
      break;
    case 3:  // a cross; its centre cell is drawn twice
      for (std::int16_t k = 0; k <= 22; ++k) {
        WallBlock(game, 17, static_cast<std::int16_t>(6 + k));
        WallBlock(game, static_cast<std::int16_t>(6 + k), 15);
      }
      TurnUp(play);
      break;
    case 4:  // two short upright bars between two long bars
      for (std::int16_t row = 14; row <= 20; ++row) {
        WallBlock(game, 9, row);
        WallBlock(game, 25, row);
      }
      for (std::int16_t column = 6; column <= 28; ++column) {
        WallBlock(game, column, 9);
        WallBlock(game, column, 25);
      }
      break;
    case 5:  // four bars and two diagonals running down and inwards
      DrawWallRow(game, 8, 12, 22);
      DrawWallRow(game, 14, 5, 14);
      DrawWallRow(game, 14, 20, 29);
      DrawWallRow(game, 20, 12, 22);
      for (std::int16_t k = 1; k <= 6; ++k) {
        WallBlock(game, static_cast<std::int16_t>(4 + k), static_cast<std::int16_t>(22 + k));
        WallBlock(game, static_cast<std::int16_t>(30 - k), static_cast<std::int16_t>(22 + k));
      }
      break;
    case 0:  // no walls; from here on every stage needs more food
      ++play.quota_factor;
      break;
    default:
      break;
  }
}

}  // namespace ormen
