#include "app/watch.h"

#include <new>
#include <string_view>
#include <utility>

#include "app/program.h"
#include "core/cell_painter.h"
#include "core/game.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "platform/machine/text.h"
#include "platform/os/replay_files.h"
#include "presentation/footer.h"
#include "presentation/palette.h"
#include "presentation/title.h"
#include "records/highscore_table.h"
#include "replay/replay_routes.h"
#include "replay/replay_start.h"

namespace ormen {

namespace {

// The stage banner stands this long before the replay's game starts.
constexpr long kBannerFrames = 90;
// "Game Over" stands this long at the end of a watched replay.
constexpr long kGameOverFrames = 180;

// The screen of play around the playfield: frame, footer, the panel titled
// as the replay's Difficulty with the scores its score bar measures against,
// all in the replay's language.
void DrawScreenOfPlay(Game& game, const Replay& replay, PlaybackMode mode) {
  PutReplayedTable(replay, game);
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
  ShowHeldHighscores(game);
}

void ShowGameOver(Game& game) {
  PrintCentred(game, kGameOverRow, kGameOverColumn, kGameOverText);
  for (long frame = 0; frame < kGameOverFrames; ++frame) game.display.WaitVerticalRetrace();
}

// A game cut in its middle stands where it was ended as long as "Game Over"
// would (the watcher's Esc ends it sooner), its frames no longer counted.
void HoldLastFrame(Game& game, const ReplayFeed& feed) {
  for (long frame = 0; frame < kGameOverFrames && !feed.EndAsked(); ++frame)
    game.display.HoldFrame();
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
    PutReplayedStart(replay, game);
    if (replay.cut)
      feed.EndAfter(replay.frames, [&] {
        outcome = {true, game.play.score, game.play.stage, feed.Frames(), feed.Unfed(), false,
                   true};
        if (mode == PlaybackMode::Watch) HoldLastFrame(game, feed);
      });
    feed.Start();
    BeginPlay(game);
    RunPlayLoop(game);
    outcome = {true,          game.play.score, game.play.stage,
               feed.Frames(), feed.Unfed(),    EntersTable(game.highscores, game.play.score),
               false};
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
    ReplayReading reading = ReadReplay([&file](std::string_view& line) { return file.Next(line); });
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

std::string VersionNote(const std::string& path, const Replay& replay) {
  if (replay.version == kVersionText) return {};
  // The version is the file's text: escaped, as every text of a file a
  // message quotes.
  return path + ": recorded by version " + EscapeUnprintable(replay.version) + ", played by " +
         kVersionText;
}

long CheckFrameLimit(const Replay& replay) {
  constexpr long kFramesBeyondTheGame = 100000;
  return replay.frames + kFramesBeyondTheGame;
}

std::vector<std::string> CheckDifferences(const Replay& replay, const PlaybackOutcome& outcome) {
  if (!outcome.reached_end) return {"the game did not end"};
  std::vector<std::string> differences;
  const auto differs = [&differences](const char* what, long replayed, long recorded) {
    if (replayed != recorded)
      differences.push_back(std::string(what) + " " + std::to_string(replayed) +
                            ", the replay says " + std::to_string(recorded));
  };
  differs("score", outcome.score, replay.score);
  differs("stage", outcome.stage, replay.stage);
  differs("frames", outcome.frames, replay.frames);
  if (outcome.enters_table != replay.entered_table)
    differences.push_back(std::string("table ") + (outcome.enters_table ? "yes" : "no") +
                          ", the replay says " + (replay.entered_table ? "yes" : "no"));
  if (outcome.unplayed_events > 0)
    differences.push_back(std::to_string(outcome.unplayed_events) + " keys after the game's end");
  return differences;
}

std::string CheckReport(const Replay& replay, const PlaybackOutcome& outcome) {
  std::string report = "score " + std::to_string(outcome.score) + " stage " +
                       std::to_string(outcome.stage) + " frames " + std::to_string(outcome.frames) +
                       (outcome.cut ? " (cut)\n" : "\n");
  const std::vector<std::string> differences = CheckDifferences(replay, outcome);
  if (differences.empty()) return report + "ok\n";
  for (const std::string& line : differences) report += line + "\n";
  return report;
}

bool PlaybackMatches(const Replay& replay, const PlaybackOutcome& outcome) {
  return CheckDifferences(replay, outcome).empty();
}

}  // namespace ormen
