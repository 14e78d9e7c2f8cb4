// How a run of the program ends. The platform unwinds the game's calls back to
// the program's entry when the game ends the program, a fatal stop happens or a
// headless run is stopped; the game logic itself never sees this.
#pragma once

#include <functional>
#include <string>

namespace ormen {

struct ProgramResult {
  int exit_status = 0;   // as the process would end
  std::string message;   // the fatal stop's message, empty otherwise
  long frames = 0;       // display frames run
  bool stopped = false;  // headless frame limit or Stop()
};

class Display;

// Runs `body` (the whole program) and turns however it ends into a result.
ProgramResult RunToEnd(Display& display, const std::function<void()>& body);

}  // namespace ormen
