// The playfield frame, the side panel outline and the score line.
#pragma once

#include "core/game.h"

namespace ormen {

void DrawPlayfieldFrame(Game& game);
void ClearPlayfield(Game& game);
void PrintScoreLine(Game& game);

}  // namespace ormen
