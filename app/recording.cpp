#include "app/recording.h"

#include <cstdio>

#include "app/program.h"
#include "platform/file_system.h"
#include "platform/replay_files.h"
#include "replay/replay_store.h"

namespace ormen {

namespace {

// Enough of a replay's start to read its "table" line.
constexpr std::size_t kReplayHeadBytes = 512;

bool EnteredTable(const std::string& path) {
  bool ok = false;
  const std::string head = ReadFileStart(path, kReplayHeadBytes, ok);
  return ok && head.find("\ntable yes\n") != std::string::npos;
}

void PruneReplays() {
  std::vector<StoredReplay> stored;
  for (const std::string& name : TextFilesIn(kReplayDirectory)) {
    const std::string path = std::string(kReplayDirectory) + "/" + name;
    stored.push_back({name, EnteredTable(path), ModifiedNanoseconds(path)});
  }
  for (const std::string& name : ReplaysToRemove(stored))
    RemoveFileQuietly(std::string(kReplayDirectory) + "/" + name);
}

}  // namespace

GameRecording::GameRecording(Game& game) : game_(game), recorder_(game.display) {
  replay_.version = kVersionText;
  replay_.difficulty = game.difficulty;
  replay_.random_state = game.display.RandomState();
  for (std::size_t place = 1; place <= replay_.highscores.size(); ++place)
    replay_.highscores[place - 1] = game.highscores[place].score;
  for (std::size_t entry = 1; entry <= 5; ++entry) {
    replay_.ring_start[2 * entry - 2] = game.ring.x[entry];
    replay_.ring_start[2 * entry - 1] = game.ring.y[entry];
  }
}

Replay GameRecording::Finish() {
  replay_.score = game_.play.score;
  replay_.stage = game_.play.stage;
  replay_.frames = recorder_.Frames();
  replay_.events = recorder_.Events();
  replay_.entered_table = EntersTable(game_.highscores, replay_.score);
  return replay_;
}

void RemoveLeftoverReplaySaves() { file_system::RemoveStaleReplacements(kReplayDirectory); }

void KeepReplay(const Replay& replay) {
  RemoveLeftoverReplaySaves();
  std::string error;
  const std::string name = ReplayFileName(LocalTimestamp(), replay.difficulty, replay.score);
  if (SaveNewTextFile(kReplayDirectory, name, WriteReplay(replay), error).empty()) {
    std::fprintf(stderr, "ormen: the game's replay was not kept: %s\n", error.c_str());
    return;
  }
  PruneReplays();
}

}  // namespace ormen
