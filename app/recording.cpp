#include "app/recording.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "app/program.h"
#include "platform/files/shared_saves.h"
#include "platform/os/file_system.h"
#include "platform/os/replay_files.h"
#include "replay/replay_start.h"
#include "replay/replay_store.h"

namespace ormen {

namespace {

// Whether the file holds the game's replay of a game that entered a table;
// nothing when it is not the game's (it does not read as a replay).
std::optional<bool> EnteredTable(const std::string& path) {
  LineFile file(path, kLargestReplayBytes);
  const ReplayReading header =
      ReadReplayHeader([&file](std::string_view& line) { return file.Next(line); });
  if (!header.ok) return std::nullopt;
  return header.replay.entered_table;
}

void PruneReplays(const std::string& just_written) {
  std::vector<StoredReplay> stored;
  for (const std::string& name : TextFilesIn(kReplayDirectory)) {
    if (!IsReplayFileName(name)) continue;  // not the game's
    const std::string path = std::string(kReplayDirectory) + "/" + name;
    if (const std::optional<bool> table = EnteredTable(path))
      stored.push_back({name, *table, ModifiedNanoseconds(path)});
  }
  for (const std::string& name : ReplaysToRemove(stored, just_written))
    RemoveFileQuietly(std::string(kReplayDirectory) + "/" + name);
}

}  // namespace

GameRecording::GameRecording(Game& game) : game_(game), recorder_(game.display) {
  replay_.version = kVersionText;
  NoteGameStart(game, replay_);
}

GameRecording::~GameRecording() {
  // The game was ended in its middle by the window or a signal: its replay
  // is kept as any game's is. A fatal stop or a stopped run keeps nothing.
  if (!finished_ && game_.display.OrderlyEndUnderway()) KeepReplay(game_.display, Cut());
}

Replay GameRecording::Finish() {
  finished_ = true;
  replay_.score = game_.play.score;
  replay_.stage = game_.play.stage;
  replay_.frames = recorder_.Frames();
  replay_.events = recorder_.Events();
  replay_.entered_table = EntersTable(game_.highscores, replay_.score);
  return replay_;
}

Replay GameRecording::Cut() {
  replay_.score = game_.play.score;
  replay_.stage = game_.play.stage;
  replay_.frames = recorder_.PlayedFrames();
  replay_.cut = true;
  replay_.events = recorder_.Events();
  // A game that did not end entered no table.
  replay_.entered_table = false;
  return replay_;
}

void RemoveLeftoverReplaySaves() {
  file_system::RemoveStaleReplacements(
      kReplayDirectory, [](std::string_view name) { return IsReplayFileName(name); });
}

void KeepReplay(Display& display, const Replay& replay) {
  // Within an orderly end the lock is waited for a bounded time only
  // (nothing here may end the program: this runs as the run unwinds).
  const PlayDirLock lock(display, LockFileUse::IfThere);
  if (!lock.Held()) return;
  RemoveLeftoverReplaySaves();
  std::string error;
  const std::string name = ReplayFileName(LocalTimestamp(), replay.difficulty, replay.score);
  const std::string saved = SaveNewTextFile(kReplayDirectory, name, WriteReplay(replay), error);
  if (saved.empty()) {
    std::fprintf(stderr, "ormen: the game's replay was not kept: %s\n", error.c_str());
    return;
  }
  PruneReplays(saved);
}

}  // namespace ormen
