/*
 * Converts a ProgramStop thrown out of the body into an ordinary return value; other exceptions
 * pass through.
 */
#include "platform/machine/program_end.h"

#include "platform/machine/display.h"
#include "platform/machine/program_stop.h"

namespace ormen {

ProgramResult RunToEnd(Display& display, const std::function<void()>& body) {
  ProgramResult result;
  try {
    body();
  } catch (const ProgramStop& stop) {
    result.exit_status = stop.exit_status;
    result.message = stop.message;
    result.stopped = stop.stopped;
  }
  // Both paths meet here; a body that simply returns keeps status 0.
  result.frames = display.Frame();
  return result;
}

}  // namespace ormen
