#include "presentation/asset_check.h"

#include "platform/machine/translation.h"

namespace ormen {

namespace {

// Ends the program with "<name> saknas" on the second line of the cleared
// screen unless the file exists and holds at least one byte. An empty file is
// removed; a missing one is only asked about, never created, so a read-only
// installation with its assets passes. Something there that is no regular
// file (a FIFO, a link to a device, a directory) is no asset: the question
// itself stops with the file services' access error naming it.
void RequireAsset(Game& game, const char* name) {
  const Text file_name = Cp437(name);
  const std::int32_t size = game.files.FileSize(file_name);
  if (size > 0) return;
  if (size == 0) game.files.DeleteFile(file_name);
  game.display.PrintText(Text());
  // TRANSLATORS: %s is the missing file's name, as "palette.pal".
  game.display.PrintText(Filled(Translated(game.language, "%s saknas"), file_name));
  game.display.EndProgram(1);
}

}  // namespace

void CheckAssets(Game& game) {
  game.display.ClearScreen();
  RequireAsset(game, "palette.pal");
  RequireAsset(game, "vilbor.img");
}

}  // namespace ormen
