// The playfield frame and side panel, the score line and the two small
// keyboard operations.
#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/playfield.h"
#include "tests/support/game_fixture.h"

namespace ormen {
namespace {

using testing::CoreGame;

// The box of colour 3 under everything tells three outcomes apart: 5 where a line was drawn, 0
// where the playfield was cleared and 3 where nothing was touched. The name is printed before the
// frame, so reading it back at the end shows that the panel is outlined without being filled.
TEST(PlayfieldTest, FrameClearsThePlayfieldAndOutlinesThePanel) {
  CoreGame core;
  core.display.FillBox(0, 0, 639, 479, 3);
  core.display.SetTextCursor(12, 51);
  core.display.PrintText(Cp437("Kalle"));
  DrawPlayfieldFrame(core.game);
  struct Pixel {
    std::int16_t x, y;
    int colour;
  };
  // The black interior runs from 51 to 349 and from 87 to 376, 299 by 290 pixels. The 33 by 32
  // cells of 9 pixels need 297 by 288 of these.
  const Pixel pixels[] = {
      {45, 81, 5},   {355, 381, 5}, {50, 86, 5},   {350, 377, 5},  // frame
      {51, 87, 0},   {349, 376, 0}, {200, 200, 0},                 // interior
      {44, 81, 3},   {356, 381, 3}, {45, 80, 3},   {45, 382, 3},   // around it
      {370, 81, 5},  {605, 381, 5}, {487, 81, 5},  {370, 200, 5},  // outer panel
      {375, 86, 5},  {600, 376, 5},                                // inner panel
      {450, 115, 5}, {450, 120, 5}, {450, 335, 5}, {450, 340, 5},  // dividers
      {371, 82, 3},  {450, 117, 3}, {602, 200, 3}, {450, 338, 3},  // left alone
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(core.display.GetPixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
  }
  EXPECT_EQ(core.display.ScreenText(12, 51, 5), "Kalle");
}

TEST(PlayfieldTest, ClearPlayfieldBlackensOnlyTheInterior) {
  CoreGame core;
  core.display.FillBox(0, 0, 639, 479, 3);
  ClearPlayfield(core.game);
  EXPECT_EQ(core.display.GetPixel(51, 87), 0);
  EXPECT_EQ(core.display.GetPixel(349, 376), 0);
  // Column 50 and row 377 belong to the frame, which is not drawn here, so the 3 must survive
  // right up to the edge of the interior.
  EXPECT_EQ(core.display.GetPixel(50, 87), 3);
  EXPECT_EQ(core.display.GetPixel(349, 377), 3);
}

TEST(PlayfieldTest, ScoreLineCoversThePauseText) {
  const struct {
    std::int16_t score;
    const char* line;
  } cases[] = {{0, "Poäng:     0"}, {120, "Poäng:   120"}, {32767, "Poäng: 32767"}};
  // The number is set right in six places after the label, so 0, 120 and 32767, the largest
  // int16_t, all give the 12 characters needed to cover the pause text.
  for (const auto& c : cases) {
    CoreGame core;
    core.display.SetTextCursor(23, 50);
    core.display.PrintText(Cp437("Pause       "));
    core.game.play.score = c.score;
    PrintScoreLine(core.game);
    EXPECT_EQ(core.display.ScreenText(23, 50, 13), std::string(c.line) + " ");
    EXPECT_EQ(core.display.CursorRow(), 24);
    EXPECT_EQ(core.display.CursorColumn(), 1);
  }
}

TEST(KeysTest, DrainKeysThrowsAwayEveryKeyWithoutWaiting) {
  CoreGame core;
  for (const char* key : {"a", "\r", "x"}) core.display.QueueKey(key);
  core.display.QueueKey(ExtendedKey('H'));
  DrainKeys(core.game);
  EXPECT_FALSE(core.display.KeyWaiting());
  // Frame 0 means that no frame passed while the four keys were taken.
  EXPECT_EQ(core.display.Frame(), 0);
}

TEST(KeysTest, WaitForKeyWaitsFramesAndConsumesAnExtendedKeyWhole) {
  CoreGame core(2, 1000);
  core.display.QueueKeyAt(25, ExtendedKey('P'));
  core.display.QueueKeyAt(40, "q");
  const ProgramResult result = core.Run([&] { WaitForKey(core.game); });
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(core.display.Frame(), 25);
  // Had only half of the extended key been taken, the rest would still be waiting here, as the
  // next key is not due until frame 40.
  EXPECT_FALSE(core.display.KeyWaiting());
  core.Run([&] { WaitForKey(core.game); });
  EXPECT_EQ(core.display.Frame(), 40);
}

TEST(KeysTest, PlayKeysAreComparedWhole) {
  const struct {
    Text key;
    PlayKey meaning;
  } cases[] = {
      {"4", PlayKey::Left},
      {ExtendedKey('K'), PlayKey::Left},
      {"6", PlayKey::Right},
      {ExtendedKey('M'), PlayKey::Right},
      {"8", PlayKey::Up},
      {ExtendedKey('H'), PlayKey::Up},
      {"2", PlayKey::Down},
      {"5", PlayKey::Down},
      {ExtendedKey('P'), PlayKey::Down},
      {"\x1b", PlayKey::Esc},
      {"\r", PlayKey::Enter},
      {ExtendedKey(107), PlayKey::AltF4},
      {"k", PlayKey::Other},
      {"K", PlayKey::Other},
      {"", PlayKey::Other},
      {ExtendedKey(';'), PlayKey::Other},
      {Text(1, '\0'), PlayKey::Other},
      {"44", PlayKey::Other},
  };
  for (const auto& c : cases) {
    // Comparing just the last character would take "44" for "4" and "K" for the extended key with
    // the same letter. The message gives the size and the last character as a number, since some
    // of these keys cannot be printed.
    EXPECT_EQ(DecodePlayKey(c.key), c.meaning)
        << "key of " << c.key.size()
        << " characters: " << static_cast<int>(c.key.empty() ? -1 : c.key.back());
  }
}

}  // namespace
}  // namespace ormen
