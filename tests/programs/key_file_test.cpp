/*
 * Holds the key file's parser and reader to their contract. Tables of single lines go through
 * ParseKeyFile: a good line must give its exact keys and no error, a bad one a single error at its
 * own line number while its neighbours still count. ReadKeyFile is then given a regular file, a
 * missing one, a directory and pipes; it returns its fault as text, empty on success, and fills
 * the KeyFile passed in.
 */
#include "programs/key_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keys.h"
#include "tests/support/memory_child.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

struct GoodLine {
  const char* line;
  std::vector<TimedKey> keys;
};

class KeyFileGoodLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(KeyFileGoodLine, GivesItsKeys) {
  const KeyFile parsed = ParseKeyFile(GetParam().line);
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  EXPECT_EQ(parsed.keys, GetParam().keys);
}

// Letters outside ASCII become one byte of code page 437: å, two bytes in UTF-8, gives 0x86. F10
// lies nine codes after F1, 59 + 9 = 68. Names of keys match in either case, but a single letter
// keeps its own, so s and S differ.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyFileGoodLine,
    ::testing::Values(
        GoodLine{"10 up", {{10, ExtendedKey('H')}}}, GoodLine{"11 DOWN", {{11, ExtendedKey('P')}}},
        GoodLine{"12 left", {{12, ExtendedKey('K')}}},
        GoodLine{"13 right", {{13, ExtendedKey('M')}}}, GoodLine{"0 enter", {{0, "\r"}}},
        GoodLine{"1 esc", {{1, "\x1b"}}}, GoodLine{"2 tab", {{2, "\t"}}},
        GoodLine{"3 backspace", {{3, "\b"}}}, GoodLine{"4 space", {{4, " "}}},
        GoodLine{"5 alt+f4", {{5, ExtendedKey(107)}}}, GoodLine{"6 f1", {{6, ExtendedKey(59)}}},
        GoodLine{"7 F10", {{7, ExtendedKey(68)}}}, GoodLine{"8 s", {{8, "s"}}},
        GoodLine{"9 S", {{9, "S"}}}, GoodLine{"20 \xc3\xa5", {{20, "\x86"}}},  // å
        GoodLine{"21 \xc3\x96", {{21, "\x99"}}},                               // Ö
        GoodLine{"22 1", {{22, "1"}}}, GoodLine{"  30\t  j   # play again", {{30, "j"}}},
        GoodLine{"40 \"K\xc3\xa4r a\"", {{40, "K"}, {40, "\x84"}, {40, "r"}, {40, " "}, {40, "a"}}},
        GoodLine{"41 \"#\" # a hash in quotes", {{41, "#"}}},
        GoodLine{"42 \"\\\"\\\\\"", {{42, "\""}, {42, "\\"}}},
        GoodLine{"50 enter\r", {{50, "\r"}}}));

struct BadLine {
  const char* line;
  const char* message_part;
};

class KeyFileBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(KeyFileBadLine, IsReported) {
  const std::string contents = std::string("# first line\n1 up\n") + GetParam().line + "\n2 down\n";
  const KeyFile parsed = ParseKeyFile(contents);
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0].line, 3);
  EXPECT_NE(parsed.errors[0].message.find(GetParam().message_part), std::string::npos)
      << parsed.errors[0].message;
  // The good lines around it still count.
  EXPECT_EQ(parsed.keys, (std::vector<TimedKey>{{1, ExtendedKey('H')}, {2, ExtendedKey('P')}}));
}

// The euro sign is good UTF-8 without a byte in code page 437, so its message differs from that
// for a lone 0x91. The function keys end at f10 and take no leading zero.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyFileBadLine,
    ::testing::Values(BadLine{"up", "frame number"}, BadLine{"-3 up", "frame number"},
                      BadLine{"12x up", "frame number"}, BadLine{"12", "missing"},
                      BadLine{"12 # only a comment", "missing"}, BadLine{"12 upp", "unknown key"},
                      BadLine{"12 f11", "unknown key"}, BadLine{"12 f0", "unknown key"},
                      BadLine{"12 f01", "unknown key"}, BadLine{"12 ab", "unknown key"},
                      BadLine{"12 \xe2\x82\xac", "code page 437"},
                      BadLine{"12 \"abc", "not closed"}, BadLine{"12 \"\"", "empty"},
                      BadLine{"12 \"a\xe2\x82\xac\"", "code page 437"},
                      BadLine{"12 \"ab\"c", "blank"}, BadLine{"12 up down", "one key"},
                      // Bytes that are no UTF-8 are refused, not dropped.
                      BadLine{"12 \"\x91\"", "not UTF-8"}, BadLine{"12 \"a\x91\"", "not UTF-8"},
                      // The words quoted escaped: no control byte reaches the terminal.
                      BadLine{"12 \x1b]0;pwned\x07", "unknown key \"\\x1B]0;pwned\\x07\""},
                      BadLine{"\x1b]52;c;aGk=\x07 up", "not \"\\x1B]52;c;aGk=\\x07\""},
                      BadLine{"12 \x9b", "unknown key \"\\x9B\""}));

TEST(KeyFile, KeepsTheFileOrderAndCountsEveryLine) {
  const KeyFile parsed = ParseKeyFile("# keys\n\n100 enter\n\n  \n90 esc\nnonsense\n");
  EXPECT_EQ(parsed.keys, (std::vector<TimedKey>{{100, "\r"}, {90, "\x1b"}}));
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0].line, 7);
}

TEST(KeyFile, EmptyContentsGiveNoKeys) {
  const KeyFile parsed = ParseKeyFile("");
  EXPECT_TRUE(parsed.keys.empty());
  EXPECT_TRUE(parsed.errors.empty());
}

// Reading a key file: its keys, or why not; one over 4 MiB (here a sparse
// gigabyte) is refused by its size, its bytes unread and no memory taken.
TEST(KeyFile, ReadsAFileWithinItsLimitAndRefusesALargerOneUnread) {
  testing::PlayDir dir(false);
  dir.Write("keys.txt", "100 enter\n90 esc\n");
  KeyFile read;
  EXPECT_EQ(ReadKeyFile("keys.txt", read), "");
  EXPECT_EQ(read.keys, (std::vector<TimedKey>{{100, "\r"}, {90, "\x1b"}}));
  EXPECT_NE(ReadKeyFile("missing.txt", read), "");
  EXPECT_NE(ReadKeyFile(".", read), "") << "a directory";

  std::filesystem::resize_file(dir.path() / "keys.txt", testing::kGiB);
  // The child's returned text comes back as run.told, and its memory growth as run.grown.
  const testing::ChildRun run = testing::RunInChild(256 * testing::kMiB, [] {
    KeyFile keys;
    return ReadKeyFile("keys.txt", keys);
  });
  ASSERT_TRUE(run.ended) << "the child ended with status " << run.exit_status << ", signal "
                         << run.signal;
  EXPECT_EQ(run.told, "larger than 4 MiB");
  // A negative growth would pass the upper bound below, so it is ruled out first.
  EXPECT_GE(run.grown, 0);
  EXPECT_LT(run.grown, std::int64_t{64} << 20) << "bytes of memory taken";
}

// Keys through a pipe (--keys <(...)): read to its end within the limit, and
// refused once more than 4 MiB have come.
TEST(KeyFile, ReadsAPipeWithinItsLimit) {
  testing::PlayDir dir(false);
  struct Case {
    std::size_t bytes;
    const char* told;
  };
  // The limit itself is still accepted; a single byte more is refused.
  for (const Case& c :
       {Case{kLargestKeyFileBytes, ""}, Case{kLargestKeyFileBytes + 1, "larger than 4 MiB"}}) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(mkfifo("keys.fifo", 0600), 0);
    // Opening a pipe blocks until its other end is opened too, so writer and reader must be
    // separate processes.
    const pid_t writer = fork();
    if (writer == 0) {
      // With the default action, writing to a pipe whose reader has gone ends the child instead of
      // leaving it stuck.
      signal(SIGPIPE, SIG_DFL);
      const int out = open("keys.fifo", O_WRONLY);
      std::string text = "100 enter\n#";
      // The padding continues the # comment, so whatever the size there is one key. The last byte
      // is left for the newline, which brings the text to exactly c.bytes.
      text.resize(c.bytes - 1, 'x');
      text += "\n";
      // A pipe takes far less than 4 MiB at once, so write may accept just a part and is called
      // again for the rest.
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(out, text.data() + done, text.size() - done);
        if (wrote <= 0) _exit(1);
        done += static_cast<std::size_t>(wrote);
      }
      // _exit skips the exit handlers and stream buffers copied from the test process.
      _exit(0);
    }
    KeyFile read;
    EXPECT_EQ(ReadKeyFile("keys.fifo", read), c.told);
    if (std::string(c.told).empty()) {
      EXPECT_EQ(read.keys, (std::vector<TimedKey>{{100, "\r"}}));
    }
    // A writer still waiting for its reader (when none opened the pipe) goes on.
    const int unblock = open("keys.fifo", O_RDONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    int status = 0;
    // The status is not checked, since a refused writer may well end by SIGPIPE. Waiting here ends
    // the child before its pipe is removed and the next round makes a new one.
    waitpid(writer, &status, 0);
    std::filesystem::remove("keys.fifo");
  }
}

}  // namespace
}  // namespace ormen
