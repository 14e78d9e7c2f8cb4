#include "app/watch.h"

#include <new>
#include <string_view>
#include <utility>

#include "app/program.h"
#include "core/cell_painter.h"
#include "core/game.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "platform/replay_files.h"
#include "presentation/footer.h"
#include "presentation/palette.h"
#include "presentation/title.h"
#include "records/highscore_table.h"
#include "replay/replay_routes.h"

namespace ormen {

namespace {

// The stage banner stands this long before the replay's game starts.
constexpr long kBannerFrames = 90;
// "Game Over" stands this long at the end of a watched replay.
constexpr long kGameOverFrames = 180;

// The screen of play around the playfield: frame, footer, the panel titled
// as the replay's Difficulty with the scores its score bar measures against.
void DrawScreenOfPlay(Game& game, const Replay& replay, PlaybackMode mode) {
  game.display.SetVideoMode(VideoMode::Mode640x480x16);
  if (mode == PlaybackMode::Watch) {
    LoadPalette(game);
    // The fades leave colours 0 and 15 alone: 15, the footer's, stands as
    // the title show leaves it.
    const PaletteEntry& white = game.palette[15];
    game.display.WriteColourRegister(15, static_cast<std::uint8_t>(white.red),
                                     static_cast<std::uint8_t>(white.green),
                                     static_cast<std::uint8_t>(white.blue));
    DrawTitleBanner(game);
  }
  ReadSprites(game);
  DrawCreditsFooter(game, Cp437(kVersionText));
  DrawPlayfieldFrame(game);
  game.difficulty = replay.difficulty;
  for (std::size_t place = 1; place <= replay.highscores.size(); ++place)
    game.highscores[place] = {Text(kNameLength, ' '), replay.highscores[place - 1]};
  ShowHeldHighscores(game);
}

void ShowGameOver(Game& game) {
  PrintAt(game.display, 14, 22, Cp437("Game Over"));
  for (long frame = 0; frame < kGameOverFrames; ++frame) game.display.WaitVerticalRetrace();
}

}  // namespace

ProgramResult PlayBackReplay(Display& display, const Replay& replay, PlaybackMode mode,
                             PlaybackOutcome& outcome) {
  return RunToEnd(display, [&] {
    Game game(display);
    DrawScreenOfPlay(game, replay, mode);
    ReplayFeed feed(display, replay.events, mode == PlaybackMode::Watch);
    feed.PressBannerKeyAfter(kBannerFrames);
    AnnounceGame(game);
    // From here on the game goes as it went: its random numbers and its keys.
    display.SetRandomState(replay.random_state);
    for (std::size_t entry = 1; entry <= 5; ++entry) {
      game.ring.x[entry] = replay.ring_start[2 * entry - 2];
      game.ring.y[entry] = replay.ring_start[2 * entry - 1];
    }
    feed.Start();
    BeginPlay(game);
    RunPlayLoop(game);
    outcome = {true, game.play.score, game.play.stage, feed.Frames(), feed.Unfed()};
    if (mode == PlaybackMode::Watch) ShowGameOver(game);
  });
}

bool LoadReplayFile(const std::string& path, Replay& replay, std::string& error) {
  LineFile file(path, kLargestReplayBytes);
  if (file.TooLarge()) {
    error = path + ": too large for a replay (" + file.Error() + ", at most " +
            std::to_string(kLargestReplayBytes) + ")";
    return false;
  }
  if (!file.Error().empty()) {
    error = "cannot read the replay " + path + ": " + file.Error();
    return false;
  }
  // A file within the size limit takes a few times its size; where even
  // that is not to be had, it is told as any other fault of the file.
  try {
    ReplayReading reading =
        ReadReplay([&file](std::string_view& line) { return file.Next(line); });
    if (file.TooLarge()) {
      error = path + ": too large for a replay (" + file.Error() + ")";
      return false;
    }
    if (!file.Error().empty()) {
      error = "cannot read the replay " + path + ": " + file.Error();
      return false;
    }
    if (!reading.ok) {
      error = path + ":" + std::to_string(reading.line) + ": " + reading.error;
      return false;
    }
    replay = std::move(reading.replay);
  } catch (const std::bad_alloc&) {
    error = path + ": too little memory to read the replay";
    return false;
  }
  return true;
}

std::string CheckReport(const Replay& replay, const PlaybackOutcome& outcome) {
  std::string report = "score " + std::to_string(outcome.score) + " stage " +
                       std::to_string(outcome.stage) + " frames " + std::to_string(outcome.frames) +
                       "\n";
  if (!outcome.reached_end) return report + "the game did not end\n";
  if (PlaybackMatches(replay, outcome)) return report + "ok\n";
  const auto differs = [&report](const char* what, long replayed, long recorded) {
    if (replayed != recorded)
      report += std::string(what) + " " + std::to_string(replayed) + ", the replay says " +
                std::to_string(recorded) + "\n";
  };
  differs("score", outcome.score, replay.score);
  differs("stage", outcome.stage, replay.stage);
  differs("frames", outcome.frames, replay.frames);
  if (outcome.unplayed_events > 0)
    report += std::to_string(outcome.unplayed_events) + " keys after the game's end\n";
  return report;
}

bool PlaybackMatches(const Replay& replay, const PlaybackOutcome& outcome) {
  return outcome.reached_end && outcome.score == replay.score && outcome.stage == replay.stage &&
         outcome.frames == replay.frames && outcome.unplayed_events == 0;
}

}  // namespace ormen
