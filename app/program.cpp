#include "app/program.h"

#include <vector>

#include "app/flow.h"
#include "app/recording.h"
#include "core/cell_painter.h"
#include "core/game.h"
#include "core/keys.h"
#include "core/playfield.h"
#include "platform/files/shared_saves.h"
#include "platform/os/play_dir.h"
#include "presentation/asset_check.h"
#include "presentation/footer.h"
#include "presentation/palette.h"
#include "presentation/title.h"
#include "records/highscore_table.h"
#include "records/name_entry.h"
#include "records/settings.h"

namespace ormen {

namespace {

// What saves cut short left, removed under the play directory's lock: every
// save keeps its new file only while it holds the lock, so none found under
// it is of a save under way, whichever host or process namespace made it.
// When another game saves just now, they stay for a later start.
void RemoveLeftovers(Game& game) {
  const PlayDirLock lock(PlayDirLock::IfFreeNow{});
  if (!lock.Held()) return;
  RemoveLeftoverSaves(game);
  RemoveLeftoverReplaySaves();
  // The asset files are copied in whole before a first start; a copy cut
  // short leaves its new file beside them.
  std::vector<Text> assets;
  for (const char* asset : kAssetFiles) assets.push_back(Cp437(asset));
  game.files.RemoveLeftoverReplacements(assets);
}

}  // namespace

ProgramResult RunProgram(Display& display, ProgramStart start) {
  ProgramResult result = RunToEnd(display, [&display, start] {
    // Made here, so that its files are closed while the run unwinds.
    Game game(display);
    game.language = start.language;
    RemoveLeftovers(game);
    CheckAssets(game);
    display.SeedRandom(display.TimeOfDay());
    LoadSettings(game);
    EnsureValidDifficulty(game);
    // From here on an orderly end (window closed, SIGTERM) keeps the settings,
    // and a result waiting for its name; before they are loaded, saving would
    // overwrite them with blanks. A save point (the page hidden) does the same.
    display.SetOrderlyEndAction([&game] {
      KeepPendingHighscore(game);
      SaveSettings(game);
    });
    display.SetVideoMode(VideoMode::Mode640x480x16);
    LoadPalette(game);
    ReadSprites(game);
    if (start.title_show)
      PlayTitleSequence(game);
    else
      ShowTitleSequenceEnd(game);
    DrawCreditsFooter(game, Cp437(kVersionText));
    DrawPlayfieldFrame(game);
    ShowHighscores(game);
    DrainKeys(game);  // no key is waited for here
    MainMenu(game);
    RunOuterLoop(game);
  });
  display.SetOrderlyEndAction({});
  return result;
}

}  // namespace ormen
