// The title sequence: the two pictures, the colour show, and the game
// screen's banner that it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "presentation/palette.h"
#include "presentation/title.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::PlayDir;
using Registers = std::array<Rgb, 256>;

constexpr int kShowFramesPerSecond = 70;

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> Filled(int rows, int columns, char c) {
  return std::vector<std::string>(static_cast<std::size_t>(rows),
                                  std::string(static_cast<std::size_t>(columns), c));
}

// What one frame of the sequence showed.
struct Frame {
  VideoMode mode;
  Registers registers;
  bool key_waiting;  // a key was waiting for the pass after this frame
};

struct TitleRun {
  ProgramResult result;
  std::vector<Frame> frames;                   // one per frame of the sequence
  std::vector<std::uint8_t> first_show_frame;  // the pixels of the show's first frame
  std::vector<std::uint8_t> screen_after;      // the pixels once the sequence has returned
  Registers registers_after{};
  VideoMode mode_after = VideoMode::TextScreen;
  PaletteEntry target15;
  Text key_after;  // the first key still waiting afterwards
  bool returned = false;

  int FramesIn(VideoMode mode) const {
    int count = 0;
    for (const Frame& frame : frames) count += frame.mode == mode ? 1 : 0;
    return count;
  }
};

// Plays the title sequence in `dir` as the start-up does: after the game
// mode is set and the palette loaded.
TitleRun PlayTitle(HeadlessDisplay& display, const std::vector<std::string>& keys = {}) {
  TitleRun run;
  Game game(display);
  display.OnFrame([&](HeadlessDisplay& d) {
    Frame frame{d.CurrentMode(), {}, d.KeyWaiting()};
    for (int i = 0; i < 256; ++i) frame.registers[i] = d.ReadColourRegister(i);
    if (frame.mode == VideoMode::Mode320x200x256 && run.first_show_frame.empty()) {
      run.first_show_frame.assign(d.FrameBuffer().begin(), d.FrameBuffer().end());
    }
    run.frames.push_back(frame);
  });
  run.result = RunToEnd(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    LoadPalette(game);
    for (const std::string& key : keys) display.QueueKey(key);
    run.frames.clear();
    PlayTitleSequence(game);
    run.returned = true;
    run.mode_after = display.CurrentMode();
    run.screen_after.assign(display.FrameBuffer().begin(), display.FrameBuffer().end());
    for (int i = 0; i < 256; ++i) run.registers_after[i] = display.ReadColourRegister(i);
    run.target15 = game.palette[15];
    run.key_after = display.PollKey();
  });
  return run;
}

HeadlessOptions Guarded(double start_time = 43200.0) {
  HeadlessOptions options;
  options.start_time_of_day = start_time;
  options.frame_limit = 3000;  // far beyond any show; a hang stops here
  return options;
}

std::uint8_t Pixel320(const std::vector<std::uint8_t>& pixels, int x, int y) {
  return pixels[static_cast<std::size_t>(y * 320 + x)];
}

bool IsBlack(Rgb rgb) { return rgb.red + rgb.green + rgb.blue == 0; }

TEST(TitlePicturesTest, PaintedPixelsFollowTheWaveInTheirRanges) {
  PlayDir dir;
  dir.Write("vilbor.img", Lines(Filled(18, 92, '1')));
  dir.Write("2.img", Lines(Filled(10, 11, '1')));
  HeadlessDisplay display(Guarded());
  const TitleRun run = PlayTitle(display, {"x"});
  ASSERT_TRUE(run.returned);
  ASSERT_EQ(run.first_show_frame.size(), 320u * 200u);
  const auto& pixels = run.first_show_frame;

  EXPECT_EQ(Pixel320(pixels, 23, 72), 99);
  EXPECT_EQ(Pixel320(pixels, 24, 72), 94);
  EXPECT_EQ(Pixel320(pixels, 25, 73), 86);
  EXPECT_EQ(Pixel320(pixels, 134, 124), 58);

  std::set<int> used;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int colour = Pixel320(pixels, x, y);
      used.insert(colour);
      const bool in_banner = x >= 23 && x <= 298 && y >= 72 && y <= 107;
      const bool in_second = x >= 134 && x <= 188 && y >= 124 && y <= 163;
      if (in_banner) {
        EXPECT_TRUE(colour >= 70 && colour <= 130) << x << "," << y << ": " << colour;
      } else if (in_second) {
        EXPECT_TRUE(colour >= 2 && colour <= 62) << x << "," << y << ": " << colour;
      } else {
        ASSERT_EQ(colour, 0) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(used.count(1), 0u);
  for (int colour = 63; colour <= 69; ++colour) EXPECT_EQ(used.count(colour), 0u) << colour;
  // The waves reach across the whole ranges.
  EXPECT_TRUE(used.count(70) && used.count(130) && used.count(2) && used.count(62));
}

// Only the character "1" marks a cell; short lines and further characters
// and lines are empty or unread.
TEST(TitlePicturesTest, CellsAreReadLineByLineAndOnlyOnesAreDrawn) {
  std::vector<std::string> banner = Filled(18, 92, '0');
  banner[0] = "1";                               // a short line: the rest of row 1 is empty
  banner[1] = "1 1a121" + std::string(85, ' ');  // blanks, letters and 2 give empty cells
  banner[2] = std::string(92, '1') + "111";      // past column 92 is never read
  banner[5][40] = '1';
  banner[17] = std::string(91, '0') + "1";
  banner.push_back(std::string(92, '1'));  // a 19th line is never read
  std::vector<std::string> second = Filled(10, 11, ' ');
  second[0] = "1";
  second[9] = "00000000001";
  second[4] = "9999911111";

  std::array<std::array<bool, 93>, 19> banner_set{};
  for (int r = 1; r <= 18; ++r) {
    for (int c = 1; c <= 92; ++c) {
      const std::string& line = banner[r - 1];
      banner_set[r][c] = c <= static_cast<int>(line.size()) && line[c - 1] == '1';
    }
  }
  std::array<std::array<bool, 12>, 11> second_set{};
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 11; ++c) {
      const std::string& line = second[r - 1];
      second_set[r][c] = c <= static_cast<int>(line.size()) && line[c - 1] == '1';
    }
  }

  PlayDir dir;
  dir.Write("vilbor.img", Lines(banner));
  dir.Write("2.img", Lines(second));
  HeadlessDisplay display(Guarded());
  const TitleRun run = PlayTitle(display, {"x"});
  ASSERT_TRUE(run.returned);
  ASSERT_EQ(run.first_show_frame.size(), 320u * 200u);

  // The show's pictures: cells of 3 x 2 and 5 x 4 pixels.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      bool expected = false;
      if (x >= 23 && x <= 298 && y >= 72 && y <= 107) {
        expected = banner_set[(y - 70) / 2][(x - 20) / 3];
      } else if (x >= 134 && x <= 188 && y >= 124 && y <= 163) {
        expected = second_set[(y - 120) / 4][(x - 129) / 5];
      }
      ASSERT_EQ(Pixel320(run.first_show_frame, x, y) != 0, expected) << x << "," << y;
    }
  }

  // The game screen's banner: 3 x 1 boxes in colour 15, and nothing else.
  ASSERT_EQ(run.mode_after, VideoMode::Mode640x480x16);
  ASSERT_EQ(run.screen_after.size(), 640u * 480u);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      bool expected = false;
      if (y >= 32 && y <= 66 && y % 2 == 0 && x >= 95 && x <= 552) {
        const int column = (x - 90) / 5;
        expected = (x - 90) % 5 <= 2 && banner_set[(y - 30) / 2][column];
      }
      ASSERT_EQ(run.screen_after[static_cast<std::size_t>(y * 640 + x)], expected ? 15 : 0)
          << x << "," << y;
    }
  }
}

TEST(TitleSequenceTest, EndsOnTheGameScreenWithOnlyColour15Lit) {
  PlayDir dir;  // the game's own pictures
  HeadlessDisplay display(Guarded());
  const TitleRun run = PlayTitle(display, {"x"});
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.mode_after, VideoMode::Mode640x480x16);
  for (int i = 0; i <= 14; ++i) EXPECT_EQ(run.registers_after[i], Rgb{}) << "register " << i;
  const Rgb target{static_cast<std::uint8_t>(run.target15.red),
                   static_cast<std::uint8_t>(run.target15.green),
                   static_cast<std::uint8_t>(run.target15.blue)};
  EXPECT_EQ(run.registers_after[15], target);
  EXPECT_NE(target, Rgb{});

  // Colour 15 comes up from black over the last 51 frames.
  ASSERT_EQ(run.FramesIn(VideoMode::Mode640x480x16), 51);
  const Frame& first = run.frames[run.frames.size() - 51];
  EXPECT_EQ(first.mode, VideoMode::Mode640x480x16);
  EXPECT_EQ(first.registers[15], Rgb{});
  for (std::size_t f = run.frames.size() - 50; f < run.frames.size(); ++f) {
    const int s = static_cast<int>(f - (run.frames.size() - 51)) - 1;  // shown since step s
    EXPECT_EQ(run.frames[f].registers[15].red, run.target15.red * s / 50) << "step " << s;
    EXPECT_EQ(run.frames[f].registers[15].blue, run.target15.blue * s / 50) << "step " << s;
    for (int i = 0; i <= 14; ++i) ASSERT_EQ(run.frames[f].registers[i], Rgb{});
  }
  for (std::uint8_t pixel : run.screen_after) ASSERT_TRUE(pixel == 0 || pixel == 15);
}

// A key waiting before the show ends it in its first pass; the key fade then
// needs one frame, as every register still holds (1, 1, 1).
TEST(TitleSequenceTest, AWaitingKeyEndsTheShowAfterOneFrameAndIsConsumed) {
  PlayDir dir;
  HeadlessDisplay display(Guarded());
  const TitleRun run = PlayTitle(display, {"a", "b"});
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.FramesIn(VideoMode::Mode320x200x256), 2) << "one pass and one fade frame";
  EXPECT_EQ(run.frames.size(), 2u + 51u);
  ASSERT_GE(run.frames.size(), 2u);
  // The first frame shows the registers as set before the show: (1, 1, 1)
  // from 0 to 200, and the defaults above.
  const Registers& start = run.frames[0].registers;
  for (int i = 0; i <= 200; ++i) ASSERT_EQ(start[i], (Rgb{1, 1, 1})) << i;
  // The key fade's frame shows the registers after the one pass: still
  // (1, 1, 1), the new colour at the top being no further than one level on.
  const Registers& after_pass = run.frames[1].registers;
  for (int i = 1; i <= 161; ++i) ASSERT_EQ(after_pass[i], (Rgb{1, 1, 1})) << i;
  EXPECT_EQ(after_pass[0], (Rgb{1, 1, 1})) << "register 0 is not part of the show";
  EXPECT_EQ(run.key_after, "b") << "only the key that ended the show is consumed";
}

// A key in the bright phase ends the show in the pass that reads it; then
// registers 1 to 161, and only those, lose two levels a frame until all are
// black, and the key is gone.
TEST(TitleSequenceTest, AKeyDuringTheShowFadesRegisters1To161ByTwoAFrame) {
  PlayDir dir;
  HeadlessDisplay display(Guarded());
  display.QueueKeyAt(100, "k");
  const TitleRun run = PlayTitle(display);
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.key_after, "");
  std::vector<Frame> show;
  for (const Frame& frame : run.frames) {
    if (frame.mode == VideoMode::Mode320x200x256) show.push_back(frame);
  }
  const auto key_frame = static_cast<std::size_t>(
      std::find_if(show.begin(), show.end(), [](const Frame& f) { return f.key_waiting; }) -
      show.begin());
  ASSERT_LT(key_frame + 1, show.size()) << "the key was not seen during the show";
  // The frame after the key's pass shows the registers as that pass left them.
  const Registers& lit = show[key_frame + 1].registers;
  int brightest = 0;
  for (int i = 1; i <= 161; ++i) {
    brightest = std::max({brightest, +lit[i].red, +lit[i].green, +lit[i].blue});
  }
  ASSERT_GE(brightest, 10) << "the show had hardly begun";
  // The fade's last write (all black) is never shown in this mode.
  EXPECT_EQ(show.size() - (key_frame + 1), static_cast<std::size_t>((brightest + 1) / 2));
  const auto darker = [](std::uint8_t level) {
    return static_cast<std::uint8_t>(level > 2 ? level - 2 : 0);
  };
  for (std::size_t f = key_frame + 2; f < show.size(); ++f) {
    SCOPED_TRACE("fade frame " + std::to_string(f - key_frame - 1));
    const Registers& before = show[f - 1].registers;
    const Registers& now = show[f].registers;
    for (int i = 1; i <= 161; ++i) {
      ASSERT_EQ(now[i],
                (Rgb{darker(before[i].red), darker(before[i].green), darker(before[i].blue)}))
          << "register " << i;
    }
    ASSERT_EQ(now[0], (Rgb{1, 1, 1}));
    for (int i = 162; i <= 200; ++i) ASSERT_EQ(now[i], (Rgb{1, 1, 1})) << "register " << i;
  }
}

struct MidnightCase {
  const char* title;
  double start_time;
  friend void PrintTo(const MidnightCase& c, std::ostream* out) { *out << c.title; }
};

class TitleShowLengthTest : public ::testing::TestWithParam<MidnightCase> {};

// Without a key the bright phase lasts more than three seconds of the clock,
// then the stream runs dark and the show ends by itself: no key fade.
TEST_P(TitleShowLengthTest, RunsMoreThanThreeSecondsWithoutAKey) {
  PlayDir dir;
  HeadlessDisplay display(Guarded(GetParam().start_time));  // its clock restarts at midnight
  const TitleRun run = PlayTitle(display);
  ASSERT_TRUE(run.returned) << "the show did not end by itself";
  const int show_frames = run.FramesIn(VideoMode::Mode320x200x256);
  // The stream cannot run dark before the bright phase is over, and the
  // dark needs 129 more frames to reach register 1.
  EXPECT_GT(show_frames, 3 * kShowFramesPerSecond + 129);
  // Dark within 62 frames of the end of the bright phase, then 129 frames
  // for the black to reach register 1.
  EXPECT_LE(show_frames, 3 * kShowFramesPerSecond + 2 + 62 + 130);
  for (const Frame& frame : run.frames) {
    if (frame.mode != VideoMode::Mode320x200x256) continue;
    ASSERT_FALSE(IsBlack(frame.registers[1])) << "register 1 shown black: a key fade ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, TitleShowLengthTest,
                         ::testing::Values(MidnightCase{"Noon", 43200.0},
                                           MidnightCase{"JustBeforeMidnight", 86399.5},
                                           MidnightCase{"TwoSecondsBeforeMidnight", 86398.0}),
                         [](const ::testing::TestParamInfo<MidnightCase>& info) {
                           return std::string(info.param.title);
                         });

// The colour entering at register 130 moves down one register a frame, and
// changes by at most one level a frame while the bright phase lasts.
TEST(TitleShowTest, ColoursFlowDownTheRegisters) {
  PlayDir dir;
  HeadlessDisplay display(Guarded());
  const TitleRun run = PlayTitle(display);
  ASSERT_TRUE(run.returned);
  std::vector<Registers> show;
  for (const Frame& frame : run.frames) {
    if (frame.mode == VideoMode::Mode320x200x256) show.push_back(frame.registers);
  }
  ASSERT_GT(show.size(), 300u);
  std::set<std::array<int, 3>> fed;
  for (std::size_t f = 1; f < show.size(); ++f) {
    const Rgb now = show[f][130];
    const Rgb before = show[f - 1][130];
    ASSERT_LE(std::abs(now.red - before.red), 1) << f;
    ASSERT_LE(std::abs(now.green - before.green), 1) << f;
    ASSERT_LE(std::abs(now.blue - before.blue), 1) << f;
    fed.insert({now.red, now.green, now.blue});
    if (f < 3 * kShowFramesPerSecond) {
      ASSERT_GE(std::min({now.red, now.green, now.blue}), 1) << "black in the bright phase";
    }
    for (int k : {129, 100, 70, 2}) {
      const std::size_t distance = static_cast<std::size_t>(130 - k);
      if (f >= distance) {
        ASSERT_EQ(show[f][k], show[f - distance][130]) << f << " " << k;
      }
    }
  }
  EXPECT_GT(fed.size(), 50u) << "the stream's colours hardly change";
  for (int i = 131; i <= 200; ++i) EXPECT_EQ(show.back()[i], (Rgb{1, 1, 1})) << i;
}

TEST(TitleFilesTest, AMissing2ImgStopsWithFileNotFoundBeforeTheShow) {
  PlayDir dir;
  std::filesystem::remove(dir.path() / "2.img");
  HeadlessDisplay display(Guarded());
  const TitleRun run = PlayTitle(display);
  EXPECT_FALSE(run.returned);
  EXPECT_EQ(run.result.message, "File not found");
  EXPECT_NE(run.result.exit_status, 0);
  EXPECT_EQ(run.FramesIn(VideoMode::Mode320x200x256), 0) << "nothing of the show was drawn";
}

// The game's pictures saved with LF line ends (as a Linux editor writes
// them) show the same cells, in the show and on the game screen.
TEST(TitleFilesTest, PicturesWithLfLineEndsShowTheSameCells) {
  const auto with_lf = [](const std::string& crlf) {
    std::string lf;
    for (std::size_t at = 0; at < crlf.size(); ++at) {
      if (crlf.compare(at, 2, "\r\n") != 0) lf += crlf[at];
    }
    return lf;
  };
  PlayDir shipped;
  HeadlessDisplay crlf_display(Guarded());
  const TitleRun crlf = PlayTitle(crlf_display, {"x"});
  ASSERT_TRUE(crlf.returned);
  ASSERT_EQ(crlf.first_show_frame.size(), 320u * 200u);
  ASSERT_NE(std::count(crlf.screen_after.begin(), crlf.screen_after.end(), 15), 0)
      << "the game's banner has lit cells";
  for (const char* name : {"vilbor.img", "2.img"}) {
    SCOPED_TRACE(name);
    const std::string bytes = shipped.Read(name);
    ASSERT_NE(bytes.find("\r\n"), std::string::npos);
    PlayDir dir;
    dir.Write(name, with_lf(bytes));
    HeadlessDisplay display(Guarded());
    const TitleRun lf = PlayTitle(display, {"x"});
    ASSERT_TRUE(lf.returned) << lf.result.message;
    EXPECT_TRUE(lf.first_show_frame == crlf.first_show_frame) << "the show's cells";
    EXPECT_TRUE(lf.screen_after == crlf.screen_after) << "the game screen's banner";
  }
}

TEST(TitleFilesTest, TooShortPicturesStopWithInputPastEndOfFile) {
  struct Case {
    const char* file;
    int rows;
  };
  for (const Case& c : {Case{"vilbor.img", 17}, Case{"2.img", 9}}) {
    SCOPED_TRACE(c.file);
    PlayDir dir;
    dir.Write(c.file, Lines(Filled(c.rows, 11, '1')));
    HeadlessDisplay display(Guarded());
    const TitleRun run = PlayTitle(display);
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.result.message, "Input past end of file");
    EXPECT_EQ(run.FramesIn(VideoMode::Mode320x200x256), 0);
  }
}

}  // namespace
}  // namespace ormen
