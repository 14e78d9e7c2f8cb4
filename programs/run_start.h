// The start every program makes before its run, in one order and in the
// program's own words: the replay it is to play back read and told of, the
// play directory made, filled and entered; then the run itself, the game or
// the replay watched.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/watch.h"
#include "platform/machine/display.h"
#include "platform/machine/language.h"
#include "platform/machine/program_end.h"
#include "platform/os/play_dir.h"
#include "replay/replay_format.h"

namespace ormen {

// How a program tells what its start says.
struct StartVoice {
  std::function<void(const std::string& line)> tell;  // a note on the way
  // A fault that ends the program before its run (status kFaultStatus or
  // kUsageErrorStatus): tells it, returns the status to exit with.
  std::function<int(int status, const std::string& line)> end;
};

struct StartRequest {
  std::optional<std::string> replay_file;  // the kept game to play back; none: the game itself
  bool check_replay = true;  // checked first, told when it does not verify (not for --verify)
  std::optional<PlayDirRequest> play_dir;  // none: the run stays in the current directory
  // The replay read before the play directory is entered: a relative path
  // names a file where the program was started.
  bool replay_first = false;
};

struct Start {
  std::optional<int> ended;      // the exit status when the start ended the program
  std::optional<Replay> replay;  // read, when one was asked for
  bool verifies = true;          // false when the replay was checked and does not verify
};

// Reads the replay and enters the play directory in the order asked, each
// note told as it comes; the first fault ends the start there (`ended`).
Start StartRun(const StartRequest& request, const StartVoice& voice);

// A file a command line names, for StartRequest: none when it names none ("").
std::optional<std::string> NamedFile(const std::string& path);

// The run `start` asks for on `display`: its replay watched in the replay's
// language (`outcome` says where it went), or the whole program in `language`.
ProgramResult RunStarted(Display& display, const Start& start, PlaybackOutcome& outcome,
                         Language language);

}  // namespace ormen
