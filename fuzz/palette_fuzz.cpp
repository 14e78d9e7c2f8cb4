// Fuzzes the palette file "palette.pal" (presentation/palette.h): the input
// is the file. What LoadPalette must do with it, worked out from the field
// readers over the same bytes (whose own targets check them): three header
// fields and 48 numbers; a number read past the end stops with "Input past
// end of file" and one out of range with "Overflow"; otherwise each colour
// level is its number divided by 4, rounded down, the registers 0 to 15 are
// black but for register 10, which shows colour 10 (levels' low 6 bits), and
// the file is left as it was.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/game.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/files/files.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "platform/os/file_system.h"
#include "presentation/palette.h"

namespace ormen::fuzz {
namespace {

constexpr int kHeaderFields = 3;
constexpr int kColours = 16;
constexpr int kHighlightColour = 10;

struct Expected {
  std::string message;  // of the fatal stop, empty when the file loads
  TargetPalette palette{};
};

std::int16_t Level(std::int16_t value) {
  return static_cast<std::int16_t>(std::floor(static_cast<double>(value) / 4.0));
}

Expected ExpectedLoad(std::string_view bytes) {
  Expected expected;
  TextCursor cursor{bytes, 0};
  for (int field = 0; field < kHeaderFields; ++field) {
    Text ignored;
    if (ReadTextFieldAt(cursor, ignored) != ReadStatus::Ok) {
      expected.message = file_system::kPastEnd;
      return expected;
    }
  }
  for (PaletteEntry& entry : expected.palette) {
    for (std::int16_t* level : {&entry.red, &entry.green, &entry.blue}) {
      std::int16_t value = 0;
      const ReadStatus status = ReadIntegerFieldAt(cursor, value);
      if (status != ReadStatus::Ok) {
        expected.message =
            status == ReadStatus::PastEnd ? file_system::kPastEnd : file_system::kOverflow;
        return expected;
      }
      *level = Level(value);
    }
  }
  return expected;
}

std::string Levels(const PaletteEntry& entry) {
  return std::to_string(entry.red) + " " + std::to_string(entry.green) + " " +
         std::to_string(entry.blue);
}

void CheckRegisters(const HeadlessDisplay& display, const TargetPalette& palette) {
  for (int c = 0; c < kColours; ++c) {
    Rgb shown{};
    if (c == kHighlightColour) {
      const PaletteEntry& entry = palette[kHighlightColour];
      shown = {static_cast<std::uint8_t>(entry.red & 63),
               static_cast<std::uint8_t>(entry.green & 63),
               static_cast<std::uint8_t>(entry.blue & 63)};
    }
    if (!(display.ReadColourRegister(c) == shown)) {
      Finding("after loading the palette register " + std::to_string(c) + " is not " +
              std::to_string(shown.red) + " " + std::to_string(shown.green) + " " +
              std::to_string(shown.blue));
    }
  }
}

void CheckLoad(std::string_view bytes) {
  const Expected expected = ExpectedLoad(bytes);
  HeadlessDisplay display;
  Game game(display);
  // In the game screen's mode, as at start-up.
  const ProgramResult result = RunToEnd(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    LoadPalette(game);
  });
  if (result.message != expected.message || (result.exit_status == 0) != expected.message.empty()) {
    Finding("the palette file ends the load with \"" + result.message + "\", the readers give \"" +
            expected.message + "\"");
  }
  Require(ReadFile("palette.pal") == bytes, "loading changed the palette file");
  if (!expected.message.empty()) return;
  for (int c = 0; c < kColours; ++c) {
    const PaletteEntry& got = game.palette[static_cast<std::size_t>(c)];
    const PaletteEntry& want = expected.palette[static_cast<std::size_t>(c)];
    if (got.red != want.red || got.green != want.green || got.blue != want.blue) {
      Finding("colour " + std::to_string(c) + " loads as " + Levels(got) + " instead of " +
              Levels(want));
    }
  }
  CheckRegisters(display, expected.palette);
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const fuzz::PlayDirScope play_dir;
  const std::string_view bytes = fuzz::InputBytes(data, size);
  fuzz::WriteFile("palette.pal", bytes);
  fuzz::CheckLoad(bytes);
  return 0;
}
