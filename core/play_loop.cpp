#include "core/play_loop.h"

#include <algorithm>

#include "core/cell_painter.h"
#include "core/fades.h"
#include "core/keys.h"
#include "core/playfield.h"
#include "core/stages.h"

namespace ormen {

namespace {

constexpr std::int16_t kStep = 9;
constexpr std::int16_t kPointsPerFood = 5;
constexpr int kGrowth = 10;

void Steer(PlayState& play, std::int16_t step_x, std::int16_t step_y, std::int16_t direction) {
  play.step_x = step_x;
  play.step_y = step_y;
  play.direction = direction;
}

void Pause(Game& game) {
  game.display.AnnounceSound(SoundEvent::Pause);
  // Blanks after the word cover the score line's "Poäng: #####".
  Text pause = Translated(game.language, "Pause");
  if (pause.size() < 12) pause.resize(12, ' ');
  PrintAt(game.display, kPanelLineRow, kPanelLineColumn, pause);
  WaitForKey(game);
  PrintScoreLine(game);
}

// Ten zeroed entries behind the tail: the tail stands still for ten ticks.
void Grow(Game& game) {
  PlayState& play = game.play;
  for (int i = 0; i < kGrowth; ++i) {
    play.tail_index = PreviousRingIndex(play.tail_index);
    game.ring.x[play.tail_index] = 0;
    game.ring.y[play.tail_index] = 0;
  }
}

void Eat(Game& game) {
  PlayState& play = game.play;
  play.pending_points = static_cast<std::int16_t>(play.pending_points + kPointsPerFood);
  ++play.foods_eaten;
  ExtendScoreBar(game);
  if (play.foods_eaten >= FoodQuota(game)) {
    ClearStage(game);  // which has a sound of its own
  } else {
    game.display.AnnounceSound(SoundEvent::FoodEaten);
    Grow(game);
  }
  PlaceFood(game);
}

// The stage banner and the score line; no frame passes while they are printed.
void ShowStartBanner(Game& game) {
  PrintScoreLine(game);
  PrintStageBanner(game, 20, Translatable("för att starta."));
}

}  // namespace

void ResetScoreBar(Game& game) {
  game.display.FillBox(601, 304, 604, 121, 0);
  game.display.FillBox(601, 334, 604, 305, 5);
}

void ExtendScoreBar(Game& game) {
  const PlayState& play = game.play;
  // The running score stops at kMaxScore like the score itself, so that it
  // cannot wrap below the records it beats.
  const auto total =
      static_cast<std::int16_t>(std::min<int>(play.pending_points + play.score, kMaxScore));
  for (int i = 10; i >= 1; --i) {
    if (total <= game.highscores[i].score) return;
    game.display.FillBox(601, 334, 604, static_cast<std::int16_t>(129 + 16 * i), 5);
  }
}

TickOutcome PlayTick(Game& game) {
  Display& display = game.display;
  PlayState& play = game.play;
  SnakeRing& ring = game.ring;

  // A focus lost pauses as Enter does, in the place of this tick's key; the
  // keys typed before it would end the pause at once, so they go. A turn
  // acts only at a right angle to the travel.
  Text key;
  if (display.TakeFocusLoss()) {
    DrainKeys(game);
    key = kEnterKey;
  } else {
    key = display.PollKey();
  }
  switch (DecodePlayKey(key)) {
    case PlayKey::Left:
      if (play.step_x == 0) Steer(play, -kStep, 0, kLeft);
      break;
    case PlayKey::Right:
      if (play.step_x == 0) Steer(play, kStep, 0, kRight);
      break;
    case PlayKey::Up:
      if (play.step_y == 0) Steer(play, 0, -kStep, kUp);
      break;
    case PlayKey::Down:
      if (play.step_y == 0) Steer(play, 0, kStep, kDown);
      break;
    case PlayKey::Esc:
      SettlePendingPoints(game);
      PrintScoreLine(game);
      return TickOutcome::GameOver;
    case PlayKey::Enter:
      Pause(game);
      break;
    case PlayKey::AltF4:
      return TickOutcome::Quit;
    case PlayKey::Other:
      break;
  }

  play.tail_index = NextRingIndex(play.tail_index);
  play.head_index = NextRingIndex(play.head_index);
  play.head_x = static_cast<std::int16_t>(play.head_x + play.step_x);
  play.head_y = static_cast<std::int16_t>(play.head_y + play.step_y);
  ring.x[play.head_index] = play.head_x;
  ring.y[play.head_index] = play.head_y;

  // The food's cell and the new head's cell keep their colours.
  const std::int16_t tail_x = ring.x[play.tail_index];
  const std::int16_t tail_y = ring.y[play.tail_index];
  const bool tail_is_food = tail_x == play.food_x && tail_y == play.food_y;
  const bool tail_is_head = tail_x == play.head_x && tail_y == play.head_y;
  if (!tail_is_food && !tail_is_head) CellPainter(game, tail_x, tail_y, kEraseMode, 0);

  // Points enter the score at the Difficulty's pace.
  if (play.pending_points > 0 && play.tail_index % game.difficulty == 0) {
    FeedOnePoint(game);
    PrintScoreLine(game);
  }

  if (play.head_x == play.food_x && play.head_y == play.food_y) {
    Eat(game);
  } else if (display.GetPixel(play.head_x, play.head_y) > 0) {
    // The frame, a wall or the snake's own body.
    display.AnnounceSound(SoundEvent::Crash);
    SettlePendingPoints(game);
    PrintScoreLine(game);
    return TickOutcome::GameOver;
  }

  CellPainter(game, play.head_x, play.head_y, kHeadColourBase, play.direction);
  return TickOutcome::Running;
}

void PutSnakeAtStart(PlayState& play) {
  const PlayState start;
  play.head_x = start.head_x;
  play.head_y = start.head_y;
  play.step_x = start.step_x;
  play.step_y = start.step_y;
  play.direction = start.direction;
  play.tail_index = start.tail_index;
  play.head_index = start.head_index;
}

void AnnounceGame(Game& game) {
  ResetScoreBar(game);
  // A new record starts the snake as PutSnakeAtStart does; the ring keeps
  // what the last game left, which the cleared playfield no longer shows.
  game.play = PlayState{};
  ShowStartBanner(game);
  FadeIn(game);  // the screen was faded out by the menu or the dialogue
  DrainKeys(game);
  WaitForKey(game);
}

void BeginPlay(Game& game) {
  // The window lost the focus outside play: nothing to pause.
  game.display.TakeFocusLoss();
  ClearPlayfield(game);
  PlaceFood(game);
}

TickOutcome RunPlayLoop(Game& game) {
  TickOutcome outcome = TickOutcome::Running;
  while (outcome == TickOutcome::Running) outcome = PlayTick(game);
  return outcome;
}

}  // namespace ormen
