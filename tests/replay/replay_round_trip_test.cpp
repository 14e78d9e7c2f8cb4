// Every game the program plays is kept as a replay that plays the same game
// again: the bot plays games through the whole program (each ended by Esc
// after a while), and each replay written checks out (score, stage, frames)
// and ends on the same playfield; replays whose keys or score were changed,
// cut or garbled are told apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/watch.h"
#include "core/keys.h"
#include "platform/headless/headless_display.h"
#include "replay/replay_format.h"
#include "tests/support/bot.h"
#include "tests/support/pixels.h"
#include "tests/support/play_dir.h"
#include "tests/support/screen_script.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;

constexpr int kGames = 3;
constexpr long kTicksAGame = 250;

std::vector<std::string> ReplayNames(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Played {
  std::map<std::string, std::vector<std::uint8_t>> playfield_at_end;  // by replay name
};

Played PlayGames(testing::PlayDir& dir, int difficulty) {
  dir.Write("namn.dat",
            "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n" + std::to_string(difficulty) + "\r\n");
  HeadlessDisplay display({.start_time_of_day = 41000.25, .frame_limit = 200000});
  testing::PlayerBot bot(display, testing::BotOptions::Everything());
  Played played;
  long next_esc = kTicksAGame;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (bot.stats().ticks >= next_esc) {
      d.QueueKey(kEscKey);
      next_esc += kTicksAGame;
    }
    for (const std::string& name : ReplayNames(dir.path() / "replays"))
      if (!played.playfield_at_end.count(name))
        played.playfield_at_end[name] = testing::PlayfieldPixels(d);
    if (static_cast<int>(played.playfield_at_end.size()) >= kGames) d.Stop();
  });
  const ProgramResult result = RunProgram(display);
  EXPECT_TRUE(result.stopped) << result.message;
  return played;
}

Replay Load(const fs::path& path) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplayFile(path, replay, error)) << error;
  return replay;
}

PlaybackOutcome Check(const Replay& replay, std::vector<std::uint8_t>* playfield = nullptr) {
  HeadlessDisplay display({.frame_limit = replay.frames + 100000});
  PlaybackOutcome outcome;
  const ProgramResult result = PlayBackReplay(display, replay, PlaybackMode::Check, outcome);
  EXPECT_EQ(result.message, "");
  if (playfield) *playfield = testing::PlayfieldPixels(display);
  return outcome;
}

class ReplayRoundTripTest : public ::testing::TestWithParam<int> {};

TEST_P(ReplayRoundTripTest, EachKeptGamePlaysTheSameAgain) {
  testing::PlayDir dir;
  const Played played = PlayGames(dir, GetParam());
  ASSERT_EQ(played.playfield_at_end.size(), static_cast<std::size_t>(kGames));
  for (const auto& [name, playfield] : played.playfield_at_end) {
    SCOPED_TRACE(name);
    const Replay replay = Load(dir.path() / "replays" / name);
    EXPECT_EQ(replay.difficulty, GetParam());
    EXPECT_GT(replay.frames, kTicksAGame);
    EXPECT_GT(replay.events.size(), 5u) << "the bot's turns";
    EXPECT_LT(fs::file_size(dir.path() / "replays" / name), 16u * 1024) << "small";
    std::vector<std::uint8_t> replayed;
    const PlaybackOutcome outcome = Check(replay, &replayed);
    EXPECT_TRUE(PlaybackMatches(replay, outcome)) << CheckReport(replay, outcome);
    EXPECT_EQ(CheckReport(replay, outcome), "score " + std::to_string(replay.score) + " stage " +
                                                std::to_string(replay.stage) + " frames " +
                                                std::to_string(replay.frames) + "\nok\n");
    EXPECT_TRUE(replayed == playfield) << "the same playfield at the end";
  }
  // The bot scores: at least one game ate food.
  int scored = 0;
  for (const auto& [name, playfield] : played.playfield_at_end)
    scored += Load(dir.path() / "replays" / name).score > 0;
  EXPECT_GT(scored, 0);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, ReplayRoundTripTest, ::testing::Values(5, 2));

TEST(ReplayTampering, ChangedKeysOrScoreAreToldApart) {
  testing::PlayDir dir;
  const Played played = PlayGames(dir, 5);
  ASSERT_FALSE(played.playfield_at_end.empty());
  const Replay replay = Load(dir.path() / "replays" / played.playfield_at_end.begin()->first);
  ASSERT_TRUE(PlaybackMatches(replay, Check(replay)));

  // The score edited.
  Replay edited = replay;
  edited.score = static_cast<std::int16_t>(replay.score + 5);
  const PlaybackOutcome edited_outcome = Check(edited);
  EXPECT_FALSE(PlaybackMatches(edited, edited_outcome));
  EXPECT_NE(CheckReport(edited, edited_outcome)
                .find("score " + std::to_string(replay.score) + ", the replay says " +
                      std::to_string(edited.score)),
            std::string::npos);

  // The table line edited: the game's score beat the tenth highscore (0),
  // and the replay says it did not.
  ASSERT_GT(replay.score, 0);
  ASSERT_TRUE(replay.entered_table);
  Replay untabled = replay;
  untabled.entered_table = false;
  const PlaybackOutcome untabled_outcome = Check(untabled);
  EXPECT_FALSE(PlaybackMatches(untabled, untabled_outcome));
  EXPECT_EQ(CheckReport(untabled, untabled_outcome),
            "score " + std::to_string(replay.score) + " stage " + std::to_string(replay.stage) +
                " frames " + std::to_string(replay.frames) + "\ntable yes, the replay says no\n");

  // The Esc that ended the game one frame later: at Extrem a tick a frame,
  // so the game lasts a frame longer than the replay says.
  Replay moved = replay;
  ASSERT_EQ(moved.events.back().key, kEscKey);
  moved.events.back().frame += 1;
  const PlaybackOutcome moved_outcome = Check(moved);
  EXPECT_FALSE(PlaybackMatches(moved, moved_outcome));
  EXPECT_NE(CheckReport(moved, moved_outcome)
                .find("frames " + std::to_string(replay.frames + 1) + ", the replay says " +
                      std::to_string(replay.frames)),
            std::string::npos)
      << CheckReport(moved, moved_outcome);

  // A turn of the bot one frame later sends the snake elsewhere.
  Replay turned = replay;
  std::size_t turn = 0;
  while (turn + 1 < turned.events.size() &&
         (turned.events[turn].key != kUpKey && turned.events[turn].key != kDownKey &&
          turned.events[turn].key != kLeftKey && turned.events[turn].key != kRightKey))
    ++turn;
  ASSERT_LT(turn + 1, turned.events.size());
  turned.events[turn].frame += 1;
  EXPECT_FALSE(PlaybackMatches(turned, Check(turned)));
}

// A cut replay's playback stops at its frames, whatever they are: at the
// start, or with the snake going on its way, no key pressed.
TEST(ReplayOfAGameEndedInItsMiddle, StopsAtItsFrames) {
  for (const long frames : {0L, 1L, 40L}) {
    SCOPED_TRACE(frames);
    Replay replay;
    replay.version = "2.01";
    replay.difficulty = 2;
    replay.stage = 1;
    replay.frames = frames;
    replay.cut = true;
    const PlaybackOutcome outcome = Check(replay);
    EXPECT_TRUE(outcome.reached_end);
    EXPECT_TRUE(outcome.cut);
    EXPECT_EQ(outcome.frames, frames);
    EXPECT_TRUE(PlaybackMatches(replay, outcome)) << CheckReport(replay, outcome);
  }
}

struct EndCase {
  const char* what;
  int difficulty;
  long ticks;   // of the bot's play before the end
  bool paused;  // Enter first, the end 30 frames later
  bool closed;  // the window closed, else the run stopped by its frame limit
};

// A game ended in its middle by an orderly end is kept, marked cut where it
// was ended, and its playback stops there on the same playfield, score and
// stage; a run stopped from outside keeps nothing.
TEST(ReplayOfAGameEndedInItsMiddle, IsKeptCutAndVerifies) {
  const EndCase cases[] = {
      {"closed during play at Extrem", 5, 300, false, true},
      {"closed during play at Lätt", 1, 120, false, true},
      {"closed while paused at Mellan", 2, 100, true, true},
      {"a run stopped during play", 5, 300, false, false},
  };
  int scored = 0;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::PlayDir dir;
    dir.Write("namn.dat",
              "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n" + std::to_string(c.difficulty) + "\r\n");
    HeadlessDisplay display({.start_time_of_day = 41000.25, .frame_limit = 200000});
    testing::PlayerBot bot(display, testing::BotOptions::Everything());
    long pause_frame = -1;
    bool ended = false;
    bool paused_at_end = false;
    std::vector<std::uint8_t> playfield;
    display.OnFrame([&](HeadlessDisplay& d) {
      if (ended || bot.stats().ticks < c.ticks) return;
      if (c.paused && pause_frame < 0) {
        d.QueueKey(kEnterKey);
        pause_frame = d.Frame();
      }
      if (c.paused && d.Frame() < pause_frame + 30) return;
      ended = true;
      paused_at_end = testing::PauseShows(d);
      playfield = testing::PlayfieldPixels(d);
      if (c.closed)
        d.RequestClose();
      else
        d.Stop();
    });
    const ProgramResult result = RunProgram(display);
    ASSERT_TRUE(ended);
    EXPECT_EQ(paused_at_end, c.paused);
    const std::vector<std::string> names = ReplayNames(dir.path() / "replays");
    if (!c.closed) {
      EXPECT_TRUE(result.stopped);
      EXPECT_TRUE(names.empty()) << "a stopped run keeps nothing";
      continue;
    }
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_EQ(names.size(), 1u);
    const std::string text = dir.Read("replays/" + names[0]);
    EXPECT_NE(text.find("\ncut yes\n"), std::string::npos) << text;
    const Replay replay = Load(dir.path() / "replays" / names[0]);
    EXPECT_TRUE(replay.cut);
    EXPECT_FALSE(replay.entered_table) << "a game that did not end enters no table";
    EXPECT_TRUE(names[0].ends_with("-" + std::to_string(replay.score) + ".txt")) << names[0];
    std::vector<std::uint8_t> replayed;
    const PlaybackOutcome outcome = Check(replay, &replayed);
    EXPECT_EQ(CheckReport(replay, outcome), "score " + std::to_string(replay.score) + " stage " +
                                                std::to_string(replay.stage) + " frames " +
                                                std::to_string(replay.frames) + " (cut)\nok\n");
    EXPECT_TRUE(replayed == playfield) << "the playfield where the game was ended";
    scored += replay.score > 0;
  }
  EXPECT_GT(scored, 0) << "a game cut after it scored";
}

}  // namespace
}  // namespace ormen
