// The check at start-up that the palette and banner files are there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "platform/os/file_system.h"
#include "presentation/asset_check.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::PlayDir;

// What a run of the check gives: how the run ended, and whether the check
// returned to its caller (start-up goes on) instead of ending the program.
struct CheckRun {
  ProgramResult result;
  bool returned = false;
};

// Runs the check in the current directory on `display`; `before` runs first.
CheckRun RunCheck(HeadlessDisplay& display, const std::function<void()>& before = {}) {
  Game game(display);
  CheckRun run;
  run.result = RunToEnd(display, [&] {
    if (before) before();
    CheckAssets(game);
    run.returned = true;
  });
  return run;
}

// What a file is before the check.
enum class Asset { Missing, Empty, OneByte, Whole };

void Lay(const PlayDir& dir, const std::string& name, Asset asset) {
  switch (asset) {
    case Asset::Missing:
      break;
    case Asset::Empty:
      dir.Write(name, "");
      break;
    case Asset::OneByte:
      dir.Write(name, "1");
      break;
    case Asset::Whole:
      dir.Write(name, "contents of " + name + "\r\n");
      break;
  }
}

// What should be on disk afterwards: nothing, or what was laid.
std::string Laid(const std::string& name, Asset asset) {
  switch (asset) {
    case Asset::Missing:
    case Asset::Empty:
      return "";
    case Asset::OneByte:
      return "1";
    case Asset::Whole:
      return "contents of " + name + "\r\n";
  }
  return "";
}

struct Case {
  const char* title;
  Asset palette;
  Asset banner;
  const char* message;  // empty: the check passes
  bool palette_left;
  bool banner_left;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.title; }
};

const Case kCases[] = {
    {"both missing", Asset::Missing, Asset::Missing, "palette.pal saknas", false, false},
    {"palette missing", Asset::Missing, Asset::Whole, "palette.pal saknas", false, true},
    {"palette empty", Asset::Empty, Asset::Whole, "palette.pal saknas", false, true},
    {"palette empty, banner empty", Asset::Empty, Asset::Empty, "palette.pal saknas", false, true},
    {"banner missing", Asset::Whole, Asset::Missing, "vilbor.img saknas", true, false},
    {"banner empty", Asset::Whole, Asset::Empty, "vilbor.img saknas", true, false},
    {"both present", Asset::Whole, Asset::Whole, "", true, true},
    {"one-byte banner", Asset::Whole, Asset::OneByte, "", true, true},
    {"one-byte palette", Asset::OneByte, Asset::Whole, "", true, true},
};

class CheckAssetsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CheckAssetsTest, EndsOrGoesOnAsTheFilesAre) {
  const Case& c = GetParam();
  PlayDir dir(false);
  Lay(dir, "palette.pal", c.palette);
  Lay(dir, "vilbor.img", c.banner);

  HeadlessDisplay display;
  const auto [result, returned] =
      RunCheck(display, [&] { display.PrintText(Cp437("text left on the terminal")); });

  const std::string message = c.message;
  if (message.empty()) {
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(display.ScreenText(1, 1, 80), std::string(80, ' ')) << "the screen is cleared";
    EXPECT_EQ(display.ScreenText(2, 1, 80), std::string(80, ' '));
  } else {
    EXPECT_FALSE(returned);
    EXPECT_NE(result.exit_status, 0) << "a failed check must not report success";
    EXPECT_EQ(result.message, "");
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(display.ScreenText(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(display.ScreenText(2, 1, 80), message + std::string(80 - message.size(), ' '));
    EXPECT_EQ(display.ScreenText(3, 1, 80), std::string(80, ' '));
    const auto& lines = display.TerminalLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), message);
  }

  EXPECT_EQ(dir.Exists("palette.pal"), c.palette_left);
  EXPECT_EQ(dir.Exists("vilbor.img"), c.banner_left);
  if (c.palette_left) {
    EXPECT_EQ(dir.Read("palette.pal"), Laid("palette.pal", c.palette));
  }
  if (c.banner_left) {
    // Untouched, also when an empty one was not looked at.
    EXPECT_EQ(dir.Read("vilbor.img"), Laid("vilbor.img", c.banner));
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, CheckAssetsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.title; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// Something in an asset's place that is no regular file is no missing asset:
// the check stops with the access error naming it and leaves it where it is
// (an empty file is removed, but a FIFO or a link to a device reads as empty).
TEST(CheckAssetsSpecialTest, AFifoOrALinkToADeviceIsAnAccessErrorNotMissing) {
  struct Special {
    const char* title;
    const char* name;
    bool fifo;  // else a link to /dev/zero
  };
  for (const Special& c : {Special{"palette FIFO", "palette.pal", true},
                           Special{"palette link to /dev/zero", "palette.pal", false},
                           Special{"banner FIFO", "vilbor.img", true},
                           Special{"banner link to /dev/zero", "vilbor.img", false}}) {
    SCOPED_TRACE(c.title);
    PlayDir dir(false);
    for (const char* name : {"palette.pal", "vilbor.img"}) {
      if (std::string(name) != c.name) Lay(dir, name, Asset::Whole);
    }
    if (c.fifo) {
      ASSERT_EQ(mkfifo(c.name, 0644), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", c.name);
    }
    HeadlessDisplay display;
    ::testing::internal::CaptureStderr();
    const auto [result, returned] = RunCheck(display);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(returned);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.message, file_system::kAccessError);
    EXPECT_NE(told.find(std::string(file_system::kAccessError) + " (" + c.name + ")"),
              std::string::npos)
        << told;
    for (const std::string& line : display.TerminalLines()) {
      EXPECT_EQ(line.find("saknas"), std::string::npos) << line;
    }
    const auto status = std::filesystem::symlink_status(c.name);
    EXPECT_TRUE(c.fifo ? std::filesystem::is_fifo(status) : std::filesystem::is_symlink(status))
        << "left in place";
  }
}

// The game's own asset files pass, and 2.img is not asked for.
TEST(CheckAssetsShippedTest, TheShippedAssetsPassWithout2Img) {
  PlayDir dir;
  std::filesystem::remove(dir.path() / "2.img");
  const std::string palette = dir.Read("palette.pal");
  HeadlessDisplay display;
  const auto [result, returned] = RunCheck(display);
  EXPECT_TRUE(returned);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dir.Read("palette.pal"), palette);
  EXPECT_FALSE(dir.Exists("2.img"));
}

// The check only asks about the files, so assets on a medium the program
// may not write to pass it.
TEST(CheckAssetsShippedTest, AReadOnlyInstallationPasses) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  PlayDir dir;
  namespace fs = std::filesystem;
  const fs::perms read_only =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const char* name : {"palette.pal", "vilbor.img"}) {
    fs::permissions(dir.path() / name, read_only);
  }
  fs::permissions(dir.path(), read_only | fs::perms::owner_exec);
  HeadlessDisplay display;
  const auto [result, returned] = RunCheck(display);
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_TRUE(returned) << result.message;
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace ormen
