// The name entry for a new highscore, with Tab recall of recent names.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// From the end of a game whose `final_score` enters the table: the result is
// pending until its name is entered (KeepPendingHighscore).
void BeginPendingHighscore(Game& game, std::int16_t final_score);
void EnterHighscoreName(Game& game, std::int16_t final_score);
// At an orderly end or a save point while a result is pending: it goes into
// the table with the name typed so far, or with none typed the newest recent
// name (what Tab would give). An end also remembers the name as Enter does
// and ends the pending; at a save point the name entry goes on, and the name
// finally entered replaces the one kept (one row for the result).
void KeepPendingHighscore(Game& game);
// The name a pending result is kept with now.
Text PendingName(const Game& game);
// Makes `name` the most recent of the names, and one this run entered.
void RememberName(Game& game, const Text& name);
// The same on any list of recent names (a settings save merges with it).
void RememberName(RecentNames& names, const Text& name);
void InsertHighscore(Game& game);
// Puts slot 11's result into the table as its file holds it now (another
// game in the play directory may have saved since this one read it) and
// saves it, the directory locked from the reading to the end of the save.
// A row a save point kept for the pending result takes slot 11's name
// instead. The rows are drawn as they are saved.
void SaveNewHighscore(Game& game);

}  // namespace ormen
