// The cell painter: head shading and wipe, erasing, the food pictures, the
// placing of food and the wall cells.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/cell_painter.h"
#include "core/game.h"
#include "tests/support/game_fixture.h"

namespace ormen {
namespace {

using testing::Cell;
using testing::CellPixels;
using testing::CentreX;
using testing::CentreY;
using testing::CoreGame;

// Checks the shade twice, as the function computes it and as the painter puts it on the screen, so
// that the two cannot drift apart.
TEST(HeadShadeTest, ListedPixels) {
  struct Case {
    std::int16_t x, y, colour;
  };
  const Case cases[] = {
      {173, 191, 13},  // 13.109
      {177, 195, 11},  // 10.666
      {169, 187, 14},  // 13.855
      {201, 367, 10},  // 10.4999963: single precision would round it up
  };
  // The head drawn into the cells of these pixels: (14, 12) and (17, 32).
  CoreGame core(5);
  // This cell spans x 169 to 177 and y 187 to 195, so the first three cases are its centre, its
  // bottom right corner and its top left corner. The direction sets the order of drawing, not the
  // colours.
  CellPainter(core.game, CentreX(14), CentreY(12), kHeadColourBase, kRight);
  CellPainter(core.game, CentreX(17), CentreY(32), kHeadColourBase, kUp);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(HeadShade(kHeadColourBase, c.x, c.y), c.colour);
    EXPECT_EQ(core.display.GetPixel(c.x, c.y), c.colour);
  }
}

TEST(HeadShadeTest, InteriorHasExactlyTheFiveShades) {
  std::set<int> colours;
  // The ranges cover columns 1 to 33 (x 52 to 348) and rows 1 to 32 (y 88 to 375) with one pixel
  // more on every side.
  for (std::int16_t y = 87; y <= 376; ++y) {
    for (std::int16_t x = 51; x <= 349; ++x) colours.insert(HeadShade(kHeadColourBase, x, y));
  }
  EXPECT_EQ(colours, (std::set<int>{10, 11, 12, 13, 14}));
}

// The frames of a wipe and, at each retrace, how many of its lines are drawn:
// the wipe runs from the back edge to the front edge of the cell.
struct WipeCase {
  Difficulty difficulty;
  // One entry per retrace, so the length is also the number of frames the wipe takes. The value 9
  // does not occur, as no wait follows the last line.
  std::vector<int> lines_at_waits;
};

class HeadWipeTest : public ::testing::TestWithParam<WipeCase> {};

TEST_P(HeadWipeTest, WaitsBetweenLinesFromBackToFront) {
  const WipeCase& wipe = GetParam();
  // The directions are the numbers 1 to 4 in the order left, up, right, down, which lets the loop
  // count through them.
  for (std::int16_t direction = kLeft; direction <= kDown; ++direction) {
    SCOPED_TRACE(::testing::Message() << "direction " << direction);
    CoreGame core(wipe.difficulty);
    const Cell cell{15, 12};
    const std::int16_t x = CentreX(cell.column);
    const std::int16_t y = CentreY(cell.row);
    // Line i of the wipe, for the direction, as its nine pixels.
    auto line_drawn = [&](int i) {
      // A line lies across the direction of travel, with i = -4 at the back edge and i = 4 at the
      // front. One coordinate runs with j and the other is then overwritten: moving right, line -4
      // is x - 4 for all nine y; moving left it is x + 4, as the back is then on the right.
      int drawn = 0;
      for (int j = -4; j <= 4; ++j) {
        int px = x + j;
        int py = y + j;
        if (direction == kLeft) px = x - i;
        if (direction == kUp) py = y - i;
        if (direction == kRight) px = x + i;
        if (direction == kDown) py = y + i;
        // Being non-zero is enough to count as drawn: the cell starts black and the head's shades
        // are 10 to 14.
        drawn += core.display.GetPixel(static_cast<std::int16_t>(px),
                                       static_cast<std::int16_t>(py)) != 0;
      }
      return drawn;
    };
    std::vector<int> lines_at_waits;
    core.display.OnFrame([&](HeadlessDisplay&) {
      int lines = 0;
      for (int i = -4; i <= 4; ++i) {
        const int drawn = line_drawn(i);
        // A retrace must not fall inside a line, so a line is seen either untouched or complete.
        ASSERT_TRUE(drawn == 0 || drawn == 9);
        if (drawn == 9) {
          // The drawn lines must form an unbroken run from the back: when line -2 is drawn, lines
          // -4 and -3 have been counted, so lines is 2. A failed ASSERT leaves just this hook, not
          // the test.
          ASSERT_EQ(lines, i + 4) << "a line drawn before the lines behind it";
          ++lines;
        }
      }
      lines_at_waits.push_back(lines);
    });
    const long start = core.display.Frame();
    CellPainter(core.game, x, y, kHeadColourBase, direction);
    EXPECT_EQ(core.display.Frame() - start, static_cast<long>(wipe.lines_at_waits.size()));
    EXPECT_EQ(lines_at_waits, wipe.lines_at_waits);
    const std::vector<int> pixels = CellPixels(core.display, cell);
    // k counts the pixels row by row from the top left: k = 13 is the fifth pixel of the second
    // row, at (x, y - 3).
    for (int k = 0; k < 81; ++k) {
      const auto px = static_cast<std::int16_t>(x - 4 + k % 9);
      const auto py = static_cast<std::int16_t>(y - 4 + k / 9);
      ASSERT_EQ(pixels[k], HeadShade(kHeadColourBase, px, py)) << "pixel " << k;
    }
  }
}

// Difficulty 1 waits before each of the nine lines, 2 before every second one, 3 and 4 three times
// at different places, and 5 once, after four lines. The number of waits is what makes a tick
// slower on the lower Difficulties.
INSTANTIATE_TEST_SUITE_P(Difficulties, HeadWipeTest,
                         ::testing::Values(WipeCase{1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                                           WipeCase{2, {0, 2, 4, 6, 8}}, WipeCase{3, {1, 4, 7}},
                                           WipeCase{4, {0, 4, 8}}, WipeCase{5, {4}}));

TEST(HeadWipeTest, DirectionOutsideOneToFourDrawsAndWaitsForNothing) {
  for (const std::int16_t direction : {0, 5, -1}) {
    // Difficulty 1 has the most waits, nine for a valid direction, so a frame count of 0 says the
    // most here.
    CoreGame core(1);
    CellPainter(core.game, CentreX(15), CentreY(12), kHeadColourBase, direction);
    EXPECT_EQ(core.display.Frame(), 0);
    EXPECT_EQ(CellPixels(core.display, {15, 12}), std::vector<int>(81, 0));
  }
}

TEST(EraseTest, FillsTheCellBlackAndClipsAtTheCorner) {
  CoreGame core;
  // A background in colour 3 shows both what the erasing turned black and what it left alone.
  core.display.FillBox(0, 0, 639, 479, 3);
  CellPainter(core.game, CentreX(15), CentreY(12), kEraseMode, 0);
  EXPECT_EQ(CellPixels(core.display, {15, 12}), std::vector<int>(81, 0));
  // The cell reaches four pixels from its centre, so a distance of five is the first pixel outside
  // it, here on the right and above.
  EXPECT_EQ(core.display.GetPixel(CentreX(15) + 5, CentreY(12)), 3);
  EXPECT_EQ(core.display.GetPixel(CentreX(15), CentreY(12) - 5), 3);

  // The position (0, 0) names no cell: only the 5x5 corner goes black.
  CellPainter(core.game, 0, 0, kEraseMode, 0);
  for (std::int16_t y = 0; y <= 6; ++y) {
    for (std::int16_t x = 0; x <= 6; ++x) {
      EXPECT_EQ(core.display.GetPixel(x, y), x <= 4 && y <= 4 ? 0 : 3) << x << ", " << y;
    }
  }
}

// The pictures as they must look: the colour digit of each pixel, "." for 0.
const char* const kPictures[7][9] = {
    {".....2...", "....2....", "...121...", "...111...", "..11111..", "..11111..", ".1111111.",
     ".1111111.", "..11211.."},
    {"44333334.", "443339344", "443339344", "444444444", "444444444", "49.....94", "499999994",
     "49.....94", "499999994"},
    {".........", ".44...44.", "4444.4944", "444444494", "444444444", ".4444444.", "..44444..",
     "...444...", "....4...."},
    {".....2...", "......2..", "......88.", "......88.", ".....888.", "....8888.", ".288888..",
     "..8888...", "........."},
    {"8......55", "75...5555", "755585555", "755585588", "785588855", "758885555", "7555855..",
     "7.558....", "7........"},
    {"...8.8...", "..88888..", ".8.8.8.8.", ".8.8.8...", "..88888..", "...8.8.8.", ".8.8.8.8.",
     "..88888..", "...8.8..."},
    {".....2...", "....2....", "..44244..", ".4444944.", ".4444444.", ".4444444.", ".4444444.",
     "..44444..", "...424..."},
};

// Gives nine characters for one row of a picture. A colour is turned into a single digit, which
// works for 1 to 9, the colours the pictures use.
std::string PictureRow(const Display& display, std::int16_t left, std::int16_t top, int row) {
  std::string text;
  for (int x = 0; x < 9; ++x) {
    const int colour =
        display.GetPixel(static_cast<std::int16_t>(left + x), static_cast<std::int16_t>(top + row));
    text += colour == 0 ? '.' : static_cast<char>('0' + colour);
  }
  return text;
}

TEST(FoodPictureTest, EachSpriteShowsItsPictureAndXorTwiceRestores) {
  CoreGame core;
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(::testing::Message() << "sprite " << k);
    // Each sprite is nine pixels wide and gets twelve, so neighbours do not touch and one cannot
    // change the other's pixels.
    const std::int16_t left = static_cast<std::int16_t>(60 + 12 * k);
    // The sprites lie one after another in a single array, 38 entries each: sprite 2 starts at
    // entry 76, and the seventh ends at entry 265.
    core.display.PutImage(left, 100,
                          std::span<const std::int16_t>(core.game.sprites.data() + 38 * k, 38),
                          PutAction::Xor);
    for (int row = 0; row < 9; ++row) {
      EXPECT_EQ(PictureRow(core.display, left, 100, row), kPictures[k][row]) << "row " << row;
    }
    // The same picture combined by Xor a second time cancels itself, which leaves the black
    // ground.
    core.display.PutImage(left, 100,
                          std::span<const std::int16_t>(core.game.sprites.data() + 38 * k, 38),
                          PutAction::Xor);
    for (int row = 0; row < 9; ++row)
      EXPECT_EQ(PictureRow(core.display, left, 100, row), ".........");
  }
  // Seven sprites of 38 entries fill 0 to 265; the rest of the array must stay zero.
  for (int entry = 266; entry < 298; ++entry) EXPECT_EQ(core.game.sprites[entry], 0);
}

TEST(FoodPictureTest, FoodModeXorsTheRandomlyChosenSprite) {
  CoreGame core;
  HeadlessDisplay twin;  // the same random sequence
  for (int n = 0; n < 30; ++n) {
    // Random numbers below 1 give 0 to 6, so 0.5 picks sprite 3. The twin stays in step over the
    // 30 rounds only if the painter takes exactly one number for a food.
    const int k = static_cast<int>(std::floor(7.0 * twin.Random()));
    // A fresh column each time, 1 to 30, keeps a new picture from being combined by Xor with an
    // old one.
    const Cell cell{1 + n, 5};
    CellPainter(core.game, CentreX(cell.column), CentreY(cell.row), kFoodMode, 0);
    for (int row = 0; row < 9; ++row) {
      ASSERT_EQ(PictureRow(core.display, static_cast<std::int16_t>(CentreX(cell.column) - 4),
                           static_cast<std::int16_t>(CentreY(cell.row) - 4), row),
                kPictures[k][row]);
    }
  }
  // Unlike the head, a food is drawn without waiting for a retrace.
  EXPECT_EQ(core.display.Frame(), 0);
}

// Food only on an empty cell of columns 1 to 33 and rows 1 to 31.
TEST(PlaceFoodTest, NeverInRowZeroOrThirtyTwoNorOnTheFrame) {
  CoreGame core;
  std::set<int> rows;
  std::set<int> columns;
  // Enough rounds for every row and column to turn up among the 33 * 31 = 1023 possible cells.
  for (int n = 0; n < 4000; ++n) {
    PlaceFood(core.game);
    const Cell cell = testing::CellOf(core.game.play.food_x, core.game.play.food_y);
    // Going from the position to the cell and back must give the same pixel, so the food sits
    // exactly on a cell's centre.
    ASSERT_EQ(core.game.play.food_x, CentreX(cell.column));
    ASSERT_EQ(core.game.play.food_y, CentreY(cell.row));
    rows.insert(cell.row);
    columns.insert(cell.column);
    // The picture is drawn into that cell.
    const std::vector<int> pixels = CellPixels(core.display, cell);
    ASSERT_NE(pixels, std::vector<int>(81, 0));
    // Without erasing, the foods would fill the playfield long before 4000 rounds and PlaceFood
    // would find no empty cell.
    CellPainter(core.game, core.game.play.food_x, core.game.play.food_y, kEraseMode, 0);
  }
  EXPECT_EQ(*rows.begin(), 1);
  EXPECT_EQ(*rows.rbegin(), 31);
  EXPECT_EQ(*columns.begin(), 1);
  EXPECT_EQ(*columns.rbegin(), 33);
  // Together with the lowest and highest values above, the counts show that no row or column
  // between them is left out.
  EXPECT_EQ(rows.size(), 31u);
  EXPECT_EQ(columns.size(), 33u);
}

TEST(PlaceFoodTest, TheTriesFollowTheRandomSequence) {
  // Everything but column 33 is taken: the food lands there after as many
  // tries as the random numbers take to name it, one number each for the
  // column and the row, then one for the picture.
  CoreGame core;
  // Column 33 starts at x = 340, so a box up to x = 339 takes columns 1 to 32 and leaves just that
  // one free.
  core.display.FillBox(51, 87, 339, 376, 5);
  HeadlessDisplay twin;
  int tries = 0;
  int column = 0;
  int row = 0;
  do {
    // The column comes out as 1 to 33 but the row as 0 to 31, so a row of 0 has to be thrown away.
    // Both numbers are taken in every try, even when the column alone already rules the cell out.
    column = 1 + static_cast<int>(std::floor(33.0 * twin.Random()));
    row = static_cast<int>(std::floor(32.0 * twin.Random()));
    ++tries;
  } while (column != 33 || row == 0);
  const int picture = static_cast<int>(std::floor(7.0 * twin.Random()));
  PlaceFood(core.game);
  // Makes sure that this sequence really leads through a rejected try.
  EXPECT_GT(tries, 1);
  EXPECT_EQ(testing::CellOf(core.game.play.food_x, core.game.play.food_y), (Cell{33, row}));
  EXPECT_EQ(PictureRow(core.display, static_cast<std::int16_t>(CentreX(33) - 4),
                       static_cast<std::int16_t>(CentreY(row) - 4), 4),
            kPictures[picture][4]);
  // The next numbers agree only if PlaceFood took exactly as many as the replay: two per try and
  // one for the picture.
  EXPECT_EQ(core.display.Random(), twin.Random());
}

TEST(PlaceFoodTest, FullPlayfieldPlacesNoFoodAndReturns) {
  CoreGame core;
  core.display.FillBox(51, 87, 349, 376, 12);
  // The position starts away from zero so that setting it to (0, 0), the mark for no food, can be
  // seen.
  core.game.play.food_x = CentreX(3);
  core.game.play.food_y = CentreY(3);
  HeadlessDisplay twin;
  // Drawing random cells would never end on a full playfield, so the search for a free cell has to
  // come before the first random number.
  PlaceFood(core.game);
  EXPECT_EQ(core.game.play.food_x, 0);
  EXPECT_EQ(core.game.play.food_y, 0);
  // Nothing drawn, no random number taken.
  EXPECT_EQ(testing::CellsWhere(core.display, [](int colour) { return colour != 12; }).size(), 0u);
  EXPECT_EQ(core.display.Random(), twin.Random());
}

TEST(PlaceFoodTest, OnlyFreeCellInRowThirtyTwoIsNoPlaceForFood) {
  // Row 32 lies outside the food formula: a playfield whose only free cell is
  // there gets no food.
  CoreGame core;
  core.display.FillBox(51, 87, 349, 376, 5);
  // The row formula stops at 31, so tries would never hit this cell. If the search for a free cell
  // counted row 32, PlaceFood would not return.
  CellPainter(core.game, CentreX(20), CentreY(32), kEraseMode, 0);
  PlaceFood(core.game);
  EXPECT_EQ(core.game.play.food_x, 0);
  EXPECT_EQ(core.game.play.food_y, 0);
}

TEST(WallBlockTest, FillsItsCellInTheCurrentColourAfterTwoRetraces) {
  for (const std::int16_t colour : {5, 7}) {
    CoreGame core;
    core.display.SetColour(colour);
    std::vector<int> centre_at_waits;
    core.display.OnFrame(
        [&](HeadlessDisplay& d) { centre_at_waits.push_back(d.GetPixel(101, 227)); });
    WallBlock(core.game, 6, 16);
    // The centre is black at both retraces, so the block is drawn after the second wait.
    EXPECT_EQ(centre_at_waits, (std::vector<int>{0, 0}));
    // The cell is x 97 to 105 and y 223 to 231; one more pixel on each side is read to show that
    // nothing spills over.
    for (std::int16_t y = 222; y <= 232; ++y) {
      for (std::int16_t x = 96; x <= 106; ++x) {
        const bool inside = x >= 97 && x <= 105 && y >= 223 && y <= 231;
        ASSERT_EQ(core.display.GetPixel(x, y), inside ? colour : 0) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace ormen
