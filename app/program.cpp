#include "app/program.h"

#include "app/flow.h"
#include "app/recording.h"
#include "core/cell_painter.h"
#include "core/game.h"
#include "core/keys.h"
#include "core/playfield.h"
#include "presentation/asset_check.h"
#include "presentation/footer.h"
#include "presentation/palette.h"
#include "presentation/title.h"
#include "records/highscore_table.h"
#include "records/name_entry.h"
#include "records/settings.h"

namespace ormen {

ProgramResult RunProgram(Display& display) {
  ProgramResult result = RunToEnd(display, [&display] {
    // Made here, so that its files are closed while the run unwinds.
    Game game(display);
    game.files.RemoveLeftoverReplacements();
    RemoveLeftoverReplaySaves();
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
    PlayTitleSequence(game);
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
