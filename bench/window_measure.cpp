// The game in a real window, measured: the program starts an X server of its
// own (Xvfb, 1920x1080x24), runs the whole game in it with the player bot at
// the keyboard, and reports for the title show, the main menu, play and a
// pause the CPU of the game and of the X server, the game's memory and the
// frame periods, plus the time from exec to the first frame in the window.
//
//   window_measure [--play-seconds N] [--runs N] [--difficulty 1|2|3|5] [--data-dir DIR]
//                  [--sound]
//
// It runs as two processes. The measuring one starts Xvfb, makes a fresh play
// directory and executes itself again with --game: that is the game process,
// the same SdlDisplay and RunProgram as the game's own main. Its AfterFrame
// takes each frame's time once the frame has been shown, samples the CPU
// counters of both processes, decides the phase from what the screen shows and
// runs the bot, whose keys go in as SDL keyboard events through the window's
// own key handling. The bot's CPU time and the measuring's own are taken with
// the thread clock and left out of the game's figure. The figures go back to
// the measuring process through a pipe, which prints them.
//
// The phases as the screen tells them: the title is the frames in 320x200;
// the menu starts once "Spela" shows in faded-in colours and lasts 10 s, then
// "s" starts a game; play is the frames in which the snake moves (the bot sees
// a new head at least every kPlayGapFrames frames), and the rest of the play
// phase (stage changes, game-over screens, game starts) is counted apart as
// "between". After the play seconds Enter goes in right after a move; the
// pause lasts 10 s from "Pause" showing, then a space goes on, and once the
//
// The parts are in bench/window_measure/: the game process (game_process),
// its phases (phase_tally), the keys it types (key_strokes), the CPU counters
// (proc_cpu), the figures both processes share (figures), and on the
// measuring side the options, the X server, the play directory, the child
// processes, one run (measuring) and the table.
#include <signal.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/window_measure/figures.h"
#include "bench/window_measure/game_process.h"
#include "bench/window_measure/measuring.h"
#include "bench/window_measure/options.h"
#include "bench/window_measure/processes.h"
#include "bench/window_measure/table.h"

namespace ormen::measure {
namespace {

int MeasureMain(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  if (!OnPath("Xvfb")) {
    std::fprintf(stderr,
                 "window_measure: Xvfb is not installed; it is in the package xvfb "
                 "(apt-get install xvfb)\n");
    return 1;
  }
  // Ctrl+C reaches the game and the X server, which end; this process then
  // tidies up after them.
  signal(SIGINT, SIG_IGN);
  std::printf("Ormen in a window on Xvfb 1920x1080x24, Difficulty %d (%s), %.0f s of play, %d %s\n",
              options.difficulty, DifficultyName(options.difficulty), options.play_seconds,
              options.runs, options.runs == 1 ? "run" : "runs");
  std::fflush(stdout);
  std::vector<Figures> runs;
  for (int run = 1; run <= options.runs; ++run) {
    Figures figures;
    std::string error;
    if (!MeasureOnce(options, figures, error)) {
      std::fprintf(stderr, "window_measure: run %d: %s\n", run, error.c_str());
      return 1;
    }
    std::ostringstream heading;
    heading << "run " << run << " of " << options.runs << ": window "
            << Figure(figures, "window_width") << "x" << Figure(figures, "window_height");
    PrintTable(figures, heading.str());
    std::fflush(stdout);
    runs.push_back(figures);
  }
  if (runs.size() > 1)
    PrintTable(Medians(runs), "median of " + std::to_string(runs.size()) + " runs");
  return 0;
}

}  // namespace
}  // namespace ormen::measure

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--game") {
    ormen::measure::GameArgs args;
    if (!ormen::measure::ParseGameArgs(argc, argv, args)) return 2;
    return ormen::measure::RunGameProcess(args);
  }
  return ormen::measure::MeasureMain(argc, argv);
}
