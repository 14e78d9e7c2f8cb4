// The palette file reader and the fades of colours 1 to 14.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/fades.h"
#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "presentation/palette.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::PlayDir;

constexpr const char* kHeader = "JASC-PAL\r\n0100\r\n16\r\n";

// A palette file whose 48 values are all `value`, one colour a line.
std::string UniformPalette(int value) {
  std::string text = kHeader;
  for (int i = 0; i < 16; ++i) {
    const std::string v = std::to_string(value);
    text += v + " " + v + " " + v + "\r\n";
  }
  return text;
}

// Runs `body` on a game of its own, as the program would.
ProgramResult RunWithGame(HeadlessDisplay& display, const std::function<void(Game&)>& body) {
  Game game(display);
  return RunToEnd(display, [&] { body(game); });
}

void ExpectCleanEnd(const ProgramResult& result) {
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_FALSE(result.stopped);
}

TEST(LoadPaletteTest, FileValuesBecomeRegisterLevels) {
  struct Case {
    int value;
    std::int16_t level;
  };
  // No range test: 256 is stored as 64, which register 10 shows as 0 (its
  // low 6 bits), and a negative value is rounded down.
  const Case cases[] = {{255, 63}, {252, 63}, {128, 32}, {4, 1},   {3, 0},
                        {0, 0},    {256, 64}, {-1, -1},  {-5, -2}, {-8, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value));
    PlayDir dir(false);
    dir.Write("palette.pal", UniformPalette(c.value));
    HeadlessDisplay display;
    TargetPalette loaded{};
    Rgb register10;
    ExpectCleanEnd(RunWithGame(display, [&](Game& game) {
      LoadPalette(game);
      loaded = game.palette;
      register10 = display.ReadColourRegister(10);
    }));
    for (const PaletteEntry& entry : loaded) {
      EXPECT_EQ(entry.red, c.level);
      EXPECT_EQ(entry.green, c.level);
      EXPECT_EQ(entry.blue, c.level);
    }
    const auto shown = static_cast<std::uint8_t>(c.level & 63);
    EXPECT_EQ(register10, (Rgb{shown, shown, shown}));
  }
}

// Values fill red, green, blue of colour 0, then colour 1 and so on, however
// they are spread over the lines.
TEST(LoadPaletteTest, ValuesAreTakenInOrderWhateverTheLines) {
  PlayDir dir(false);
  std::string text = kHeader;
  for (int k = 0; k < 48; ++k) text += std::to_string(5 * k) + (k % 7 == 6 ? "\r\n" : " ");
  text += "\r\n";
  dir.Write("palette.pal", text);
  HeadlessDisplay display;
  TargetPalette loaded{};
  ExpectCleanEnd(RunWithGame(display, [&](Game& game) {
    LoadPalette(game);
    loaded = game.palette;
  }));
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    EXPECT_EQ(loaded[i].red, 5 * (3 * i) / 4);
    EXPECT_EQ(loaded[i].green, 5 * (3 * i + 1) / 4);
    EXPECT_EQ(loaded[i].blue, 5 * (3 * i + 2) / 4);
  }
}

TEST(LoadPaletteTest, AFourthHeaderLineIsTheFirstColourValue) {
  PlayDir dir(false);
  std::string text = std::string(kHeader) + "200\r\n";
  for (int k = 0; k < 48; ++k) text += std::to_string(4 * k) + "\r\n";
  dir.Write("palette.pal", text);
  HeadlessDisplay display;
  TargetPalette loaded{};
  ExpectCleanEnd(RunWithGame(display, [&](Game& game) {
    LoadPalette(game);
    loaded = game.palette;
  }));
  EXPECT_EQ(loaded[0].red, 50);
  EXPECT_EQ(loaded[0].green, 0);
  EXPECT_EQ(loaded[0].blue, 1);
  EXPECT_EQ(loaded[1].red, 2);
  EXPECT_EQ(loaded[15].blue, 46);  // the last value read is 4 x 46; the file's last is left
}

TEST(LoadPaletteTest, LeavesEveryRegisterBlackButTen) {
  PlayDir dir;  // the game's own palette file
  HeadlessDisplay display;
  std::array<Rgb, 16> registers{};
  TargetPalette loaded{};
  ExpectCleanEnd(RunWithGame(display, [&](Game& game) {
    display.SetVideoMode(VideoMode::Mode640x480x16);  // default colours, none of them black but 0
    LoadPalette(game);
    loaded = game.palette;
    for (int i = 0; i < 16; ++i) registers[i] = display.ReadColourRegister(i);
  }));
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("register " + std::to_string(i));
    const Rgb expected = i == 10 ? Rgb{static_cast<std::uint8_t>(loaded[10].red),
                                       static_cast<std::uint8_t>(loaded[10].green),
                                       static_cast<std::uint8_t>(loaded[10].blue)}
                                 : Rgb{};
    EXPECT_EQ(registers[i], expected);
  }
  EXPECT_NE(registers[10], Rgb{}) << "the game's colour 10 is not black";
}

TEST(LoadPaletteTest, TooShortAFileEndsTheProgram) {
  PlayDir dir(false);
  dir.Write("palette.pal", std::string(kHeader) + "10 20 30\r\n");
  HeadlessDisplay display;
  const ProgramResult result = RunWithGame(display, [](Game& game) { LoadPalette(game); });
  EXPECT_EQ(result.message, "Input past end of file");
  EXPECT_NE(result.exit_status, 0);
}

// The game's palette file with its CR LF line ends changed: LF alone (as a
// Linux editor saves it), or a lone CR, loads the same colours and register 10.
TEST(LoadPaletteTest, TheShippedPaletteWithOtherLineEndsLoadsTheSameColours) {
  const std::string shipped = testing::ReadWholeFile(testing::DataDir() / "palette.pal");
  ASSERT_NE(shipped.find("\r\n"), std::string::npos);
  const auto load = [](const std::string& bytes, TargetPalette& loaded, Rgb& register10) {
    PlayDir dir(false);
    dir.Write("palette.pal", bytes);
    HeadlessDisplay display;
    ExpectCleanEnd(RunWithGame(display, [&](Game& game) {
      LoadPalette(game);
      loaded = game.palette;
      register10 = display.ReadColourRegister(10);
    }));
  };
  TargetPalette crlf{};
  Rgb crlf_register10{};
  load(shipped, crlf, crlf_register10);
  EXPECT_NE(crlf[10].red + crlf[10].green + crlf[10].blue, 0)
      << "the game's colour 10 is not black";
  for (const char* line_end : {"\n", "\r"}) {
    SCOPED_TRACE(line_end[0] == '\n' ? "LF" : "CR");
    std::string changed;
    for (std::size_t at = 0; at < shipped.size(); ++at) {
      if (shipped.compare(at, 2, "\r\n") == 0) {
        changed += line_end;
        ++at;
      } else {
        changed += shipped[at];
      }
    }
    TargetPalette loaded{};
    Rgb register10{};
    load(changed, loaded, register10);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      SCOPED_TRACE("colour " + std::to_string(i));
      EXPECT_EQ(loaded[i].red, crlf[i].red);
      EXPECT_EQ(loaded[i].green, crlf[i].green);
      EXPECT_EQ(loaded[i].blue, crlf[i].blue);
    }
    EXPECT_EQ(register10, crlf_register10);
  }
}

// --- Fades

using Registers = std::array<Rgb, 16>;

// Runs `fade` on a palette where colour c is (63, 50, 4c - 1), with registers
// 0 and 15 set to a marker beforehand. Returns what registers 0 to 15 showed
// after each step of the fade: the frame of step s shows what step s wrote
// once the frame of step s + 1 begins, and the last step's writes are what is
// left afterwards.
struct FadeRun {
  std::vector<Registers> steps;
  long frames = 0;
};

constexpr Rgb kMarker{7, 8, 9};

FadeRun RunFade(void (*fade)(Game&)) {
  HeadlessDisplay display;
  FadeRun run;
  std::vector<Registers> frames;
  display.OnFrame([&](HeadlessDisplay& d) {
    Registers shown;
    for (int i = 0; i < 16; ++i) shown[i] = d.ReadColourRegister(i);
    frames.push_back(shown);
  });
  ExpectCleanEnd(RunWithGame(display, [&](Game& game) {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    for (int c = 1; c <= 14; ++c) {
      game.palette[c] = {63, 50, static_cast<std::int16_t>(4 * c - 1)};
    }
    game.palette[0] = {20, 20, 20};
    game.palette[15] = {40, 40, 40};
    display.WriteColourRegister(0, kMarker.red, kMarker.green, kMarker.blue);
    display.WriteColourRegister(15, kMarker.red, kMarker.green, kMarker.blue);
    frames.clear();
    const long start = display.Frame();
    fade(game);
    run.frames = display.Frame() - start;
    Registers last;
    for (int i = 0; i < 16; ++i) last[i] = display.ReadColourRegister(i);
    frames.push_back(last);
  }));
  // The first frame shows the registers from before the first step.
  if (!frames.empty()) run.steps.assign(frames.begin() + 1, frames.end());
  return run;
}

TEST(FadeTest, FadeInTakes51FramesAndRaisesEachComponentByItsFraction) {
  const FadeRun run = RunFade(FadeIn);
  EXPECT_EQ(run.frames, 51);
  ASSERT_EQ(run.steps.size(), 51u);
  struct Case {
    int step;
    std::uint8_t of_63;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {25, 31}, {50, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    for (int colour = 1; colour <= 14; ++colour) {
      EXPECT_EQ(run.steps[c.step][colour].red, c.of_63);
    }
  }
  for (int step = 0; step <= 50; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(run.steps[step][1].green, step) << "a component of 50 shows the step";
    EXPECT_EQ(run.steps[step][14].green, step);
  }
  for (int colour = 1; colour <= 14; ++colour) {
    EXPECT_EQ(run.steps[50][colour].blue, 4 * colour - 1) << "ends on the target palette";
  }
}

TEST(FadeTest, FadeOutTakes21FramesAndLowersEachComponentByItsFraction) {
  const FadeRun run = RunFade(FadeOut);
  EXPECT_EQ(run.frames, 21);
  ASSERT_EQ(run.steps.size(), 21u);
  struct Case {
    int step;
    std::uint8_t of_63;
  };
  const Case cases[] = {{20, 63}, {19, 59}, {18, 56}, {10, 31}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    const Registers& shown = run.steps[20 - c.step];  // the steps count down from 20
    for (int colour = 1; colour <= 14; ++colour) EXPECT_EQ(shown[colour].red, c.of_63);
    EXPECT_EQ(shown[5].green, 50 * c.step / 20);
  }
  for (int colour = 1; colour <= 14; ++colour) EXPECT_EQ(run.steps[20][colour], Rgb{});
}

TEST(FadeTest, NeitherFadeWritesRegisters0Or15) {
  for (void (*fade)(Game&) : {FadeIn, FadeOut}) {
    const FadeRun run = RunFade(fade);
    ASSERT_FALSE(run.steps.empty());
    for (std::size_t step = 0; step < run.steps.size(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      EXPECT_EQ(run.steps[step][0], kMarker);
      EXPECT_EQ(run.steps[step][15], kMarker);
    }
  }
}

}  // namespace
}  // namespace ormen
