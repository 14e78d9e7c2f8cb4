// Record files: records at their offsets, zero bytes for what lies past the
// end, writes that extend the file, the default record length and bytes past
// the written records left alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files_testing.h"
#include "tests/support/files_run.h"

namespace ormen {
namespace {

using testing::Bytes;
using testing::FilesRun;
using testing::kHighscoreRecord;
using testing::Pattern;
using testing::Record;

// Opening for records creates the missing file, so it exists afterwards with no bytes. Ten reads
// then each hand back a zeroed record, and none of them may lengthen the file.
TEST(Records, MissingFileReadsAsZerosAndStaysEmpty) {
  FilesRun run;
  // Starts at -1 so that the 0 checked below can only come from FileLength. The body just stores
  // what it sees, and the checks follow once Run has returned.
  std::int32_t length = -1;
  std::vector<Record> records;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("hi3.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    length = run.files.FileLength(1);
    for (int r = 1; r <= 10; ++r) {
      Record record = Pattern(r);  // must be overwritten
      run.files.ReadNextRecord(1, record);
      records.push_back(record);
    }
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(length, 0);
  ASSERT_EQ(records.size(), 10u);
  for (const Record& record : records) EXPECT_EQ(record, Record{});
  EXPECT_TRUE(run.dir.Exists("hi3.dat"));
  EXPECT_EQ(run.dir.Read("hi3.dat"), "");
}

TEST(Records, TenWritesGiveA180ByteFile) {
  FilesRun run;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("hi2.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    // No offset is passed: each write moves the number on by one record, so record r starts at 18
    // * (r - 1). Record 10 fills bytes 162 to 179, which gives the 180 below.
    for (int r = 1; r <= 10; ++r) run.files.WriteNextRecord(1, Pattern(r));
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  const std::string file = run.dir.Read("hi2.dat");
  ASSERT_EQ(file.size(), 180u);
  for (int r = 1; r <= 10; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(file.substr(18 * (r - 1), 18), Bytes(Pattern(r)));
  }
}

TEST(Records, ReadInOrderWithZerosPastTheEnd) {
  FilesRun run;
  // One whole record and two bytes of the second.
  run.dir.Write("hi1.dat", Bytes(Pattern(1)) + "\x07\x08");
  std::vector<Record> records;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    for (int r = 1; r <= 3; ++r) {
      // The buffer starts full of other bytes, so a read that stored just the two bytes left for
      // record 2 and did not clear the rest would be caught.
      Record record = Pattern(9);
      run.files.ReadNextRecord(1, record);
      records.push_back(record);
    }
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  ASSERT_EQ(records.size(), 3u);
  // Record 2 covers bytes 18 to 35 but the file ends after byte 19: two bytes are read and the
  // other 16 become zero, without a stop.
  Record partial{};
  partial[0] = 7;
  partial[1] = 8;
  EXPECT_EQ(records[0], Pattern(1));
  EXPECT_EQ(records[1], partial);
  EXPECT_EQ(records[2], Record{});
  EXPECT_EQ(run.dir.Read("hi1.dat").size(), 20u);  // reading past the end adds nothing
}

TEST(Records, WritesReplaceRecordsInPlaceAndKeepTheRest) {
  FilesRun run;
  const std::string tail(20, '\x5A');
  std::string old;
  for (int r = 11; r <= 20; ++r) old += Bytes(Pattern(r));
  run.dir.Write("hi5.dat", old + tail);  // 200 bytes: ten records and 20 more
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("hi5.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    // The open must not empty the file. Ten writes cover bytes 0 to 179, and the tail from 180 to
    // 199 has to survive the close.
    for (int r = 1; r <= 10; ++r) run.files.WriteNextRecord(1, Pattern(r));
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  std::string expected;
  for (int r = 1; r <= 10; ++r) expected += Bytes(Pattern(r));
  EXPECT_EQ(run.dir.Read("hi5.dat"), expected + tail);
}

TEST(Records, AWriteAfterReadsGoesToTheNextRecordAndExtendsTheFile) {
  FilesRun run;
  run.dir.Write("hi1.dat", Bytes(Pattern(1)));
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    Record record{};
    run.files.ReadNextRecord(1, record);
    run.files.ReadNextRecord(1, record);       // record 2, past the end
    // Reads and writes share one position, and a read past the end moves it too, so this write
    // lands on bytes 36 to 53. The file grows from 18 to 54 bytes and the skipped record 2 becomes
    // zeros. No CloseFile follows, yet the bytes must be in the file once Run is over.
    run.files.WriteNextRecord(1, Pattern(3));  // record 3 at offset 36
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(run.dir.Read("hi1.dat"), Bytes(Pattern(1)) + std::string(18, '\0') + Bytes(Pattern(3)));
}

TEST(Records, DefaultLengthIs128) {
  FilesRun run;
  std::string old(300, '\0');
  // The bytes repeat only after 256, so the two records differ: record 1 starts with 0 and record
  // 2 with 128 * 7 = 896, which is 128 as a byte. A read from the wrong offset would show.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 7);
  run.dir.Write("data.rec", old);
  std::array<std::uint8_t, 128> second{};
  const ProgramResult result = run.Run([&] {
    std::array<std::uint8_t, 128> record{};
    run.files.OpenFile("data.rec", 1, FileMode::ModeRecords);
    run.files.ReadNextRecord(1, record);
    run.files.ReadNextRecord(1, second);
    run.files.CloseFile(1);
    // A length of -1 means the same as none given: 128. The new open starts again at record 1, so
    // the write replaces bytes 0 to 127 and the other 172 stay.
    run.files.OpenFile("data.rec", 1, FileMode::ModeRecords, -1);
    record.fill(0xEE);
    run.files.WriteNextRecord(1, record);
    run.files.CloseFile(1);
  });
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(std::string(second.begin(), second.end()), old.substr(128, 128));
  EXPECT_EQ(run.dir.Read("data.rec"), std::string(128, '\xEE') + old.substr(128));
}

TEST(Records, ABufferOfAnotherLengthOrAFileOfTextStops) {
  const struct {
    const char* what;
    std::function<void(Files&)> body;
    const char* message;
  } cases[] = {
      {"short buffer",
       [](Files& f) {
         f.OpenFile("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
         std::array<std::uint8_t, 16> record{};
         f.ReadNextRecord(1, record);
       },
       "Bad record length"},
      {"long buffer",
       [](Files& f) {
         f.OpenFile("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
         f.WriteNextRecord(1, std::array<std::uint8_t, 19>{});
       },
       "Bad record length"},
      {"record length 0", [](Files& f) { f.OpenFile("hi1.dat", 1, FileMode::ModeRecords, 0); },
       "Bad record length"},
      {"record read on a text file",
       [](Files& f) {
         f.OpenFile("hi1.dat", 1, FileMode::ModeOutput);
         Record record{};
         f.ReadNextRecord(1, record);
       },
       "Bad file mode"},
      {"record write to a number not open", [](Files& f) { f.WriteNextRecord(1, Record{}); },
       "Bad file name or number"},
      {"record read of a number not open",
       [](Files& f) {
         Record record{};
         f.ReadNextRecord(4, record);
       },
       "Bad file name or number"},
      {"write past the limit",
       [](Files& f) {
         f.OpenFile("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
         FilesTesting::SetWriteLimit(f, 20);
         f.WriteNextRecord(1, Pattern(1));
         f.WriteNextRecord(1, Pattern(2));
       },
       "Disk full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory and fresh services for each case, since a stop can end the body with its
    // number still open and the write limit still set.
    FilesRun run;
    const ProgramResult result = run.Run([&] { c.body(run.files); });
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(Records, AWriteCutShortByAFullDiskWritesWhatFits) {
  FilesRun run;
  const ProgramResult result = run.Run([&] {
    run.files.OpenFile("hi1.dat", 1, FileMode::ModeRecords, kHighscoreRecord);
    // The limit counts bytes: record 1 takes 18 of the 20, which leaves 2 for record 2. Those two
    // are written before the stop, so the file ends up 20 bytes long with part of a record in it.
    FilesTesting::SetWriteLimit(run.files, 20);
    run.files.WriteNextRecord(1, Pattern(1));
    run.files.WriteNextRecord(1, Pattern(2));
  });
  EXPECT_EQ(result.message, "Disk full");
  EXPECT_EQ(run.dir.Read("hi1.dat"), Bytes(Pattern(1)) + Bytes(Pattern(2)).substr(0, 2));
}

}  // namespace
}  // namespace ormen
