// The play directory as the program prepares it: where it is, made with
// private new directories, given only the asset files it lacks (never
// replacing one), and a clear line when it cannot be made or written.
#include "platform/os/play_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/palette.h"
#include "presentation/title.h"
#include "tests/support/memory_child.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;
using testing::DataDir;
using testing::PlayDir;

// The mask drops the file type and keeps the permission, set-id and sticky bits, so results
// compare with plain octal such as 0700. If stat fails, the test is marked failed and the zeroed
// struct gives 0.
int Mode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return static_cast<int>(status.st_mode & 07777);
}

TEST(DefaultPlayDirTest, XdgDataHomeThenHome) {
  // A null pointer stands for a variable that is not set, which is kept apart from one set to an
  // empty string.
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An absolute XDG_DATA_HOME wins and gets "/ormen" added. Otherwise a HOME that is not empty
  // gets "/.local/share/ormen", and with neither the result is empty.
  for (const Case& c :
       {Case{"/data", "/home/a", "/data/ormen"},
        Case{nullptr, "/home/a", "/home/a/.local/share/ormen"},
        Case{"", "/home/a", "/home/a/.local/share/ormen"},
        // A relative XDG_DATA_HOME is to be ignored.
        Case{"relative/dir", "/home/a", "/home/a/.local/share/ormen"},
        Case{"/data", nullptr, "/data/ormen"}, Case{nullptr, nullptr, ""}, Case{nullptr, "", ""}}) {
    // Null must be replaced before it reaches std::string, which cannot be built from a null
    // pointer.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(DefaultPlayDir(c.xdg, c.home), c.expected);
  }
}

TEST(FindDataDirTest, TheInstalledLayoutFirstThenDataBesideTheProgram) {
  PlayDir dir(false);
  const fs::path programs = dir.path() / "usr/games";
  fs::create_directories(programs);
  // Checked in three stages on one tree: no data at all, then data beside the program, then the
  // installed layout as well.
  EXPECT_EQ(FindDataDir(programs.string(), "../share/games/ormen"), "");
  fs::create_directories(programs / "data");
  fs::copy_file(DataDir() / "palette.pal", programs / "data/palette.pal");
  EXPECT_EQ(FindDataDir(programs.string(), "../share/games/ormen"), (programs / "data").string());
  fs::create_directories(dir.path() / "usr/share/games/ormen");
  fs::copy_file(DataDir() / "palette.pal", dir.path() / "usr/share/games/ormen/palette.pal");
  // Both places now hold a palette.pal, so this proves the order. The path comes back joined as it
  // was given, with its ".." unresolved.
  EXPECT_EQ(FindDataDir(programs.string(), "../share/games/ormen"),
            (programs / "../share/games/ormen").string());
  EXPECT_EQ(FindDataDir("", "../share/games/ormen"), "");
}

TEST(ProgramDirTest, IsTheDirectoryOfThisTestProgram) {
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  EXPECT_EQ(ProgramDir(), here.string());
}

class MakePlayDirTest : public ::testing::Test {
 protected:
  PlayDir scratch{false};
  // Built from the members above it, so the order of declaration matters. Only the path is set
  // here: tests that need the directory to exist make it themselves.
  fs::path home = scratch.path() / "home";
  fs::path play = home / ".local/share/ormen";
};

TEST_F(MakePlayDirTest, MakesPrivateDirectoriesAndCopiesTheAssets) {
  // Only home is made, so that .local, share and ormen are all new and their modes come from
  // MakePlayDir.
  fs::create_directories(home);
  const PlayDirResult result = MakePlayDir(play.string(), DataDir().string(), true);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.path, play.string());
  EXPECT_EQ(Mode(home / ".local"), 0700);
  EXPECT_EQ(Mode(home / ".local/share"), 0700);
  EXPECT_EQ(Mode(play), 0700);
  for (const char* asset : kAssetFiles) {
    SCOPED_TRACE(asset);
    EXPECT_EQ(testing::ReadWholeFile(play / asset), testing::ReadWholeFile(DataDir() / asset));
    // Two empty reads would also compare equal, so the content must be shown to be there.
    EXPECT_FALSE(testing::ReadWholeFile(play / asset).empty());
  }
  // Nothing but the assets: no part-copied file left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(play), fs::directory_iterator()), 3);
}

TEST_F(MakePlayDirTest, KeepsWhatIsThereAndTheModesOfExistingDirectories) {
  fs::create_directories(play);
  // A mode unlike the 0700 given to new directories, so that a change to an existing one would
  // show.
  fs::permissions(play, fs::perms(0755));
  // A player's own palette, an empty image and the player's files stay.
  std::FILE* file = std::fopen((play / "palette.pal").c_str(), "wb");
  std::fputs("my palette", file);
  std::fclose(file);
  // An empty file still counts as present: what decides is that the name exists, not its size or
  // content.
  std::fclose(std::fopen((play / "2.img").c_str(), "wb"));
  std::FILE* scores = std::fopen((play / "hi2.dat").c_str(), "wb");
  std::fputs("scores", scores);
  std::fclose(scores);

  const PlayDirResult result = MakePlayDir(play.string(), DataDir().string(), true);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Mode(play), 0755);
  EXPECT_EQ(testing::ReadWholeFile(play / "palette.pal"), "my palette");
  EXPECT_EQ(testing::ReadWholeFile(play / "2.img"), "");
  EXPECT_EQ(testing::ReadWholeFile(play / "hi2.dat"), "scores");
  // The one asset that was absent is filled in, so keeping the others did not stop the copying.
  EXPECT_EQ(testing::ReadWholeFile(play / "vilbor.img"),
            testing::ReadWholeFile(DataDir() / "vilbor.img"));
}

TEST_F(MakePlayDirTest, CopiesNothingUnlessAsked) {
  const PlayDirResult result = MakePlayDir(play.string(), DataDir().string(), false);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(fs::is_directory(play));
  EXPECT_TRUE(fs::is_empty(play));
}

TEST_F(MakePlayDirTest, ADirectoryThatCannotBeMadeIsNamedWithTheReason) {
  fs::create_directories(home);
  std::fclose(std::fopen((home / ".local").c_str(), "wb"));  // a file where a directory must be
  const PlayDirResult result = MakePlayDir(play.string(), DataDir().string(), true);
  EXPECT_FALSE(result.ok);
  // The message names the whole play directory, though the obstacle is .local further up, and ends
  // with the system's reason.
  EXPECT_EQ(result.error, "cannot make the play directory " + play.string() + ": Not a directory");
}

TEST_F(MakePlayDirTest, AMissingDataDirectoryIsToldWhenSomethingMustBeCopied) {
  // An empty data directory means that none was found, which gets a message of its own pointing to
  // the option. A directory that exists but lacks the files is reported by the first file that
  // fails, as below.
  const PlayDirResult none = MakePlayDir(play.string(), "", true);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error, "cannot find the game's asset files to copy into " + play.string() +
                            "; name their directory with --data-dir");
  const fs::path empty = scratch.path() / "empty";
  fs::create_directories(empty);
  const PlayDirResult missing = MakePlayDir(play.string(), empty.string(), true);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "cannot copy " + empty.string() +
                               "/palette.pal into the play directory " + play.string() +
                               ": No such file or directory");
  EXPECT_FALSE(fs::exists(play / "palette.pal"));
}

// An installed asset larger than the game reads (here a sparse gigabyte) is
// refused by its size, unread, and nothing of it is copied; one of the
// largest size the game reads is copied.
TEST_F(MakePlayDirTest, AnAssetLargerThanTheGameReadsIsNotCopied) {
  // The copying limit must equal both reading limits. If one of them changes alone, the program
  // could copy a file it then refuses to read, or refuse one it could read.
  EXPECT_EQ(kLargestAssetBytes, static_cast<std::size_t>(kLargestPaletteBytes));
  EXPECT_EQ(kLargestAssetBytes, static_cast<std::size_t>(kLargestPictureBytes));
  const fs::path data = scratch.path() / "data";
  fs::create_directories(data);
  // Copies are resized, so the real assets stay as they are.
  for (const char* asset : kAssetFiles) fs::copy_file(DataDir() / asset, data / asset);
  // Exactly the limit, which must still be accepted: the bound is inclusive.
  fs::resize_file(data / "vilbor.img", kLargestAssetBytes);
  ASSERT_TRUE(MakePlayDir(play.string(), data.string(), true).ok);
  EXPECT_EQ(fs::file_size(play / "vilbor.img"), kLargestAssetBytes);

  // Existing files are kept, so the vilbor.img copied above would stop the second call from trying
  // the large one at all.
  fs::remove_all(play);
  fs::resize_file(data / "vilbor.img", testing::kGiB);
  // Run in a child process, so that the memory taken by this one call can be measured apart from
  // the rest of the tests.
  const testing::ChildRun run = testing::RunInChild(
      256 * testing::kMiB, [&] { return MakePlayDir(play.string(), data.string(), true).error; });
  ASSERT_TRUE(run.ended) << "the child ended with status " << run.exit_status << ", signal "
                         << run.signal;
  EXPECT_EQ(run.told, "cannot copy " + (data / "vilbor.img").string() +
                          " into the play directory " + play.string() + ": File too large");
  EXPECT_GE(run.grown, 0);
  // 64 MiB is a sixteenth of the file's size, so reading the gigabyte into memory would go far
  // past it.
  EXPECT_LT(run.grown, std::int64_t{64} << 20) << "bytes of memory taken";
  EXPECT_FALSE(fs::exists(play / "vilbor.img"));
  // Assets are copied in the order of kAssetFiles and the first failure ends the work: palette.pal
  // came before it and stays, while 2.img was not reached.
  EXPECT_EQ(std::distance(fs::directory_iterator(play), fs::directory_iterator()), 1)
      << "palette.pal alone, copied before it";
}

TEST_F(MakePlayDirTest, AnUnwritableDirectoryIsNamedWithTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  fs::create_directories(play);
  // Reading and entering are still allowed but writing is not, so the directory is found and only
  // the copying fails.
  fs::permissions(play, fs::perms(0500));
  const PlayDirResult result = MakePlayDir(play.string(), DataDir().string(), true);
  // Put back before the checks, so that no outcome leaves the directory locked.
  fs::permissions(play, fs::perms(0700));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "cannot write in the play directory " + play.string() + ": Permission denied");
  EXPECT_TRUE(fs::is_empty(play));
}

// The environment variables of a test, put back afterwards.
class Environment {
 public:
  // A null value unsets the variable. The old value is copied into a string before the change,
  // since the pointer from getenv may not survive setenv.
  void Set(const char* name, const char* value) {
    if (const char* old = std::getenv(name))
      saved_.emplace_back(name, std::string(old));
    else
      saved_.emplace_back(name, std::nullopt);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Environment() {
    // Undone from last to first, because a name may be set more than once. XDG_DATA_HOME is set
    // three times below, and only the first saved entry holds the value from before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  // An empty optional means that the variable was not set, so it is removed again and not left as
  // an empty string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MakePlayDirTest, PreparingChoosesTheDirectoryAndEntersIt) {
  // Restored by its destructor, so a failed ASSERT that leaves the test early still puts the
  // variables back.
  Environment environment;
  environment.Set("HOME", home.c_str());
  environment.Set("XDG_DATA_HOME", nullptr);
  PlayDirResult result =
      PreparePlayDir({.play_dir = "", .data_dir = DataDir().string(), .copy_assets = false});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(fs::current_path(), play);
  // The default directory gets its assets even with copy_assets false; that setting matters only
  // for a directory named by the caller.
  EXPECT_TRUE(fs::exists(play / "vilbor.img"));

  const fs::path xdg = scratch.path() / "xdg";
  environment.Set("XDG_DATA_HOME", xdg.c_str());
  result = PreparePlayDir({.play_dir = "", .data_dir = DataDir().string(), .copy_assets = false});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(fs::current_path(), xdg / "ormen");
  EXPECT_TRUE(fs::exists(xdg / "ormen/palette.pal"));

  // A named play directory gets no assets unless asked: entered without
  // them, the game finds them missing; with the data directory named, the
  // start tells which it lacks and how they come, and does not enter it.
  const fs::path named = scratch.path() / "named";
  result = PreparePlayDir({.play_dir = named.string(), .data_dir = "", .copy_assets = false});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(fs::current_path(), named);
  EXPECT_TRUE(fs::is_empty(named));
  // Moved away first, since the test is still inside `named`: otherwise the check that a refused
  // start does not enter it would prove nothing.
  fs::current_path(scratch.path());
  // Empty, yet it counts as present, so the message below lists just the other two assets.
  std::fclose(std::fopen((named / "vilbor.img").c_str(), "wb"));
  result = PreparePlayDir(
      {.play_dir = named.string(), .data_dir = DataDir().string(), .copy_assets = false});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "the play directory " + named.string() +
                              " has no palette.pal, 2.img; --copy-assets copies them in from " +
                              DataDir().string());
  EXPECT_EQ(fs::current_path(), scratch.path());
  EXPECT_EQ(MissingAssets(named.string()), (std::vector<std::string>{"palette.pal", "2.img"}));
  fs::remove(named / "vilbor.img");
  result = PreparePlayDir(
      {.play_dir = named.string(), .data_dir = DataDir().string(), .copy_assets = true});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(fs::exists(named / "2.img"));

  environment.Set("HOME", nullptr);
  environment.Set("XDG_DATA_HOME", nullptr);
  // With no directory named and neither variable set there is nothing to fall back on, so it fails
  // with an error instead of using the current directory.
  result = PreparePlayDir({});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "no play directory: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace
}  // namespace ormen
