/*
 * Carries out the steps before a run, then the run itself. StartRun chains two local steps by
 * their bool results: both write into the one Start, and a step that fails has set `ended` to the
 * status from the caller's voice, so the step after it is skipped. RunStarted is for a Start whose
 * `ended` is empty.
 */
#include "programs/run_start.h"

#include <utility>

#include "app/program.h"
#include "programs/replay_check.h"
#include "programs/shared_options.h"

namespace ormen {

namespace {

// The replay read into `start`, its notes told; false when it cannot be.
bool ReadReplay(const StartRequest& request, const StartVoice& voice, Start& start) {
  // No replay asked for counts as success, so that the play directory is still entered.
  if (!request.replay_file) return true;
  OpenedReplay opened = OpenReplay(*request.replay_file, request.check_replay);
  if (!opened.ok) {
    start.ended = voice.end(kUsageErrorStatus, opened.error);
    return false;
  }
  for (const std::string& note : opened.notes) voice.tell(note);
  start.verifies = opened.verifies;
  start.replay = std::move(opened.replay);
  return true;
}

bool EnterPlayDir(const StartRequest& request, const StartVoice& voice, Start& start) {
  if (!request.play_dir) return true;
  const PlayDirResult play_dir = PreparePlayDir(*request.play_dir);
  if (play_dir.ok) return true;
  start.ended = voice.end(kFaultStatus, play_dir.error);
  return false;
}

}  // namespace

Start StartRun(const StartRequest& request, const StartVoice& voice) {
  Start start;
  if (request.replay_first) {
    // The second step's result can be dropped: its fault is already in `start.ended`.
    if (ReadReplay(request, voice, start)) EnterPlayDir(request, voice, start);
  } else if (EnterPlayDir(request, voice, start)) {
    ReadReplay(request, voice, start);
  }
  return start;
}

std::optional<std::string> NamedFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return path;
}

ProgramResult RunStarted(Display& display, const Start& start, PlaybackOutcome& outcome,
                         Language language) {
  if (!start.replay) return RunProgram(display, {.language = language});
  return PlayBackReplay(display, *start.replay, PlaybackMode::Watch, outcome);
}

}  // namespace ormen
