// Fuzzes the two title pictures, "vilbor.img" (the banner, 18 rows of 92
// cells) and "2.img" (10 rows of 11), through the title sequence
// (presentation/title.h). The first byte of the input chooses the picture
// (even: vilbor.img, odd: 2.img), the rest is its file; the other one is
// data/'s. A key ends the colour show at once, as a player's would.
// What the pictures must give, from the files split into lines on their own
// (a CR or an LF ends a line, an LF right after a CR is part of its end): a
// file with fewer lines than its picture has rows stops with "Input past end
// of file"; otherwise a cell is set where its line has a "1". The set cells, and only
// they, are lit on the 320x200 screen of the show (the banner's in 3x2
// boxes at (3 column + 20, 2 row + 70), the second picture's in 5x4 boxes at
// (5 column + 129, 4 row + 120)), and the banner's are white 3x1 boxes at
// (5 column + 90, 2 row + 30) on the game screen at the end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/game.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "platform/os/file_system.h"
#include "presentation/title.h"

namespace ormen::fuzz {
namespace {

struct Picture {
  int rows;
  int columns;
  std::vector<std::string_view> lines;  // as split from the file
  bool Set(int row, int column) const {
    const std::string_view line = lines[static_cast<std::size_t>(row - 1)];
    return static_cast<std::size_t>(column) <= line.size() && line[column - 1] == '1';
  }
};

// The lines of a file, cut at each CR or LF (an LF right after a CR belongs
// to that CR's line end).
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

// Whether (x, y) lies in a set cell of `picture` drawn in boxes of
// width x height at (width column + left, height row + top).
bool InSetCell(const Picture& picture, int x, int y, int width, int height, int left, int top) {
  const int column = (x - left) / width;
  const int row = (y - top) / height;
  if (x < left || y < top || column < 1 || row < 1 || column > picture.columns ||
      row > picture.rows) {
    return false;
  }
  return picture.Set(row, column);
}

// The show's screen, at its first frame: lit exactly where a cell is set.
void CheckShowScreen(const HeadlessDisplay& display, const Picture& banner, const Picture& second) {
  for (int y = 0; y < display.Height(); ++y) {
    for (int x = 0; x < display.Width(); ++x) {
      const bool set =
          InSetCell(banner, x, y, 3, 2, 20, 70) || InSetCell(second, x, y, 5, 4, 129, 120);
      const std::int16_t pixel =
          display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      if ((pixel != 0) != set) {
        Finding("the title show's pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                ") is " + std::to_string(pixel) + (set ? " in a set cell" : " outside the cells"));
      }
    }
  }
}

// The banner on the game screen: a white 3x1 box for each set cell.
void CheckGameBanner(const HeadlessDisplay& display, const Picture& banner) {
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < display.Width(); ++x) {
      const bool lit =
          (x - 90) % 5 < 3 && (y - 30) % 2 == 0 && InSetCell(banner, x, y, 5, 2, 90, 30);
      const std::int16_t pixel =
          display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      if (pixel != (lit ? 15 : 0)) {
        Finding("the banner's pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(pixel));
      }
    }
  }
}

void CheckTitle(const Picture& banner, const Picture& second) {
  const bool complete = static_cast<int>(banner.lines.size()) >= banner.rows &&
                        static_cast<int>(second.lines.size()) >= second.rows;
  HeadlessDisplay display({.frame_limit = 2000});
  Game game(display);
  bool show_checked = false;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (show_checked || d.CurrentMode() != VideoMode::Mode320x200x256) return;
    CheckShowScreen(d, banner, second);
    show_checked = true;
  });
  display.QueueKey(" ");
  const ProgramResult result = RunToEnd(display, [&] { PlayTitleSequence(game); });
  if (!complete) {
    if (result.message != file_system::kPastEnd) {
      Finding("a picture with too few lines ends the title with \"" + result.message + "\"");
    }
    return;
  }
  if (!result.message.empty() || result.exit_status != 0 || result.stopped) {
    Finding("the title sequence ends with \"" + result.message + "\" after " +
            std::to_string(result.frames) + " frames");
  }
  Require(show_checked, "the title show never showed its screen");
  CheckGameBanner(display, banner);
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  if (size == 0) return 0;
  const fuzz::PlayDirScope play_dir;
  const bool fuzz_banner = data[0] % 2 == 0;
  const std::string_view fuzzed = fuzz::InputBytes(data + 1, size - 1);
  const std::string_view banner_file = fuzz_banner ? fuzzed : fuzz::AssetFile("vilbor.img");
  const std::string_view second_file = fuzz_banner ? fuzz::AssetFile("2.img") : fuzzed;
  fuzz::WriteFile("vilbor.img", banner_file);
  fuzz::WriteFile("2.img", second_file);
  const fuzz::Picture banner{18, 92, fuzz::SplitLines(banner_file)};
  const fuzz::Picture second{10, 11, fuzz::SplitLines(second_file)};
  fuzz::CheckTitle(banner, second);
  const bool unchanged =
      fuzz::ReadFile("vilbor.img") == banner_file && fuzz::ReadFile("2.img") == second_file;
  fuzz::Require(unchanged, "the title sequence changed a picture file");
  return 0;
}
