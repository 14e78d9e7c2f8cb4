// Opening, closing, lengths, deleting and text reading and writing through
// the numbered files: what each mode does to an existing and to a missing
// file, the exact bytes on disk, and the files being closed however a
// program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files_testing.h"
#include "platform/os/file_system.h"
#include "tests/support/files_run.h"

namespace ormen {
namespace {

using namespace std::string_literals;
using testing::DirectoryNames;
using testing::FilesRun;

// The rows of ModeCase below repeat its length as 12, so the two must change together.
constexpr const char* kOld = "old contents";  // 12 bytes

struct ModeCase {
  FileMode mode;
  bool exists;
  std::int32_t length;  // FileLength right after opening
  bool present_after;   // the file exists after closing
  std::string after;    // and holds this
};

// Seven rows for four modes: input on a missing file is a fatal stop with nothing left to measure,
// and has the next test to itself. Output alone cuts an existing file to 0 bytes; records and
// append keep its 12, and all three create a missing file.
TEST(OpenFile, EachModeOnExistingAndMissingFiles) {
  const ModeCase cases[] = {
      {FileMode::ModeInput, true, 12, true, kOld}, {FileMode::ModeOutput, true, 0, true, ""},
      {FileMode::ModeOutput, false, 0, true, ""},  {FileMode::ModeRecords, true, 12, true, kOld},
      {FileMode::ModeRecords, false, 0, true, ""}, {FileMode::ModeAppend, true, 12, true, kOld},
      {FileMode::ModeAppend, false, 0, true, ""},
  };
  for (const ModeCase& c : cases) {
    // Gives each row its own number, the mode in the tens and 1 added when the file existed
    // beforehand, since a mode can appear twice.
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.exists);
    FilesRun run;
    if (c.exists) run.dir.Write("namn.dat", kOld);
    // No real length is -1, so a body stopped before FileLength can't pass for a file of length 0.
    std::int32_t length = -1;
    const ProgramResult result = run.Run([&] {
      run.files.OpenFile("namn.dat", 1, c.mode);
      length = run.files.FileLength(1);
      run.files.CloseFile(1);
    });
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(run.dir.Exists("namn.dat"), c.present_after);
    EXPECT_EQ(run.dir.Read("namn.dat"), c.after);
  }
}

// The existence check matters as much as the message: the other modes create a missing file, and
// input must stop without leaving an empty one behind.
TEST(OpenFile, InputOnAMissingFileIsFileNotFoundAndCreatesNothing) {
  FilesRun run;
  const ProgramResult result =
      run.Run([&] { run.files.OpenFile("namn.dat", 1, FileMode::ModeInput); });
  EXPECT_EQ(result.message, "File not found");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(run.dir.Exists("namn.dat"));
}

// Files are opened as 1, 3, 2 to leave a gap. With 1 and 3 open the answer is 2, not one past the
// highest; with 1 to 3 open it is 4. Asking reserves nothing: a number is taken by OpenFile and
// given back by CloseFile or CloseAll.
TEST(FreeFileNumber, IsTheLowestNumberNotInUse) {
  FilesRun run;
  std::vector<int> numbers;
  const ProgramResult result = run.Run([&] {
    Files& files = run.files;
    numbers.push_back(files.FreeFileNumber());  // 1: nothing open
    files.OpenFile("a", 1, FileMode::ModeOutput);
    numbers.push_back(files.FreeFileNumber());  // 2
    files.OpenFile("b", 3, FileMode::ModeOutput);
    numbers.push_back(files.FreeFileNumber());  // still 2
    files.OpenFile("c", 2, FileMode::ModeOutput);
    numbers.push_back(files.FreeFileNumber());  // 4
    files.CloseFile(1);
    numbers.push_back(files.FreeFileNumber());  // 1 again
    FilesTesting::CloseAll(files);
    numbers.push_back(files.FreeFileNumber());    // 1
    files.OpenFile("a", 1, FileMode::ModeInput);  // the number can be used again
    files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 2, 4, 1, 1}));
}

// The letter \x94 must reach the file as that single byte: contents are written untouched, unlike
// file names, which the Names test finds as UTF-8 on disk.
TEST(WriteLines, GiveTheExactBytesOfASettingsFile) {
  FilesRun run;
  run.dir.Write("namn.dat", "longer old contents that must go\r\n");
  const ProgramResult result = run.Run([&] {
    Files& files = run.files;
    files.OpenFile("namn.dat", 1, FileMode::ModeOutput);
    for (const char* name : {"", "", "", "Kalle", " G\x94ran "}) files.WriteTextLine(1, name);
    files.WriteIntegerLine(1, 3);
    files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(run.dir.Read("namn.dat"),
            "\"\"\r\n\"\"\r\n\"\"\r\n\"Kalle\"\r\n\" G\x94ran \"\r\n3\r\n");
}

// The old line must stay and the new ones follow it directly. -32768, the lowest 16-bit value, is
// written in full and without quotes.
TEST(WriteLines, AppendGoesOnAtTheEnd) {
  FilesRun run;
  run.dir.Write("namn.dat", "\"a\"\r\n");
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("namn.dat", 1, FileMode::ModeAppend);
    run.files.WriteTextLine(1, "b");
    run.files.WriteIntegerLine(1, -32768);
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(run.dir.Read("namn.dat"), "\"a\"\r\n\"b\"\r\n-32768\r\n");
}

TEST(ReadFields, ReadBackWhatWasWritten) {
  FilesRun run;
  std::vector<Text> names;
  std::int16_t difficulty = 0;
  const ProgramResult result = run.Run([&] {
    Files& files = run.files;
    files.OpenFile("namn.dat", 1, FileMode::ModeOutput);
    for (const char* name : {"", "Anna Berg", "a,b", "  x  ", "\x86\x84\x94"}) {
      files.WriteTextLine(1, name);
    }
    files.WriteIntegerLine(1, 5);
    // Needed before the second open, as opening a number still in use stops with "File already
    // open".
    files.CloseFile(1);
    files.OpenFile("namn.dat", 1, FileMode::ModeInput);
    // Fields come back in the order written, five texts and then the number. The quotes put on by
    // WriteTextLine are what keep "a,b" one field and the blanks around x in place.
    for (int i = 0; i < 5; ++i) names.push_back(files.ReadTextField(1));
    difficulty = files.ReadIntegerField(1);
    files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(names, (std::vector<Text>{"", "Anna Berg", "a,b", "  x  ", "\x86\x84\x94"}));
  EXPECT_EQ(difficulty, 5);
}

// The header is read as text, which keeps the zero in "0100"; the numbers are then read on across
// line ends, three from the first line, two from the next, one from the last. The seventh read
// finds nothing and stops the program before its push_back, so the vectors, which live outside the
// body, keep the six read so far.
TEST(ReadFields, PaletteHeaderThenNumbers) {
  FilesRun run;
  run.dir.Write("palette.pal", "JASC-PAL\r\n0100\r\n16\r\n255 128 0\r\n4 3\r\n252\r\n");
  std::vector<Text> header;
  std::vector<int> numbers;
  const ProgramResult result = run.Run([&] {
    Files& files = run.files;
    files.OpenFile("palette.pal", 1, FileMode::ModeInput);
    for (int i = 0; i < 3; ++i) header.push_back(files.ReadTextField(1));
    for (int i = 0; i < 7; ++i) numbers.push_back(files.ReadIntegerField(1));
  });
  EXPECT_EQ(result.message, "Input past end of file");
  EXPECT_EQ(header, (std::vector<Text>{"JASC-PAL", "0100", "16"}));
  EXPECT_EQ(numbers, (std::vector<int>{255, 128, 0, 4, 3, 252}));
}

// The 92-character row keeps its leading blanks, and a line with a comma and quotes stays in one
// piece. "last" counts as a line without a line end; the fourth read is the one that stops.
TEST(ReadLine, GivesImageRowsWhole) {
  FilesRun run;
  const std::string row = "  " + std::string(90, '1');
  run.dir.Write("vilbor.img", row + "\r\n" + "0,1 \"0\"\r\n" + "last");
  std::vector<Text> lines;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("vilbor.img", 1, FileMode::ModeInput);
    for (int i = 0; i < 4; ++i) lines.push_back(run.files.ReadLine(1));
  });
  EXPECT_EQ(result.message, "Input past end of file");
  EXPECT_EQ(lines, (std::vector<Text>{row, "0,1 \"0\"", "last"}));
}

// The first call succeeds; the second, for the same name, causes the stop. A delete that ignored
// missing files would leave the message empty.
TEST(DeleteFile, RemovesTheFileOrStops) {
  FilesRun run;
  run.dir.Write("palette.pal", "");
  run.dir.Write("vilbor.img", "1");
  const ProgramResult result = run.Run([&] {
    run.files.DeleteFile("palette.pal");
    run.files.DeleteFile("palette.pal");
  });
  EXPECT_EQ(result.message, "File not found");
  EXPECT_FALSE(run.dir.Exists("palette.pal"));
  EXPECT_TRUE(run.dir.Exists("vilbor.img"));
}

// "hi?.dat" takes hi1.dat and hi2.dat but not hi10.dat, as ? stands for exactly one character.
// "*.txt" takes hi3.txt and leaves .h.txt, although MatchesWildcards alone accepts that name (see
// the Patterns test), so DeleteFile has a rule of its own for names with a leading dot. "*.img"
// matches nothing and stops like a plain missing name.
TEST(DeleteFile, RemovesEveryMatchOfAPattern) {
  FilesRun run;
  for (const char* name : {"hi1.dat", "hi2.dat", "hi10.dat", "namn.dat", "hi3.txt", ".h.txt"}) {
    run.dir.Write(name, "x");
  }
  const ProgramResult result = run.Run([&] {
    run.files.DeleteFile("hi?.dat");
    run.files.DeleteFile("*.txt");
    run.files.DeleteFile("*.img");
  });
  EXPECT_EQ(result.message, "File not found");
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{".h.txt", "hi10.dat", "namn.dat"}));
}

// The pattern must cover the whole name: "*.txt" fails on "a.txt.bak". A * may stand for nothing,
// a ? may not. Wildcards count in the pattern alone; a * in the name is an ordinary character, so
// "x*" does not match "*x".
TEST(Patterns, MatchAsWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  for (const Case& c :
       {Case{"hi?.dat", "hi2.dat", true}, Case{"hi?.dat", "hi10.dat", false},
        Case{"*.txt", ".h.txt", true}, Case{"*.txt", "a.txt.bak", false}, Case{"*", "", true},
        Case{"?", "", false}, Case{"a*b*c", "aXbYc", true}, Case{"a*b*c", "aXbY", false},
        Case{"**x", "abx", true},
        // A "*" in the name is still met by the pattern's wildcard.
        Case{"*x", "*ax", true}, Case{"a*", "a*", true}, Case{"*b.dat", "a*b.dat", true},
        Case{"*?", "*", true}, Case{"x*", "*x", false}}) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(file_system::MatchesWildcards(c.pattern, c.name), c.matches);
  }
}

// The code page byte \x94 is ö, which the directory must list in UTF-8. Opening the same name
// again for input shows that both opens convert it alike; otherwise the second would stop with
// "File not found".
TEST(Names, CodePageLettersAreUtf8OnDisk) {
  FilesRun run;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("h\x94g.dat", 1, FileMode::ModeOutput);
    run.files.CloseFile(1);
    run.files.OpenFile("h\x94g.dat", 1, FileMode::ModeInput);
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"h\u00F6g.dat"}));
}

// A missing file gives -1 and no stop, even when its directory is missing too, which keeps it
// apart from an empty file's 0. Two rows of the FatalStops table mark the limit: asking for a
// directory's size, or for a path below an ordinary file, does stop.
TEST(FileSize, TellsTheSizeAndCreatesNothing) {
  FilesRun run;
  run.dir.Write("empty", "");
  run.dir.Write("five", "12345");
  std::vector<int> sizes;
  const ProgramResult result = run.Run([&] {
    for (const char* name : {"missing", "empty", "five", "nodir/missing"}) {
      sizes.push_back(run.files.FileSize(name));
    }
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(sizes, (std::vector<int>{-1, 0, 5, -1}));
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"empty", "five"}));
}

// A body that ends in a fatal stop, and the message it must stop with.
struct StopCase {
  const char* what;
  // Takes the Files as an argument instead of capturing it, because the loop below makes a new
  // FilesRun for each row after the table is built.
  std::function<void(Files&)> body;
  const char* message;
};

// The rows lean on the small set of files the loop lays out. Paths have three answers: a missing
// name in an existing directory is "File not found", a missing directory or a file used as one is
// "Path not found", and a directory opened, deleted or measured as a file is "Path/File access
// error". Numbers below 1, numbers not open and an empty name share "Bad file name or number".
TEST(FatalStops, CarryTheMessageOfTheFailure) {
  const StopCase cases[] = {
      {"input open of a missing file",
       [](Files& f) { f.OpenFile("hi9.dat", 1, FileMode::ModeInput); }, "File not found"},
      {"delete of a missing file", [](Files& f) { f.DeleteFile("hi9.dat"); }, "File not found"},
      {"text field at the end",
       [](Files& f) {
         f.OpenFile("empty", 1, FileMode::ModeInput);
         f.ReadTextField(1);
       },
       "Input past end of file"},
      {"field after the last one",
       [](Files& f) {
         f.OpenFile("text", 1, FileMode::ModeInput);
         f.ReadTextField(1);
         // The first read took "one line" together with its CR LF, so there is no empty field left
         // to return.
         f.ReadTextField(1);
       },
       "Input past end of file"},
      {"integer field on blanks only",
       [](Files& f) {
         f.OpenFile("blanks", 1, FileMode::ModeInput);
         f.ReadIntegerField(1);
       },
       "Input past end of file"},
      {"line after the last one",
       [](Files& f) {
         f.OpenFile("text", 1, FileMode::ModeInput);
         f.ReadLine(1);
         f.ReadLine(1);
       },
       "Input past end of file"},
      {"integer out of range",
       [](Files& f) {
         f.OpenFile("big", 1, FileMode::ModeInput);
         // The file holds 32768, one more than a 16-bit integer can take.
         f.ReadIntegerField(1);
       },
       "Overflow"},
      {"input open in a missing directory",
       [](Files& f) { f.OpenFile("nodir/hi1.dat", 1, FileMode::ModeInput); }, "Path not found"},
      {"records open in a missing directory",
       [](Files& f) { f.OpenFile("nodir/hi1.dat", 1, FileMode::ModeRecords, 18); },
       "Path not found"},
      {"output open under a file",
       [](Files& f) { f.OpenFile("text/namn.dat", 1, FileMode::ModeOutput); }, "Path not found"},
      {"delete in a missing directory", [](Files& f) { f.DeleteFile("nodir/hi1.dat"); },
       "Path not found"},
      {"size under a file", [](Files& f) { f.FileSize("text/x"); }, "Path not found"},
      {"input open of a directory", [](Files& f) { f.OpenFile("folder", 1, FileMode::ModeInput); },
       "Path/File access error"},
      {"output open of a directory",
       [](Files& f) { f.OpenFile("folder", 1, FileMode::ModeOutput); }, "Path/File access error"},
      {"records open of a directory",
       [](Files& f) { f.OpenFile("folder", 1, FileMode::ModeRecords); }, "Path/File access error"},
      {"append open of a directory",
       [](Files& f) { f.OpenFile("folder", 1, FileMode::ModeAppend); }, "Path/File access error"},
      {"delete of a directory", [](Files& f) { f.DeleteFile("folder"); }, "Path/File access error"},
      {"size of a directory", [](Files& f) { f.FileSize("folder"); }, "Path/File access error"},
      {"write past the limit",
       [](Files& f) {
         f.OpenFile("out", 1, FileMode::ModeOutput);
         FilesTesting::SetWriteLimit(f, 3);
         // The line needs 8 bytes, the name with two quotes and CR LF, against a limit of 3.
         f.WriteTextLine(1, "Anna");
       },
       "Disk full"},
      {"number in use",
       [](Files& f) {
         f.OpenFile("text", 1, FileMode::ModeInput);
         // The clash is over the number, not the file: "other" is a different name and another
         // mode, and still stops.
         f.OpenFile("other", 1, FileMode::ModeOutput);
       },
       "File already open"},
      {"number in use, same file",
       [](Files& f) {
         f.OpenFile("text", 2, FileMode::ModeRecords);
         f.OpenFile("text", 2, FileMode::ModeRecords);
       },
       "File already open"},
      {"read of a number not open", [](Files& f) { f.ReadTextField(1); },
       "Bad file name or number"},
      {"integer read of a closed number",
       [](Files& f) {
         f.OpenFile("text", 1, FileMode::ModeInput);
         f.CloseFile(1);
         // Closing gives the number back, so this read ends just like one on a number that was
         // never opened.
         f.ReadIntegerField(1);
       },
       "Bad file name or number"},
      {"line read of another number",
       [](Files& f) {
         f.OpenFile("text", 1, FileMode::ModeInput);
         f.ReadLine(2);
       },
       "Bad file name or number"},
      {"write to a number not open", [](Files& f) { f.WriteTextLine(1, "x"); },
       "Bad file name or number"},
      {"integer write to a number not open", [](Files& f) { f.WriteIntegerLine(3, 1); },
       "Bad file name or number"},
      {"length of a number not open", [](Files& f) { f.FileLength(1); }, "Bad file name or number"},
      {"open with number 0", [](Files& f) { f.OpenFile("text", 0, FileMode::ModeInput); },
       "Bad file name or number"},
      {"open with a negative number", [](Files& f) { f.OpenFile("out", -1, FileMode::ModeOutput); },
       "Bad file name or number"},
      {"close of number 0", [](Files& f) { f.CloseFile(0); }, "Bad file name or number"},
      {"open with an empty name", [](Files& f) { f.OpenFile("", 1, FileMode::ModeOutput); },
       "Bad file name or number"},
      {"reading a file open for writing",
       [](Files& f) {
         f.OpenFile("out", 1, FileMode::ModeOutput);
         f.ReadLine(1);
       },
       "Bad file mode"},
      {"writing a file open for reading",
       [](Files& f) {
         f.OpenFile("text", 1, FileMode::ModeInput);
         f.WriteTextLine(1, "x");
       },
       "Bad file mode"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory and Files for each row, since the bodies create files and leave numbers
    // open when they stop.
    FilesRun run;
    run.dir.Write("empty", "");
    run.dir.Write("blanks", "   ");
    run.dir.Write("text", "one line\r\n");
    run.dir.Write("big", "32768\r\n");
    // The bare name works because the run's directory is the current one. "nodir" is left out of
    // this set on purpose for the rows that need a missing directory.
    ASSERT_EQ(mkdir("folder", 0755), 0);
    const ProgramResult result = run.Run([&] { c.body(run.files); });
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.exit_status, 1);
    // A fatal stop shows in the message and in exit status 1; this flag stays false for it.
    EXPECT_FALSE(result.stopped);
  }
}

TEST(FatalStops, NameTheFile) {
  FilesRun run;
  ::testing::internal::CaptureStderr();
  const ProgramResult result =
      run.Run([&] { run.files.OpenFile("hi9.dat", 1, FileMode::ModeInput); });
  // The file's name appears in what is told on stderr, while result.message holds the bare text.
  // Taking the output here also ends the capture, so the expectations below print normally.
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.message, "File not found");
  EXPECT_NE(told.find("File not found"), std::string::npos) << told;
  EXPECT_NE(told.find("hi9.dat"), std::string::npos) << told;
}

// A write the kernel refuses for want of room is a full disk. A limit on the
// size of the files the process writes (RLIMIT_FSIZE) makes it refuse the
// bytes past it with EFBIG, on an ordinary file.
TEST(FatalStops, AWriteTheKernelRefusesForRoomIsDiskFull) {
  FilesRun run;
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // Lowers the soft limit alone. The hard limit stays as it was, which lets an ordinary process
  // raise the soft one again afterwards.
  small.rlim_cur = 4;
  const auto previous_handler = signal(SIGXFSZ, SIG_IGN);  // else the signal ends the process
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("namn.dat", 1, FileMode::ModeAppend);
    run.files.WriteTextLine(1, "Anna");
  });
  // Limit and signal handling belong to the whole process, so both are put back before any
  // expectation runs; left in place, they would make later writes past 4 bytes fail in other
  // tests.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(result.message, "Disk full");
  EXPECT_EQ(result.exit_status, 1);
  // Of the 8 bytes of the line, the 4 within the limit were written and stay in the file; the stop
  // does not undo them.
  EXPECT_EQ(run.dir.Read("namn.dat"), "\"Ann");
}

// Asks the mapping from errno to message directly, so no disk has to be full. EXPECT_STREQ
// compares the characters, not the two pointers.
TEST(FatalStops, EveryErrnoOfNoRoomIsDiskFull) {
  for (const int error : {ENOSPC, EDQUOT, EFBIG}) {
    SCOPED_TRACE(error);
    EXPECT_STREQ(file_system::ErrorMessage(error, "namn.dat"), file_system::kDiskFull);
  }
}

TEST(FatalStops, ReadOnlyFileIsAnAccessError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  for (const FileMode mode :
       {FileMode::ModeInput, FileMode::ModeOutput, FileMode::ModeRecords, FileMode::ModeAppend}) {
    SCOPED_TRACE(static_cast<int>(mode));
    FilesRun run;
    run.dir.Write("hi1.dat", kOld);
    // Takes away the permission the mode needs: 0200 leaves writing alone, so the open for input
    // is refused; 0444 leaves reading alone, which refuses the other three. Records must therefore
    // stop too, rather than settle for a file it can only read.
    ASSERT_EQ(chmod("hi1.dat", mode == FileMode::ModeInput ? 0200 : 0444), 0);
    const ProgramResult result = run.Run([&] { run.files.OpenFile("hi1.dat", 1, mode, 18); });
    EXPECT_EQ(result.message, "Path/File access error");
    // Reading has to be allowed again before the contents can be compared. They must be unchanged:
    // a refused open for output may not have emptied the file.
    ASSERT_EQ(chmod("hi1.dat", 0644), 0);
    EXPECT_EQ(run.dir.Read("hi1.dat"), kOld);
  }
}

// The body never closes its files; the second ReadLine(3) finds no line and stops with all three
// numbers in use. Since run, and with it the Files, is still alive at the checks, it is the end of
// the run that must have closed them, not the destructor. The line written before the stop must be
// on disk.
TEST(Closing, EveryFileIsClosedWhenAFatalStopEndsTheProgram) {
  FilesRun run;
  run.dir.Write("text", "one line\r\n");
  // Counted after the directory and its file are set up, so that the differences below come from
  // the files the body opens.
  const int before = testing::OpenDescriptors();
  int while_open = 0;
  const ProgramResult result = run.Run([&] {
    Files& files = run.files;
    files.OpenFile("out", 1, FileMode::ModeOutput);
    files.WriteTextLine(1, "kept");
    files.OpenFile("hi1.dat", 2, FileMode::ModeRecords, 18);
    files.OpenFile("text", 3, FileMode::ModeInput);
    while_open = testing::OpenDescriptors();
    files.ReadLine(3);
    files.ReadLine(3);
  });
  EXPECT_EQ(result.message, "Input past end of file");
  EXPECT_EQ(while_open, before + 2);  // the input file is read whole and closed at once
  EXPECT_EQ(testing::OpenDescriptors(), before);
  EXPECT_EQ(run.dir.Read("out"), "\"kept\"\r\n");
  // The numbers are free again.
  std::int16_t number = 0;
  // A second run on the same Files: it must work again after a stop and offer 1, not 4.
  run.Run([&] { number = run.files.FreeFileNumber(); });
  EXPECT_EQ(number, 1);
}

// The counterpart of the test above: this body ends normally with two files open. They stay open
// past RunToEnd, hence before + 2, and are closed when the Files object leaves the inner block,
// with the line written to b on disk.
TEST(Closing, TheServicesCloseWhatIsStillOpenWhenTheyGo) {
  testing::PlayDir dir(false);
  HeadlessDisplay display;
  const int before = testing::OpenDescriptors();
  {
    Files files(display);
    RunToEnd(display, [&] {
      files.OpenFile("a", 1, FileMode::ModeOutput);
      files.OpenFile("b", 2, FileMode::ModeAppend);
      files.WriteTextLine(2, "b");
    });
    EXPECT_EQ(testing::OpenDescriptors(), before + 2);
  }
  EXPECT_EQ(testing::OpenDescriptors(), before);
  EXPECT_EQ(dir.Read("b"), "\"b\"\r\n");
}

// Holds both for a number never opened and for a second close of the same one, so cleanup code may
// close without asking first. Number 0 is different: closing it stops, as the table of stops
// shows.
TEST(Closing, ClosingANumberNotOpenDoesNothing) {
  FilesRun run;
  const ProgramResult result = run.Run([&] {
    run.files.CloseFile(1);
    run.files.OpenFile("a", 1, FileMode::ModeOutput);
    run.files.CloseFile(1);
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_TRUE(run.dir.Exists("a"));
}

}  // namespace
}  // namespace ormen
