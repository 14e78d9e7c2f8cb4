/*
 * Returns the told message unless one of the conditions against a dialog holds, then an empty
 * string.
 */
#include "platform/window/error_dialog.h"

namespace ormen {

std::string ErrorDialogText(const ProgramEndFacts& end) {
  if (end.exit_status == 0 || end.told.empty()) return {};
  if (end.error_is_terminal || !end.desktop) return {};
  if (end.answered_in_window || end.end_signal) return {};
  return end.told;
}

}  // namespace ormen
