// The game process: the whole game in the window (the same SdlDisplay and
// RunProgram as the game's own main) with the measurement and the player bot
// in its AfterFrame, its figures sent back through a pipe.
#pragma once

#include <cstdint>
#include <string>

namespace ormen::measure {

struct GameArgs {
  std::int64_t exec_ns = 0;  // CLOCK_MONOTONIC just before the exec
  std::string xvfb_pid;
  int result_fd = -1;
  double play_seconds = 60;
  bool sound = false;  // the game's sounds on, as --sound gives them
};

// --game EXEC_NS XVFB_PID RESULT_FD PLAY_SECONDS [sound], as the measuring process passes them.
bool ParseGameArgs(int argc, char** argv, GameArgs& args);

// Plays the game measured and sends its figures to args.result_fd; the game's exit status.
int RunGameProcess(const GameArgs& args);

}  // namespace ormen::measure
