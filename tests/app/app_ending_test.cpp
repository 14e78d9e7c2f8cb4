// The exit sequence: its stages frame by frame, Esc and other keys between
// the stages, the dot it leaves, the settings save and the final 0.3-second
// wait, also across midnight.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ending.h"
#include "tests/support/pixels.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

constexpr long kFadeOutFrames = 21;
constexpr long kSlideFrames = 44;
constexpr long kGrowFrames = 32;
constexpr long kCloseFrames = 21;
constexpr long kShrinkFrames = 32;
constexpr long kWholeAnimation =
    kFadeOutFrames + kSlideFrames + kGrowFrames + kCloseFrames + kShrinkFrames;
// 0.3 s at 60 frames a second.
constexpr long kFinalWaitFrames = 18;

const std::string kSettings = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Kalle\"\r\n5\r\n";

// The screen as the game leaves it for the sequence, and the sequence run on it.
class ExitScene : public RecordsScene {
 public:
  explicit ExitScene(HeadlessOptions options = RecordsOptions()) : RecordsScene(options) {
    game.difficulty = 5;
    game.recent_names[5] = "Kalle";
    for (int colour = 1; colour <= 14; ++colour) display.WriteColourRegister(colour, 40, 30, 20);
    // The playfield in colour 5, the banner and the footer in colour 15; the
    // banner's top rows are empty, as the title leaves them.
    display.FillBox(45, 81, 355, 381, 5);
    display.FillBox(100, 34, 540, 60, kWhite);
    display.FillBox(10, 400, 600, 447, kWhite);
    start = display.Frame();
    display.OnFrame([this](HeadlessDisplay& d) {
      if (save_frame < 0 && dir.Exists("namn.dat")) save_frame = d.Frame() - 1 - start;
      if (const auto check = checks.find(d.Frame() - start); check != checks.end()) {
        check->second();
      }
    });
  }

  // Runs the sequence; the frames it took in all.
  long RunExit() {
    const ProgramResult result = Run([&] { ExitSequence(game); });
    EXPECT_FALSE(result.stopped) << "the sequence did not end";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(dir.Read("namn.dat"), kSettings);
    return result.frames - start;
  }

  int WhitePixelsInRow(int y) const {
    int count = 0;
    for (int x = 0; x < 640; ++x) count += At(display, x, y) == kWhite;
    return count;
  }
  int WhitePixels() const {
    int count = 0;
    for (int y = 0; y < 480; ++y) count += WhitePixelsInRow(y);
    return count;
  }

  static constexpr std::int16_t kWhite = 15;
  long start = 0;
  long save_frame = -1;  // frames of the sequence before the settings were saved
  std::map<long, std::function<void()>> checks;  // run at the end of a frame of the sequence
};

class ExitSequenceTest : public ::testing::Test, public ExitScene {};

// A check at the end of a frame sees what was drawn before that frame's wait:
// the state after a stage shows at the end of the frame after its last.
TEST_F(ExitSequenceTest, WithoutKeysAllStagesRunAndOneDotIsLeft) {
  checks[kFadeOutFrames + 1] = [this] {
    EXPECT_TRUE(FadedOut());
    EXPECT_EQ(display.GetPixel(100, 34), kWhite) << "the banner's first place is its own";
  };
  checks[kFadeOutFrames + kSlideFrames + 1] = [this] {
    EXPECT_EQ(display.GetPixel(300, 440), 0) << "the footer is cleared";
    // The banner now has its top at row 200: its rows 34 to 60 at 206 to 232.
    EXPECT_EQ(WhitePixelsInRow(205), 0);
    EXPECT_EQ(WhitePixelsInRow(206), 441);
    EXPECT_EQ(WhitePixelsInRow(232), 441);
    EXPECT_EQ(WhitePixelsInRow(233), 0);
    EXPECT_EQ(WhitePixelsInRow(34), 0) << "nothing is left where the banner was";
  };
  checks[kFadeOutFrames + kSlideFrames + kGrowFrames + 1] = [this] {
    EXPECT_EQ(WhitePixelsInRow(200), 640);
    EXPECT_EQ(WhitePixelsInRow(240), 640);
  };
  checks[kFadeOutFrames + kSlideFrames + kGrowFrames + kCloseFrames + 1] = [this] {
    // The shrinking has taken the first pixel, (0, 220), before its first wait.
    for (int y = 199; y <= 241; ++y) EXPECT_EQ(WhitePixelsInRow(y), y == 220 ? 639 : 0) << y;
  };
  const long frames = RunExit();
  EXPECT_EQ(save_frame, kWholeAnimation);
  EXPECT_GE(frames - save_frame, kFinalWaitFrames);
  EXPECT_LE(frames - save_frame, kFinalWaitFrames + 1);
  EXPECT_EQ(display.GetPixel(320, 220), kWhite);
  EXPECT_EQ(WhitePixels(), 1) << "a single white pixel";
}

// Keys given at frames of the sequence, and what the sequence then did.
struct KeysCase {
  const char* name;
  std::vector<std::pair<long, std::string>> keys;  // each at a frame of the sequence
  long save_frame;  // the frames of the sequence before the settings were saved
  bool faded;       // the colours faded out; else the screen as it was
  bool keys_taken;  // no key left waiting (the last stage reads none)
  std::vector<std::pair<int, int>> white_rows;  // rows and their white pixels at the end
  int white_pixels;                             // in all at the end; -1: not counted
};

TEST(ExitSequence, KeysBetweenTheStages) {
  const KeysCase cases[] = {
      {"Esc at the first check ends at once without fading, the footer left whole",
       {{0, kEscKey}},
       0,
       false,
       true,
       {{440, 591}},
       -1},
      {"Esc during the slide skips the rest, without the lines, but saves",
       {{kFadeOutFrames + 10, kEscKey}},
       kFadeOutFrames + kSlideFrames,
       true,
       true,
       {{206, 441}, {240, 0}},
       -1},
      {"another key is taken at the next check without stopping",
       {{kFadeOutFrames + 10, "x"}},
       kWholeAnimation,
       true,
       true,
       {},
       1},
      {"Esc after another key stops one check later: the lines grown, not closed in",
       {{kFadeOutFrames + 10, "x"}, {kFadeOutFrames + 11, kEscKey}},
       kFadeOutFrames + kSlideFrames + kGrowFrames,
       true,
       true,
       {{200, 640}, {240, 640}, {206, 441}},
       -1},
      {"Esc during the last stage changes nothing",
       {{kWholeAnimation - 10, kEscKey}},
       kWholeAnimation,
       true,
       false,
       {},
       1},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExitScene scene;
    for (const auto& [frame, key] : c.keys) scene.display.QueueKeyAt(scene.start + frame, key);
    const long frames = scene.RunExit();
    EXPECT_EQ(scene.save_frame, c.save_frame);
    EXPECT_GE(frames - scene.save_frame, kFinalWaitFrames);
    EXPECT_LE(frames - scene.save_frame, kFinalWaitFrames + 1);
    EXPECT_EQ(scene.display.KeyWaiting(), !c.keys_taken);
    if (c.faded) {
      EXPECT_TRUE(scene.FadedOut());
    } else {
      EXPECT_EQ(scene.display.ReadColourRegister(5), (Rgb{40, 30, 20}))
          << "the screen was not faded";
    }
    for (const auto& [row, white] : c.white_rows)
      EXPECT_EQ(scene.WhitePixelsInRow(row), white) << "row " << row;
    if (c.white_pixels >= 0) {
      EXPECT_EQ(scene.WhitePixels(), c.white_pixels);
    }
  }
}

TEST(ExitSequence, FinalWaitEndsAfterMidnightToo) {
  ExitScene scene(RecordsOptions(86400.0 - 0.1));
  scene.display.QueueKey(kEscKey);
  const long frames = scene.RunExit();
  EXPECT_EQ(scene.save_frame, 0);
  EXPECT_GE(frames, kFinalWaitFrames);
  EXPECT_LE(frames, kFinalWaitFrames + 1);
  EXPECT_LT(scene.display.TimeOfDay(), 1.0F) << "the clock went past midnight";
}

}  // namespace
}  // namespace ormen
