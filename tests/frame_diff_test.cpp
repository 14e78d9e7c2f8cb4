// What the window has to show again after a frame: changed pixels, changed
// colour registers (only the pixels of that colour), mode changes and lost
// contents.
#include "platform/frame_diff.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_display.h"

namespace ormen {
namespace {

using Boxes = std::vector<PixelRect>;

// Each test starts from a picture the window is taken to show already, so the next Update reports
// just what the test itself did. Update both compares and stores: a second call with nothing drawn
// in between finds no change.
class FrameDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    // Both corners belong to the box: columns 38 to 352 make it 315 wide and rows 74 to 380 make
    // it 307 high, the size the register test expects back.
    display.FillBox(38, 74, 352, 380, 5);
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

TEST_F(FrameDiffTest, DrawingTheSameAgainChangesNothing) {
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
  // The first two changes share a box over columns 100 to 130 and rows 100 to 110, the untouched
  // row 109 included. The far one is 5 by 21, as its corners count too.
  EXPECT_EQ(shown.Update(display).boxes,
            (Boxes{{100, 100, 31, 11}, {600, 400, 5, 21}}));
}

TEST_F(FrameDiffTest, ManyBandsAreMergedIntoAFew) {
  // Ten single pixels in one column, on rows 5, 45 and so on to 365.
  for (int i = 0; i < 10; ++i) display.SetPixel(10, static_cast<std::int16_t>(40 * i + 5), 9);
  const FrameChanges changes = shown.Update(display);
  ASSERT_EQ(changes.boxes.size(), static_cast<std::size_t>(ShownFrame::kMaxBoxes));
  int rows = 0;
  for (const PixelRect& box : changes.boxes) rows += box.height;
  EXPECT_EQ(changes.boxes.front().y, 5);
  EXPECT_EQ(changes.boxes.back().y + changes.boxes.back().height - 1, 365);
  // One box from row 5 to row 365 would be 361 rows high, so a smaller sum proves that some
  // untouched rows in between are left out.
  EXPECT_LT(rows, 361) << "not one box over everything";
}

TEST_F(FrameDiffTest, ARegisterChangeTouchesOnlyThePixelsOfItsColour) {
  display.SetPixel(500, 20, 9);
  display.SetPixel(510, 450, 9);
  // Takes the two pixels as shown, so that the next report can come from the register alone.
  shown.Update(display);
  display.WriteColourRegister(9, 63, 0, 0);
  EXPECT_EQ(shown.Update(display).boxes,
            (Boxes{{500, 20, 1, 1}, {510, 450, 1, 1}}));
  display.WriteColourRegister(5, 10, 10, 10);  // the filled box
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{38, 74, 315, 307}}));
}

TEST_F(FrameDiffTest, ARegisterNoPixelUsesChangesNothing) {
  // The fixture draws in colour 5 alone, so no pixel holds 7.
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
  display.SetPixel(319, 199, 200);
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{319, 199, 1, 1}}));
  display.WriteColourRegister(200, 0, 0, 0);  // the title show cycles registers
  EXPECT_EQ(shown.Update(display).boxes, (Boxes{{319, 199, 1, 1}}));
}

}  // namespace
}  // namespace ormen
