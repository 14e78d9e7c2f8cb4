#include "platform/sdl/sdl_error_dialog.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/machine/process_signals.h"

namespace ormen {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool DesktopToShowOn() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

void ShowErrorDialog(const std::string& text) {
  LetEndSignalsEnd();
  // A dialog that cannot be shown leaves the message on standard error only.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ormen", text.c_str(), nullptr);
}

}  // namespace ormen
