// Text on the Display: glyphs in the text grid, the cursor, the number and
// field formatting of the prints, and the text screen's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "tests/support/pixels.h"

namespace ormen {
namespace {

using testing::At;

// What a print put on the text screen, as the line the terminal got.
std::string PrintedLine(const std::function<void(Display&)>& print) {
  // Each call builds a fresh display that never leaves the text screen, so finished lines land in
  // TerminalLines() and no earlier print can leak into the result.
  HeadlessDisplay display;
  print(display);
  // The placeholder keeps a print that finished no line apart from one that finished an empty
  // line. Both would otherwise compare as "".
  return display.TerminalLines().empty() ? "<no line>" : display.TerminalLines().back();
}

TEST(PrintInteger, SignOrBlankThenDigitsThenBlank) {
  struct Case {
    std::int16_t value;
    const char* shown;
  };
  // -32768 is the edge case: its magnitude, 32768, does not fit in an int16_t, so the digits
  // cannot come from negating the value in 16 bits.
  const Case cases[] = {
      {0, " 0 "}, {-3, "-3 "}, {1, " 1 "}, {32767, " 32767 "}, {-32768, "-32768 "}};
  for (const Case& c : cases) {
    EXPECT_EQ(PrintedLine([&](Display& d) { d.PrintInteger(c.value); }), c.shown) << c.value;
  }
  // "LEVEL: " and stage 1: two blanks between the colon and the digit.
  EXPECT_EQ(PrintedLine([](Display& d) {
              // Passing false leaves the line open, so the integer joins it. The text's own
              // trailing blank and the blank in the sign place make the two blanks.
              d.PrintText("LEVEL: ", false);
              d.PrintInteger(1);
            }),
            "LEVEL:  1 ");
}

// One format with its items and the line it must give. Neither format nor items owns what it
// refers to: the strings behind c_str() and the braced item lists must live as long as the case is
// used.
struct UsingCase {
  const char* format;
  std::initializer_list<UsingItem> items;
  const char* shown;
};

TEST(PrintUsing, FieldsOfTheGamesFormats) {
  // A text field is as wide as its two backslashes plus the blanks between them: 2 + 14 = 16
  // characters here, and 2 + 3 = 5 for the second field of name_blank. Shorter text is padded on
  // the right, longer text is cut.
  const std::string name_score = "\\              \\ #####";
  const std::string name_blank = "\\              \\ \\   \\";
  // Numbers are set to the right of their field, and a minus sign takes one of the places. A
  // number that is too wide is printed whole after a percent sign: -32768 needs six places, so
  // ##### gives %-32768.
  const UsingCase cases[] = {
      {"#####", {std::int16_t{7}}, "    7"},
      {"#####", {std::int16_t{120}}, "  120"},
      {"#####", {std::int16_t{0}}, "    0"},
      {"#####", {std::int16_t{-3}}, "   -3"},
      {"#####", {std::int16_t{32767}}, "32767"},
      {"#####", {std::int16_t{-32768}}, "%-32768"},
      {"###", {std::int16_t{1234}}, "%1234"},
      {"Score ##!", {std::int16_t{42}}, "Score 42!"},
      {name_score.c_str(), {Text("Brunhov"), std::int16_t{50}}, "Brunhov             50"},
      {name_score.c_str(),
       {Text("ABCDEFGHIJKLMNOPQ"), std::int16_t{12345}},
       "ABCDEFGHIJKLMNOP 12345"},
      {name_score.c_str(), {Text("ABCDEFGHIJKLMNOP"), std::int16_t{5}}, "ABCDEFGHIJKLMNOP     5"},
      {name_blank.c_str(), {Text(""), Text("")}, "                      "},
      {name_blank.c_str(), {Text("Ann"), Text("xyzzy!")}, "Ann              xyzzy"},
      // Items left over start the format again; a field without an item ends the print.
      {"[##]", {std::int16_t{1}, std::int16_t{2}}, "[ 1][ 2]"},
      {"## and ##", {std::int16_t{1}}, " 1 and "},
      // A backslash without its partner is an ordinary character.
      {"a\\b ##", {std::int16_t{9}}, "a\\b  9"},
  };
  for (const UsingCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(PrintedLine([&](Display& d) { d.PrintUsing(c.format, c.items); }), c.shown);
  }
}

TEST(PrintUsing, StaysOnTheLineWithoutLineEnd) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.SetTextCursor(23, 50);
  display.PrintText(Cp437("Poäng: "), false);
  // With no last argument the print ends its line, which is why the cursor is then at row 24,
  // column 1.
  display.PrintUsing("#####", {std::int16_t{120}});
  // The length counts cells: 7 for the label and 5 for the number field make 12, with ä taking one
  // cell.
  EXPECT_EQ(display.ScreenText(23, 50, 12), "Poäng:   120");
  EXPECT_EQ(display.CursorRow(), 24);
  EXPECT_EQ(display.CursorColumn(), 1);

  display.SetTextCursor(10, 51);
  display.PrintUsing("\\              \\ \\   \\", {Text(""), Text("")}, false);
  // Empty texts still fill their fields with blanks, so the cursor moves 16 + 1 + 5 = 22 columns.
  EXPECT_EQ(display.CursorColumn(), 51 + 22);
}

// Shares one display between the steps of a test. No video mode is set up here, so a test has to
// choose its own before it relies on a grid size.
class GridTest : public ::testing::Test {
 protected:
  ProgramResult RunQuietly(const std::function<void()>& body) {
    ::testing::internal::CaptureStderr();
    // The result is kept in a variable so that the stderr capture can be closed before returning.
    // A capture left open would spoil the next call.
    ProgramResult result = RunToEnd(display, body);
    ::testing::internal::GetCapturedStderr();
    return result;
  }
  HeadlessDisplay display;
};

TEST_F(GridTest, GlyphsAreDrawnInTheCurrentColourOnAnOpaqueCell) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  // The background is a colour other than 0, so the unlit pixels of the glyph show that the cell
  // is painted over and not merely drawn on.
  display.FillBox(0, 0, 639, 479, 4);
  display.SetColour(9);
  // Rows and columns count from 1. With cells 8 wide and 16 high, row 2, column 3 covers x 16 to
  // 23 and y 16 to 31.
  display.SetTextCursor(2, 3);
  display.PrintText("A", false);
  const auto rows = GlyphRows(VideoMode::Mode640x480x16, 'A');
  ASSERT_EQ(GlyphHeight(VideoMode::Mode640x480x16), 16);
  int lit = 0;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 8; ++c) {
      // The top bit of a glyph row is its leftmost pixel.
      const bool on = (rows[static_cast<std::size_t>(r)] & (0x80 >> c)) != 0;
      lit += on ? 1 : 0;
      EXPECT_EQ(At(display, 16 + c, 16 + r), on ? 9 : 0) << r << "," << c;
    }
  }
  // Without this, a glyph with no lit pixels would pass the loop above.
  EXPECT_GT(lit, 10);
  // The cells around are untouched.
  EXPECT_EQ(display.GetPixel(15, 16), 4);
  // x 24 and y 32 are the first pixels beyond the cell on the right and below.
  EXPECT_EQ(display.GetPixel(24, 16), 4);
  EXPECT_EQ(display.GetPixel(16, 15), 4);
  EXPECT_EQ(display.GetPixel(16, 32), 4);
  EXPECT_EQ(display.CursorColumn(), 4);

  // Printing a blank over it erases it.
  display.SetTextCursor(2, 3);
  display.PrintText(" ");
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(At(display, 16 + c, 16 + r), 0);
}

TEST_F(GridTest, TitleModeCellsAreEightByEight) {
  display.SetVideoMode(VideoMode::Mode320x200x256);
  display.SetColour(200);
  // This is the last cell of the 40 by 25 grid: x starts at 39 * 8 = 312 and y at 24 * 8 = 192, so
  // the glyph ends flush with the corner of the screen.
  display.SetTextCursor(25, 40);
  display.PrintText("#", false);
  const auto rows = GlyphRows(VideoMode::Mode320x200x256, '#');
  ASSERT_EQ(GlyphHeight(VideoMode::Mode320x200x256), 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(At(display, 312 + c, 192 + r),
                (rows[static_cast<std::size_t>(r)] & (0x80 >> c)) != 0 ? 200 : 0);
  EXPECT_EQ(display.ScreenText(25, 40, 1), "#");
}

TEST_F(GridTest, LineEndsMoveToTheNextRowAndStopAtTheLast) {
  struct Case {
    VideoMode mode;
    int last_row;
  };
  for (const Case& c : {Case{VideoMode::Mode640x480x16, 30}, Case{VideoMode::Mode320x200x256, 25},
                        Case{VideoMode::TextScreen, 25}}) {
    display.SetVideoMode(c.mode);
    display.SetTextCursor(3, 7);
    display.PrintText("ab", false);
    EXPECT_EQ(display.CursorRow(), 3);
    EXPECT_EQ(display.CursorColumn(), 9);
    display.PrintText("c");
    EXPECT_EQ(display.CursorRow(), 4);
    EXPECT_EQ(display.CursorColumn(), 1);
    display.SetTextCursor(static_cast<std::int16_t>(c.last_row), 5);
    display.PrintText("z");
    // A second line end on the last row must neither move the cursor down nor scroll: the z is
    // still read from the same row afterwards.
    display.PrintText("");
    EXPECT_EQ(display.CursorRow(), c.last_row);
    EXPECT_EQ(display.CursorColumn(), 1);
    EXPECT_EQ(display.ScreenText(c.last_row, 5, 1), "z");
  }
}

TEST_F(GridTest, TextPastTheLastColumnIsCutOff) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.SetTextCursor(1, 78);
  const ProgramResult result = RunQuietly([&] { display.PrintText("ABCDE", false); });
  // Text that is too long is cut without stopping the program, unlike a cursor position off the
  // grid. Columns 78 to 80 take ABC; D and E are dropped and do not wrap to row 2.
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(display.ScreenText(1, 76, 5), "  ABC");
  EXPECT_EQ(display.ScreenText(2, 1, 80), std::string(80, ' '));
  // The cursor must still belong to row 1 after the cut, since this one line end brings it to row
  // 2.
  display.PrintText("");
  EXPECT_EQ(display.CursorRow(), 2);
  EXPECT_EQ(display.CursorColumn(), 1);

  display.SetVideoMode(VideoMode::Mode320x200x256);
  display.SetTextCursor(2, 38);
  display.PrintText("12345");
  EXPECT_EQ(display.ScreenText(2, 37, 4), " 123");
  EXPECT_EQ(display.ScreenText(3, 1, 40), std::string(40, ' '));
}

TEST_F(GridTest, CursorPositionsOffTheGridStop) {
  struct Case {
    VideoMode mode;
    std::int16_t row;
    std::int16_t column;
    bool legal;
  };
  // The legal entries are the far corners of the three grids, 30 by 80, 25 by 40 and 25 by 80, and
  // the first cell. The others step outside by row, by column or by both.
  const Case cases[] = {
      {VideoMode::Mode640x480x16, 1, 1, true},    {VideoMode::Mode640x480x16, 30, 80, true},
      {VideoMode::Mode640x480x16, 0, 1, false},   {VideoMode::Mode640x480x16, 31, 1, false},
      {VideoMode::Mode640x480x16, 1, 0, false},   {VideoMode::Mode640x480x16, 1, 81, false},
      {VideoMode::Mode640x480x16, -1, -1, false}, {VideoMode::Mode320x200x256, 25, 40, true},
      {VideoMode::Mode320x200x256, 26, 1, false}, {VideoMode::Mode320x200x256, 1, 41, false},
      {VideoMode::TextScreen, 25, 80, true},      {VideoMode::TextScreen, 26, 1, false},
      {VideoMode::TextScreen, 1, 81, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
    display.SetVideoMode(c.mode);
    const ProgramResult result = RunQuietly([&] { display.SetTextCursor(c.row, c.column); });
    EXPECT_EQ(result.exit_status, c.legal ? 0 : 1);
    EXPECT_EQ(result.message, c.legal ? "" : "Illegal function call");
    // The cursor is compared for legal positions alone; where it stands after a stop is left open.
    if (c.legal) {
      EXPECT_EQ(display.CursorRow(), c.row);
      EXPECT_EQ(display.CursorColumn(), c.column);
    }
  }
}

TEST_F(GridTest, ScreenTextReadsPrintedTextBackInBothModes) {
  const std::string text = "Tryck på valfri ÅÄÖ åäö 0123456789 <>!?";  // fits 40 columns
  for (VideoMode mode : {VideoMode::Mode640x480x16, VideoMode::Mode320x200x256}) {
    display.SetVideoMode(mode);
    // The colour differs between the modes, and 130 lies beyond the 16 colours, so reading back
    // must not depend on one particular colour.
    display.SetColour(mode == VideoMode::Mode640x480x16 ? 5 : 130);
    display.SetTextCursor(4, 1);
    const Text bytes = Cp437(text);
    display.PrintText(bytes);
    // The size of the converted bytes is used because it equals the number of cells, one byte to a
    // character. The size of the source string may be larger, as its accented letters can take
    // several bytes.
    EXPECT_EQ(display.ScreenText(4, 1, static_cast<int>(bytes.size())), text);
    EXPECT_EQ(display.ScreenTextCp437(4, 1, static_cast<int>(bytes.size())), bytes);
  }
}

TEST_F(GridTest, EveryPrintableAsciiCharacterReadsBackAsItself) {
  for (VideoMode mode : {VideoMode::Mode640x480x16, VideoMode::Mode320x200x256}) {
    display.SetVideoMode(mode);
    // The range starts at 33 because 32 is the blank.
    for (int code = 33; code <= 126; ++code) {
      // The print below ends its line, so the cursor has to be set back before each character. The
      // opaque cell then replaces the glyph from the round before.
      display.SetTextCursor(1, 1);
      display.PrintText(std::string(1, static_cast<char>(code)));
      EXPECT_EQ(display.ScreenTextCp437(1, 1, 1), std::string(1, static_cast<char>(code))) << code;
    }
  }
}

TEST_F(GridTest, ScreenTextGivesBlanksForEmptyCellsAndAQuestionMarkForOthers) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.SetTextCursor(5, 10);
  display.PrintText("ok");
  display.FillBox(96, 64, 103, 79, 3);  // a whole cell filled: column 13, the full block
  display.SetPixel(112, 70, 2);         // one stray pixel: column 15
  // The read covers columns 9 to 16 of row 5: blank, o, k, blank, the filled cell at 13, blank,
  // the stray pixel at 15, blank.
  EXPECT_EQ(display.ScreenText(5, 9, 8), " ok █ ? ");
}

TEST(TextScreen, PrintsGoToTheGridAndFinishedLinesToTheTerminal) {
  HeadlessDisplay display;
  display.ClearScreen();
  // An empty print on an empty line still finishes it, giving the first, empty entry and moving
  // the cursor to row 2.
  display.PrintText("");
  display.PrintText(Cp437("Tryck på "), false);
  display.PrintText(Cp437("valfri tangent"));
  display.PrintText("palette.pal saknas");
  const std::vector<std::string> lines = {"", "Tryck på valfri tangent", "palette.pal saknas"};
  EXPECT_EQ(display.TerminalLines(), lines);
  EXPECT_EQ(display.ScreenText(2, 1, 23), "Tryck på valfri tangent");
  // TextScreenChar counts from 0 while ScreenText counts from 1, so (1, 7) is row 2, column 8: the
  // å, 86h in code page 437.
  EXPECT_EQ(display.TextScreenChar(1, 7), 0x86);
  EXPECT_EQ(display.TextScreenChar(2, 0), 'p');
  EXPECT_EQ(display.CursorRow(), 4);

  // Clearing blanks the grid but takes nothing back from the terminal.
  display.ClearScreen();
  EXPECT_EQ(display.ScreenText(2, 1, 23), std::string(23, ' '));
  EXPECT_EQ(display.TerminalLines(), lines);
  EXPECT_EQ(display.CursorRow(), 1);
  EXPECT_EQ(display.CursorColumn(), 1);
}

TEST(TextScreen, AnUnfinishedLineReachesTheTerminalWhenTheProgramEnds) {
  HeadlessDisplay display;
  display.PrintText("vilbor.img saknas", false);
  // The line is held back while it is open, because a later print could still add to it.
  EXPECT_TRUE(display.TerminalLines().empty());
  const ProgramResult result = RunToEnd(display, [&] { display.EndProgram(); });
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(display.TerminalLines(), std::vector<std::string>{"vilbor.img saknas"});
}

TEST(TextScreen, EchoWritesTheLinesToStandardOutput) {
  HeadlessDisplay display(HeadlessOptions{.echo_terminal = true});
  ::testing::internal::CaptureStdout();
  display.PrintText(Cp437("Hej då"));
  display.PrintText("");
  // The output is expected in the encoding of this source, not in the code page 437 bytes that
  // were printed. The empty print adds the second line end.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Hej då\n\n");

  HeadlessDisplay quiet;
  ::testing::internal::CaptureStdout();
  quiet.PrintText("Hej");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Echoing is off by default, but the line is recorded all the same.
  EXPECT_EQ(quiet.TerminalLines(), std::vector<std::string>{"Hej"});
}

}  // namespace
}  // namespace ormen
