// Every game played is kept as a replay: recorded from the stage banner's
// key to the game's end, saved into replays/ of the play directory when it
// ends, the old ones pruned (replay/replay_store.h). A game ended in its
// middle by an orderly end (the window closed, SIGINT, SIGTERM, SIGHUP) is
// kept too, cut where it was ended; after a fatal stop or a headless run
// stopped by its frame limit nothing is kept.
#pragma once

#include "core/game.h"
#include "core/play_loop.h"
#include "replay/replay_format.h"
#include "replay/replay_routes.h"

namespace ormen {

class GameRecording {
 public:
  // The game starts now (after AnnounceGame, before BeginPlay).
  explicit GameRecording(Game& game);
  // Keeps the replay of a game not finished while an orderly end unwinds.
  ~GameRecording();
  GameRecording(const GameRecording&) = delete;
  GameRecording& operator=(const GameRecording&) = delete;

  // The replay of the game as it ended.
  Replay Finish();

 private:
  // The replay of the game as far as it went, marked cut.
  Replay Cut();

  Game& game_;
  Replay replay_;
  ReplayRecorder recorder_;
  bool finished_ = false;
};

// Saves the replay and prunes the others, under the play directory's lock
// (platform/files/shared_saves.h); a replay that cannot be saved is told on
// standard error and the game goes on.
void KeepReplay(Display& display, const Replay& replay);

// Removes the new replay files that saves killed before their link left in
// replays/, of the game's own replay names only, whose process no longer
// runs; under the play directory's lock. A missing replays/ stays missing,
// and one that is a link is not entered.
void RemoveLeftoverReplaySaves();

}  // namespace ormen
