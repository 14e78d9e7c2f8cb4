// What a game starts from, into its replay and back: the language among
// the rest, so that a game recorded in English is played back in English.
#include "replay/replay_start.h"

#include <gtest/gtest.h>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "tests/support/languages.h"

namespace ormen {
namespace {

TEST(ReplayStart, TheGamesLanguageIsNotedAndPutBack) {
  for (const Language language : {English(), Language::kSwedish}) {
    SCOPED_TRACE(LanguageCode(language));
    HeadlessDisplay recording;
    Game played(recording);
    played.difficulty = 4;
    played.language = language;
    Replay replay;
    replay.language = language == English() ? Language::kSwedish : English();
    NoteGameStart(played, replay);
    EXPECT_EQ(replay.language, language);
    EXPECT_EQ(replay.difficulty, 4);

    HeadlessDisplay playing;
    Game replayed(playing);
    replayed.language = replay.language == English() ? Language::kSwedish : English();
    PutReplayedTable(replay, replayed);
    EXPECT_EQ(replayed.language, language);
    EXPECT_EQ(replayed.difficulty, 4);
  }
}

}  // namespace
}  // namespace ormen
