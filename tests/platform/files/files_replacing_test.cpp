// Files opened replacing: the new contents take the old file's place only
// when the file is closed, a save cut short leaves the old file as it was and
// nothing else behind, and a record file keeps its bytes past the records
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/files/files_testing.h"
#include "platform/os/preferences.h"
#include "platform/os/replay_files.h"
#include "tests/support/files_run.h"

namespace ormen {
namespace {

using testing::Bytes;
using testing::DirectoryNames;
using testing::FilesRun;
using testing::kHighscoreRecord;
using testing::Pattern;
using testing::Record;

// Gives the 180 bytes of records first to first + 9. The tests put 11 to 20 in the old file and
// write from 1 to 10, so old and new records can be told apart.
std::string TenRecords(int first) {
  std::string bytes;
  for (int r = first; r < first + 10; ++r) bytes += Bytes(Pattern(r));
  return bytes;
}

// 200 bytes: ten records and 20 bytes more.
std::string OldHighscores() { return TenRecords(11) + std::string(20, '\x5A'); }

using Names = std::vector<std::string>;

// The game's own files, whose leftovers a start removes.
const std::vector<Text> kGameFiles = {"namn.dat", "hi1.dat", "hi2.dat",
                                      "hi3.dat",  "hi4.dat", "hi5.dat"};

TEST(Replacing, RecordsAppearOnlyAtCloseAndKeepTheExtraBytes) {
  FilesRun run;
  run.dir.Write("hi2.dat", OldHighscores());
  std::string before_close;
  std::int32_t length = -1;
  Record first{};
  const ProgramResult result = run.Run([&] {
    Files& files = run.files;
    // The old file is copied to a new one beside it, and number 1 works on that copy: length,
    // reads and writes below all go there while hi2.dat itself stays as it was.
    files.OpenFileReplacing("hi2.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    length = files.FileLength(1);
    files.ReadNextRecord(1, first);  // the copy holds the old records
    // The read took record 1, so the writes begin at record 2 and fill bytes 18 to 179.
    for (int r = 2; r <= 10; ++r) files.WriteNextRecord(1, Pattern(r));
    before_close = run.dir.Read("hi2.dat");
    files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(length, 200);
  EXPECT_EQ(first, Pattern(11));
  EXPECT_EQ(before_close, OldHighscores());
  std::string expected = OldHighscores();
  // Nine records of 18 bytes make 162. Record 1 keeps the old Pattern(11), and the 20 bytes after
  // record 10 come through with the copy.
  expected.replace(18, 162, TenRecords(1).substr(18));
  EXPECT_EQ(run.dir.Read("hi2.dat"), expected);
  EXPECT_EQ(DirectoryNames(), Names{"hi2.dat"});
}

TEST(Replacing, AMissingRecordFileAppearsAtClose) {
  FilesRun run;
  bool there_before_close = true;
  std::int32_t length = -1;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFileReplacing("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    length = run.files.FileLength(1);
    for (int r = 1; r <= 10; ++r) run.files.WriteNextRecord(1, Pattern(r));
    there_before_close = run.dir.Exists("hi1.dat");
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(there_before_close);
  EXPECT_EQ(run.dir.Read("hi1.dat"), TenRecords(1));
  EXPECT_EQ(DirectoryNames(), Names{"hi1.dat"});
}

TEST(Replacing, OutputStartsEmptyAndReplacesAtClose) {
  FilesRun run;
  const std::string old = "\"Anna\"\r\n\"Berg\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n3\r\n";
  run.dir.Write("namn.dat", old);
  std::string before_close;
  std::int32_t length = -1;
  const ProgramResult result = run.Run([&] {
    // Unlike a record file, an output file does not start as a copy: the new file is empty, hence
    // length 0 while namn.dat still has its old lines.
    run.files.OpenFileReplacing("namn.dat", 1, FileMode::ModeOutput);
    length = run.files.FileLength(1);
    run.files.WriteTextLine(1, "Kalle");
    run.files.WriteIntegerLine(1, 2);
    before_close = run.dir.Read("namn.dat");
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(before_close, old);
  EXPECT_EQ(run.dir.Read("namn.dat"), "\"Kalle\"\r\n2\r\n");
  EXPECT_EQ(DirectoryNames(), Names{"namn.dat"});
}

TEST(Replacing, AppendAddsToACopy) {
  FilesRun run;
  run.dir.Write("log", "\"a\"\r\n");
  std::string before_close;
  const ProgramResult result = run.Run([&] {
    // Append needs the old bytes in the new file first, and the added line goes after them.
    run.files.OpenFileReplacing("log", 1, FileMode::ModeAppend);
    run.files.WriteTextLine(1, "b");
    before_close = run.dir.Read("log");
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(before_close, "\"a\"\r\n");
  EXPECT_EQ(run.dir.Read("log"), "\"a\"\r\n\"b\"\r\n");
}

// How a save ends before its file is closed.
enum class Cut { WriteLimit, OtherFatalStop, ServicesGone };

TEST(Replacing, ASaveCutShortLeavesTheOldFileAndNothingElse) {
  for (const FileMode mode : {FileMode::ModeRecords, FileMode::ModeOutput}) {
    for (const Cut cut : {Cut::WriteLimit, Cut::OtherFatalStop, Cut::ServicesGone}) {
      SCOPED_TRACE(static_cast<int>(mode) * 10 + static_cast<int>(cut));
      testing::PlayDir dir(false);
      HeadlessDisplay display;
      dir.Write("hi2.dat", OldHighscores());
      dir.Write("text", "");
      ProgramResult result;
      {
        // Lives in an inner block so that its destructor runs before the last checks. In the
        // ServicesGone case number 1 is still open at that point, and the new file has to be
        // dropped then rather than put in place.
        Files files(display);
        result = RunToEnd(display, [&] {
          // Ten records hold 180 bytes, so a limit of 100 stops the save before it is complete in
          // either mode.
          if (cut == Cut::WriteLimit) FilesTesting::SetWriteLimit(files, 100);
          files.OpenFileReplacing("hi2.dat", 1, mode, kHighscoreRecord);
          for (int r = 1; r <= 10; ++r) {
            if (mode == FileMode::ModeRecords) {
              files.WriteNextRecord(1, Pattern(r));
            } else {
              files.WriteTextLine(1, Bytes(Pattern(r)));
            }
          }
          if (cut == Cut::OtherFatalStop) {
            // Reading the empty file is a stop that has nothing to do with number 1, whose save is
            // complete but not closed. Being fully written is not enough: without the close the
            // old file stays.
            files.OpenFile("text", 2, FileMode::ModeInput);
            files.ReadLine(2);
          }
        });
        // After a fatal stop the new file must be gone while files still exists. A body that just
        // ends leaves number 1 open, so in that case the names are checked only after the block.
        if (cut != Cut::ServicesGone) {
          EXPECT_EQ(DirectoryNames(), (Names{"hi2.dat", "text"}));
        }
      }
      EXPECT_EQ(result.message, cut == Cut::WriteLimit       ? "Disk full"
                                : cut == Cut::OtherFatalStop ? "Input past end of file"
                                                             : "");
      EXPECT_EQ(dir.Read("hi2.dat"), OldHighscores());
      EXPECT_EQ(DirectoryNames(), (Names{"hi2.dat", "text"}));
    }
  }
}

TEST(Replacing, CloseAllPutsTheNewFilesInPlace) {
  FilesRun run;
  run.dir.Write("a", "old a");
  const ProgramResult result = run.Run([&] {
    run.files.OpenFileReplacing("a", 1, FileMode::ModeOutput);
    run.files.OpenFileReplacing("b", 2, FileMode::ModeOutput);
    run.files.WriteTextLine(1, "new a");
    run.files.WriteTextLine(2, "new b");
    FilesTesting::CloseAll(run.files);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(run.dir.Read("a"), "\"new a\"\r\n");
  EXPECT_EQ(run.dir.Read("b"), "\"new b\"\r\n");
  EXPECT_EQ(DirectoryNames(), (Names{"a", "b"}));
}

TEST(Replacing, TwoReplacingOpensOfOneFileKeepApart) {
  FilesRun run;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFileReplacing("a", 1, FileMode::ModeOutput);
    // Each open gets a new file of its own, so the two texts do not mix. Closing 2 puts its text
    // in place, then closing 1 puts its own over it: the order of the closes decides, not that of
    // the opens.
    run.files.OpenFileReplacing("a", 2, FileMode::ModeOutput);
    run.files.WriteTextLine(1, "one");
    run.files.WriteTextLine(2, "two");
    run.files.CloseFile(2);
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(run.dir.Read("a"), "\"one\"\r\n");  // the last one closed
  EXPECT_EQ(DirectoryNames(), Names{"a"});
}

TEST(Replacing, WorksInASubdirectoryAndKeepsThePermissions) {
  FilesRun run;
  ASSERT_EQ(mkdir("sub", 0755), 0);
  run.dir.Write("sub/hi1.dat", OldHighscores());
  // Set with chmod because the umask does not touch it. The replacement is a different file, so it
  // has to be given the old one's permissions or they would be lost at the close.
  ASSERT_EQ(chmod("sub/hi1.dat", 0640), 0);
  const ProgramResult result = run.Run([&] {
    run.files.OpenFileReplacing("sub/hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    run.files.WriteNextRecord(1, Pattern(1));
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  std::string expected = OldHighscores();
  expected.replace(0, 18, Bytes(Pattern(1)));
  EXPECT_EQ(run.dir.Read("sub/hi1.dat"), expected);
  EXPECT_EQ(DirectoryNames("sub"), Names{"hi1.dat"});
  struct stat status {};
  ASSERT_EQ(stat("sub/hi1.dat", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(Replacing, StopsLikeThePlainOpen) {
  const struct {
    const char* what;
    std::function<void(Files&)> body;
    const char* message;
    // What a refused open may leave in the directory: the folder each case starts with and, in one
    // case, the x made by the plain open. A new file begun for the replacement must not show up.
    Names names_after;
  } cases[] = {
      {"a directory",
       [](Files& f) { f.OpenFileReplacing("folder", 1, FileMode::ModeRecords); },
       "Path/File access error",
       {"folder"}},
      {"a missing directory",
       [](Files& f) { f.OpenFileReplacing("nodir/hi1.dat", 1, FileMode::ModeOutput); },
       "Path not found",
       {"folder"}},
      {"a number in use",
       [](Files& f) {
         f.OpenFile("x", 1, FileMode::ModeOutput);
         f.OpenFileReplacing("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
       },
       "File already open",
       {"folder", "x"}},
      {"number 0",
       [](Files& f) { f.OpenFileReplacing("hi1.dat", 0, FileMode::ModeRecords); },
       "Bad file name or number",
       {"folder"}},
      {"input of a missing file",
       [](Files& f) { f.OpenFileReplacing("hi1.dat", 1, FileMode::ModeInput); },
       "File not found",
       {"folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FilesRun run;
    ASSERT_EQ(mkdir("folder", 0755), 0);
    const ProgramResult result = run.Run([&] { c.body(run.files); });
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(DirectoryNames(), c.names_after);
  }
}

TEST(Replacing, AReadOnlyFileIsRefusedAsInPlace) {
  // Root may write to a file of mode 0444, so no refusal would come.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  FilesRun run;
  run.dir.Write("hi1.dat", OldHighscores());
  // Putting another file under a name takes write permission on the directory, not on the old
  // file. The swap alone would therefore succeed, and the open itself has to refuse a file that
  // may not be written.
  ASSERT_EQ(chmod("hi1.dat", 0444), 0);
  const ProgramResult result = run.Run(
      [&] { run.files.OpenFileReplacing("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord); });
  EXPECT_EQ(result.message, "Path/File access error");
  EXPECT_EQ(run.dir.Read("hi1.dat"), OldHighscores());
  EXPECT_EQ(DirectoryNames(), Names{"hi1.dat"});
}

// Players who keep their files elsewhere link them in: a save replaces the
// target beside itself, and the link stays a link.
TEST(Replacing, ALinkedFileIsReplacedWhereItIsAndTheLinkStays) {
  struct Case {
    const char* what;
    std::string link_to;  // relative to the play directory
    bool target_exists;
  };
  for (const Case& c :
       {Case{"relative link", "kept/namn.dat", true}, Case{"a link to a link", "kept/second", true},
        Case{"a link to a file not made yet", "kept/namn.dat", false}}) {
    SCOPED_TRACE(c.what);
    FilesRun run;
    std::filesystem::create_directory("kept");
    if (c.target_exists) run.dir.Write("kept/namn.dat", "old bytes");
    // A link's target is looked up from the link's own directory, so this one leads to
    // kept/namn.dat. The play directory's namn.dat then gets there in two steps.
    if (c.link_to == "kept/second") std::filesystem::create_symlink("namn.dat", "kept/second");
    std::filesystem::create_symlink(c.link_to, "namn.dat");
    const ProgramResult result = run.Run([&] {
      run.files.OpenFileReplacing("namn.dat", 1, FileMode::ModeOutput);
      run.files.WriteTextLine(1, "new");
      run.files.CloseFile(1);
    });
    EXPECT_EQ(result.message, "");
    // A rename onto the link's name would replace the link itself with a plain file, so the save
    // has to follow the links first and swap the file at their end.
    EXPECT_TRUE(std::filesystem::is_symlink("namn.dat"));
    EXPECT_EQ(std::filesystem::read_symlink("namn.dat"), c.link_to);
    EXPECT_EQ(run.dir.Read("kept/namn.dat"), "\"new\"\r\n");
    EXPECT_EQ(DirectoryNames(), (Names{"kept", "namn.dat"}));
    EXPECT_EQ(DirectoryNames("kept"),
              (c.link_to == "kept/second" ? Names{"namn.dat", "second"} : Names{"namn.dat"}));
  }
}

// A process id that no process has: one of a child that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  // _exit leaves without running exit handlers or flushing buffered output copied from the parent,
  // which could otherwise appear twice.
  if (child == 0) _exit(0);
  // Until the child is waited for, it stays in the process table and its id still counts as in
  // use.
  waitpid(child, nullptr, 0);
  return child;
}

TEST(Replacing, LeftoversOfEndedSavesAreRemovedAndThoseOfRunningOnesKept) {
  FilesRun run;
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  std::filesystem::create_directory("kept");
  std::filesystem::create_symlink("kept/hi5.dat", "hi5.dat");
  // A new file is named after its target: a dot, the name, .tmp- and the process id, in one case
  // here with -3 after it. The mix has names that fit with an ended id, one with a running id, and
  // some that fit only in part.
  for (const std::string& name :
       {".namn.dat.tmp-" + dead, ".hi2.dat.tmp-" + dead + "-3", ".hi3.dat.tmp-" + alive,
        std::string(".x.tmp-12ab"), std::string("namn.dat"), ".namn.dat.tmp-" + dead + ".bak",
        "kept/.hi5.dat.tmp-" + dead, "kept/.other.tmp-" + dead, std::string("kept/hi5.dat")})
    run.dir.Write(name, "x");
  const ProgramResult result = run.Run([&] { run.files.RemoveLeftoverReplacements(kGameFiles); });
  EXPECT_EQ(result.message, "");
  // Gone are the two with the ended id for namn.dat and hi2.dat. The other dotted names stay:
  // hi3.dat's has a running id, .bak follows the id in another, and 12ab is not a number.
  EXPECT_EQ(DirectoryNames(), (Names{".hi3.dat.tmp-" + alive, ".namn.dat.tmp-" + dead + ".bak",
                                     ".x.tmp-12ab", "hi5.dat", "kept", "namn.dat"}));
  // Beside a link's target only that file's leftovers are its own to remove.
  EXPECT_EQ(DirectoryNames("kept"), (Names{".other.tmp-" + dead, "hi5.dat"}));
}

// A killed process stays a zombie until its parent takes note: it no longer
// runs, so its leftover goes.
TEST(Replacing, TheLeftoverOfAKilledProcessNotYetReapedIsRemoved) {
  FilesRun run;
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Waits for its end but leaves it unreaped, in the process table.
  siginfo_t info{};
  // Without this wait the child might still be running, and its leftover would rightly be kept.
  // WNOWAIT is what keeps it a zombie: kill with signal 0 still succeeds for its id, so the
  // cleanup cannot go by that alone.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  const std::string leftover = ".namn.dat.tmp-" + std::to_string(child);
  run.dir.Write(leftover, "x");
  const ProgramResult result = run.Run([&] { run.files.RemoveLeftoverReplacements(kGameFiles); });
  waitpid(child, nullptr, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_FALSE(run.dir.Exists(leftover));
}

// A start removes only the game's own leftovers (of its saves and of its
// asset files' copies), in its own directories: never a file through a link
// to elsewhere (but beside a game's file kept there, a leftover of that
// file), never another file's, never one that is itself a link.
TEST(Replacing, AStartRemovesOnlyTheGamesOwnLeftoversWhereItsSavesWrite) {
  testing::PlayDir dir;
  std::filesystem::create_directories("other");
  std::filesystem::create_directories("replays");
  const std::string dead = std::to_string(EndedProcess());
  for (const std::string& name :
       Names{"other/doc.txt", "other/.doc.txt.tmp-" + dead, "other/.namn.dat.tmp-" + dead,
             "other/hi4.dat", "other/.hi4.dat.tmp-" + dead, ".notes.txt.tmp-" + dead,
             "target-of-link", "replays/.notes.txt.tmp-" + dead, ".2.img.tmp-" + dead})
    dir.Write(name, "x");
  // notes.txt is not one of the game's files, so this link does not bring the cleanup into other,
  // and the leftover of doc.txt stays. hi4.dat is one, so its link does, but just for leftovers
  // named after hi4.dat: the one named after namn.dat stays there too.
  std::filesystem::create_symlink("other/doc.txt", "notes.txt");
  std::filesystem::create_symlink("other/hi4.dat", "hi4.dat");
  const std::string linked = ".hi2.dat.tmp-" + dead;
  // The name fits, with a game file and an ended id, so being a link is the one thing that keeps
  // it.
  std::filesystem::create_symlink("target-of-link", linked);
  HeadlessDisplay display({.frame_limit = 5});
  RunProgram(display);
  EXPECT_EQ(DirectoryNames("other"),
            (Names{".doc.txt.tmp-" + dead, ".namn.dat.tmp-" + dead, "doc.txt", "hi4.dat"}))
      << "beside hi4.dat's target only its own leftover goes";
  EXPECT_TRUE(dir.Exists(".notes.txt.tmp-" + dead));
  EXPECT_FALSE(dir.Exists(".2.img.tmp-" + dead)) << "an asset's copy cut short is the game's own";
  EXPECT_TRUE(dir.Exists("replays/.notes.txt.tmp-" + dead));
  EXPECT_TRUE(std::filesystem::is_symlink(linked)) << "a leftover that is a link stays";
  EXPECT_EQ(dir.Read("target-of-link"), "x");
}

// A link planted where a save makes its new file (its name told by this
// process's id) is never written through: the save takes another name, the
// link and the file it points at stay as they were, and the file is saved.
TEST(Replacing, ANewFileIsNeverMadeThroughALinkPlantedAtItsName) {
  const std::string pid = std::to_string(getpid());
  const struct {
    const char* label;
    std::string planted;                // the new file's first name
    std::string saved;                  // the file saved
    std::function<std::string()> save;  // "" or what failed
  } cases[] = {
      {"a replay", "replays/.game.txt.tmp-" + pid, "replays/game.txt",
       [] {
         std::string error;
         SaveNewTextFile("replays", "game.txt", "a replay\n", error);
         return error;
       }},
      {"the preferences", "config/.preferences.tmp-" + pid, "config/preferences",
       [] { return SavePreferences("config/preferences", Preferences{.width = 800}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::PlayDir dir(false);
    std::filesystem::create_directories("replays");
    std::filesystem::create_directories("config");
    dir.Write("victim", "precious");
    // The target is absolute because a relative one would be looked up from replays or config,
    // where there is no victim. Both saves run in this process, so its id makes this the first
    // name they try.
    std::filesystem::create_symlink(std::filesystem::absolute("victim"), c.planted);
    EXPECT_EQ(c.save(), "");
    EXPECT_EQ(dir.Read("victim"), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(c.planted));
    // Had the save moved the planted link into place, the saved name would be a link too.
    EXPECT_FALSE(std::filesystem::is_symlink(c.saved));
    EXPECT_NE(dir.Read(c.saved), "");
  }
}

TEST(Replacing, TheProgramRemovesLeftoversWhenItStarts) {
  testing::PlayDir dir;
  const std::string leftover = ".namn.dat.tmp-" + std::to_string(EndedProcess());
  dir.Write(leftover, "half a save");
  HeadlessDisplay display({.frame_limit = 5});
  // Goes through the whole start rather than calling RemoveLeftoverReplacements, so it also fails
  // if the program no longer runs the cleanup.
  RunProgram(display);
  EXPECT_FALSE(dir.Exists(leftover));
}

}  // namespace
}  // namespace ormen
