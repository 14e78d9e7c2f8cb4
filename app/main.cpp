// The game for players: the whole program in a window.
#include "app/program.h"
#include "platform/sdl_display.h"

int main() {
  ormen::SdlDisplay display;
  return ormen::RunProgram(display).exit_status;
}
