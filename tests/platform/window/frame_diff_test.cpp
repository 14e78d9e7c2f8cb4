// What the window has to show again after a frame: changed pixels, changed
// colour registers (only the pixels of that colour), mode changes and lost
// contents.
#include "platform/window/frame_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/headless/headless_display.h"

namespace ormen {
namespace {

using Boxes = std::vector<PixelRect>;

// Starts each test from a frame already taken as shown, black but for a filled box of colour 5, so
// that a later Update reports only what the test itself does.
class FrameDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.FillBox(38, 74, 352, 380, 5);
    // The first Update has nothing to compare with and asks for everything. The second must find
    // no change, or the tests would start from a false baseline; a failed ASSERT here keeps the
    // test body from running.
    ASSERT_TRUE(shown.Update(display).whole) << "the first frame is shown whole";
    ASSERT_TRUE(shown.Update(display).Unchanged());
  }
  HeadlessDisplay display;
  ShownFrame shown;
};

TEST_F(FrameDiffTest, APixelChangeIsItsOwnBox) {
  display.SetPixel(200, 300, 12);
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{200, 300, 1, 1}}));
  EXPECT_TRUE(shown.Update(display).Unchanged()) << "the change was taken as shown";
}

// Only what was drawn on is compared: every way of drawing must count.
TEST_F(FrameDiffTest, EveryDrawingOperationIsSeen) {
  struct Case {
    const char* what;
    std::function<void(Display&)> draw;
    PixelRect box;
  };
  std::vector<std::int16_t> block(38);
  // The cases run in order on one display and nothing is undone between them, so each has to alter
  // pixels that the earlier ones left different. Corners are inclusive: x 500 to 502 and y 10 to
  // 11 give a box of 3 by 2.
  const Case cases[] = {
      {"pixel", [](Display& d) { d.SetPixel(630, 470, 7); }, {630, 470, 1, 1}},
      {"reset pixel", [](Display& d) { d.ResetPixel(40, 74); }, {40, 74, 1, 1}},
      {"box", [](Display& d) { d.FillBox(500, 10, 502, 11, 3); }, {500, 10, 3, 2}},
      {"outline", [](Display& d) { d.DrawBoxOutline(400, 400, 402, 402, 3); }, {400, 400, 3, 3}},
      {"line", [](Display& d) { d.DrawLine(420, 5, 425, 5, 3); }, {420, 5, 6, 1}},
      {"text",
       [](Display& d) {
         // Row 30, column 80, counted from 1: the cell starts at x = 79 * 8 = 632 and y = 29 * 16
         // = 464.
         d.SetTextCursor(30, 80);
         d.PrintText("I", false);
       },
       {632, 464, 8, 16}},
      {"image",
       [&block](Display& d) {
         d.CaptureImage(38, 74, 46, 82, block);  // a corner of the box
         d.PutImage(600, 20, block, PutAction::Copy);
       },
       {600, 20, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.draw(display);
    // Update also takes the frame as shown, so each case sees its own drawing alone.
    const FrameChanges changes = shown.Update(display);
    ASSERT_EQ(changes.boxes.size(), 1u);
    const PixelRect& box = changes.boxes[0];
    // The box holds the drawn pixels that changed: within what was drawn.
    EXPECT_GE(box.x, c.box.x);
    EXPECT_GE(box.y, c.box.y);
    EXPECT_LE(box.x + box.width, c.box.x + c.box.width);
    EXPECT_LE(box.y + box.height, c.box.y + c.box.height);
  }
  display.ClearScreen();
  // Starts inverted, so that an empty list of boxes fails both checks below.
  int top = 480, bottom = -1;
  for (const PixelRect& box : shown.Update(display).boxes) {
    top = std::min(top, box.y);
    bottom = std::max(bottom, box.y + box.height - 1);
  }
  EXPECT_LE(top, 74) << "the filled box is cleared";
  EXPECT_GE(bottom, 380);
}

TEST_F(FrameDiffTest, DrawingTheSameAgainChangesNothing) {
  // The same box in the same colour as in SetUp: drawn on again, yet no pixel differs.
  display.FillBox(38, 74, 352, 380, 5);
  display.SetTextCursor(2, 2);
  display.SetColour(0);
  display.PrintText("   ");  // blanks on black where there was black
  EXPECT_TRUE(shown.Update(display).Unchanged());
}

TEST_F(FrameDiffTest, ChangesFarApartAreSeparateBoxesAndNearOnesOne) {
  display.FillBox(100, 100, 108, 108, 12);  // a cell
  display.SetPixel(130, 110, 3);            // close by: same band
  display.FillBox(600, 400, 604, 420, 3);   // far below
  // The cell covers rows 100 to 108 and the pixel is on row 110, so one box spans x 100 to 130 and
  // y 100 to 110, which is 31 by 11. The list runs from top to bottom.
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{100, 100, 31, 11}, {600, 400, 5, 21}}));
}

TEST_F(FrameDiffTest, ManyBandsAreMergedIntoAFew) {
  // Single pixels on rows 5, 45 and so on to 365, too far apart to share a band and more than
  // kMaxBoxes allows.
  for (int i = 0; i < 10; ++i) display.SetPixel(10, static_cast<std::int16_t>(40 * i + 5), 9);
  const FrameChanges changes = shown.Update(display);
  ASSERT_EQ(changes.boxes.size(), static_cast<std::size_t>(ShownFrame::kMaxBoxes));
  int rows = 0;
  for (const PixelRect& box : changes.boxes) rows += box.height;
  EXPECT_EQ(changes.boxes.front().y, 5);
  EXPECT_EQ(changes.boxes.back().y + changes.boxes.back().height - 1, 365);
  // One box over all ten pixels would take 365 - 5 + 1 = 361 rows. A smaller sum shows that some
  // of the gaps are still left out.
  EXPECT_LT(rows, 361) << "not one box over everything";
}

TEST_F(FrameDiffTest, ARegisterChangeTouchesOnlyThePixelsOfItsColour) {
  display.SetPixel(500, 20, 9);
  display.SetPixel(510, 450, 9);
  // Takes the two new pixels as shown, so that the next Update reports only the register's change.
  shown.Update(display);
  display.WriteColourRegister(9, 63, 0, 0);
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{500, 20, 1, 1}, {510, 450, 1, 1}}));
  display.WriteColourRegister(5, 10, 10, 10);  // the filled box
  // Columns 38 to 352 are 315 wide and rows 74 to 380 are 307 high.
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{38, 74, 315, 307}}));
}

TEST_F(FrameDiffTest, ARegisterNoPixelUsesChangesNothing) {
  // The frame holds only colours 0 and 5.
  display.WriteColourRegister(7, 1, 2, 3);
  EXPECT_TRUE(shown.Update(display).Unchanged());
}

TEST_F(FrameDiffTest, AModeChangeOrLostContentsShowTheWholeFrame) {
  display.SetVideoMode(VideoMode::Mode320x200x256);
  EXPECT_TRUE(shown.Update(display).whole);
  EXPECT_TRUE(shown.Update(display).Unchanged());
  shown.Invalidate();  // a resize, an exposure, a fullscreen switch
  EXPECT_TRUE(shown.Update(display).whole);
}

TEST(FrameDiff, The320x200ModeIsComparedAtItsOwnSize) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode320x200x256);
  ShownFrame shown;
  shown.Update(display);
  // The last pixel of the mode, so a comparison that stopped short of either edge would miss it.
  display.SetPixel(319, 199, 200);
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{319, 199, 1, 1}}));
  display.WriteColourRegister(200, 0, 0, 0);  // the title show cycles registers
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{319, 199, 1, 1}}));
}

}  // namespace
}  // namespace ormen
