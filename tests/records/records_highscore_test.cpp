// The highscore file (scrambled names, offset scores, default entries, one
// file per Difficulty) and the highscore table in the side panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/highscore_file.h"
#include "records/highscore_table.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using testing::RecordsTest;
using testing::TableName;

// A row is 22 columns wide: 16 for the name, one space and 5 for the score, so it covers columns
// 51 to 72.
const std::string kBlankRow(22, ' ');

class HighscoreTest : public RecordsTest {
 protected:
  // Fills the panel's rows with marks, so that a row left unprinted shows.
  void MarkRows() {
    // Each mark run is 23 wide, one more than a row, so column 73 keeps its X unless a row prints
    // too far.
    for (int row = 10; row <= 19; ++row) {
      display.SetTextCursor(static_cast<std::int16_t>(row), 51);
      display.PrintText(std::string(23, 'X'));
    }
  }
  // Reads the file of Difficulty 2, so it only reflects a save made while game.difficulty is 2.
  Text Stored() const { return dir.Read("hi2.dat"); }
};

TEST_F(HighscoreTest, FirstShowingCreatesEmptyFileAndShowsTenBlankRows) {
  MarkRows();
  // Marks every slot in memory, so a default entry found below must come from the load, and slot
  // 11 can be seen to keep its mark.
  for (HighscoreRecord& record : game.highscores) record = {"marked", 99};
  ShowHighscores(game);
  ASSERT_TRUE(dir.Exists("hi2.dat"));
  // Showing creates the file but puts no records in it; ten default entries in memory do not mean
  // 180 bytes on disk.
  EXPECT_EQ(Stored().size(), 0U);
  EXPECT_EQ(Screen(7, 53, 18), "Highscore - Mellan");
  for (int slot = 1; slot <= 10; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(game.highscores[static_cast<std::size_t>(slot)].name, TableName("Brunhov"));
    // Slot 1 is printed on row 10 and slot 10 on row 19, hence 9 + slot in the screen check below.
    EXPECT_EQ(game.highscores[static_cast<std::size_t>(slot)].score, 0);
    // The default name never shows; column 73 is left alone.
    EXPECT_EQ(Screen(9 + slot, 51, 23), kBlankRow + "X");
  }
  EXPECT_EQ(game.highscores[11].name, "marked") << "slot 11 is never loaded";
}

TEST_F(HighscoreTest, ZeroRecordsAndMissingRecordsLoadAsDefaultEntries) {
  const struct {
    const char* label;
    std::string bytes;
  } files[] = {
      {"ten zero records", std::string(180, '\0')},
      {"two zero records", std::string(36, '\0')},
      {"a part of a record", std::string(7, '\0')},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.label);
    dir.Write("hi2.dat", file.bytes);
    // The fives are neither default names nor default scores, so a slot that loading skipped would
    // fail the checks.
    TableWithScores({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    LoadHighscores(game);
    for (int slot = 1; slot <= 10; ++slot) {
      EXPECT_EQ(game.highscores[static_cast<std::size_t>(slot)].name, TableName("Brunhov"));
      EXPECT_EQ(game.highscores[static_cast<std::size_t>(slot)].score, 0);
    }
    EXPECT_EQ(Stored(), file.bytes) << "loading writes nothing";
  }
}

TEST_F(HighscoreTest, ShortFileKeepsItsRecordsAndDefaultsTheRest) {
  TableWithScores({300, 200, 100, 90, 80, 70, 60, 50, 40, 30});
  SaveHighscores(game);
  // Keeps 59 bytes: three whole records of 18 and the first 5 bytes of the fourth.
  dir.Write("hi2.dat", Stored().substr(0, 18 * 3 + 5));
  // Wipes the table in memory, so that N1 and the score 100 can only come from the cut file.
  DefaultTable();
  LoadHighscores(game);
  EXPECT_EQ(game.highscores[1].name, TableName("N1"));
  EXPECT_EQ(game.highscores[3].score, 100);
  // The 5 bytes left of record 4 are not mixed into the entry; the slot falls back to the default
  // as a whole.
  EXPECT_EQ(game.highscores[4].name, TableName("Brunhov"));
  EXPECT_EQ(game.highscores[4].score, 0);
  EXPECT_EQ(game.highscores[10].score, 0);
}

TEST_F(HighscoreTest, NegativeScoreComesBackAsDefaultEntry) {
  // Covers both ends of the negative range, between two valid scores.
  TableWithScores({10, -1, -32768, 7});
  SaveHighscores(game);
  LoadHighscores(game);
  EXPECT_EQ(game.highscores[1].score, 10);
  for (int slot : {2, 3}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(game.highscores[static_cast<std::size_t>(slot)].name, TableName("Brunhov"));
    EXPECT_EQ(game.highscores[static_cast<std::size_t>(slot)].score, 0);
  }
  // Slot 4 follows the two rejected records, so a bad record must not end the load or shift the
  // ones after it.
  EXPECT_EQ(game.highscores[4].name, TableName("N4"));
}

// Every score from 0 to 32767 goes through the record format and back, in
// record numbers that change from round to round, with names of every byte
// value; the scores near the top wrap past 32767 in the file. The rounds run
// in memory; every 512th and the last also go through a save and a load,
// whose file holds exactly the records the round stored.
TEST_F(HighscoreTest, EveryScoreAndNameSurvivesSaveAndLoad) {
  // These counters keep the test from passing without having met its hard cases; they are checked
  // after the loop.
  int wrapped_records = 0;
  int wrapped_in_files = 0;
  int rounds_through_files = 0;
  int round = 0;
  for (int base = 0; base <= 32767; base += 10, ++round) {
    for (int slot = 1; slot <= 10; ++slot) {
      HighscoreRecord& record = game.highscores[static_cast<std::size_t>(slot)];
      // The ten slots share the scores base to base + 9, rotated by the round: in round 1, base
      // 10, slot 1 gets 11 and slot 10 gets 10. In the last round, base 32760, the sums 32768 and
      // 32769 are capped at 32767, as the cast would otherwise make them negative.
      record.score = static_cast<std::int16_t>(std::min(base + (slot - 1 + round) % 10, 32767));
      record.name.assign(kNameLength, ' ');
      // Fills only the first 13 bytes; the last three stay spaces. The sum is cut to 8 bits, so
      // the pattern runs through byte values with the round and the slot.
      for (int p = 0; p < 13; ++p)
        record.name[static_cast<std::size_t>(p)] =
            static_cast<char>((round * 13 + slot * 31 + p) & 0xFF);
    }
    // A copy is needed because the table itself is overwritten before the load below.
    const HighscoreTable saved = game.highscores;
    Text bytes;
    int wrapped_this_round = 0;
    for (std::int16_t slot = 1; slot <= 10; ++slot) {
      const HighscoreRecord& record = saved[static_cast<std::size_t>(slot)];
      const StoredHighscore stored = StoreHighscore(record, slot);
      bytes.append(stored.begin(), stored.end());
      // Byte 17 is the high byte of the stored score. The clear scores here are never negative, so
      // a set top bit means that adding the record's offset went past 32767.
      if (stored[17] & 0x80) ++wrapped_this_round;
      const HighscoreRecord back = ReadStoredHighscore(stored, slot);
      ASSERT_EQ(back.score, record.score) << "base " << base << " slot " << slot;
      ASSERT_EQ(back.name, record.name) << "base " << base << " slot " << slot;
    }
    wrapped_records += wrapped_this_round;
    // Goes on to the file for rounds 0, 512 and so on up to 3072, which makes seven, and for the
    // last round, 3276, where base + 10 is 32770. That gives the eight counted at the end.
    if (round % 512 != 0 && base + 10 <= 32767) continue;

    ++rounds_through_files;
    wrapped_in_files += wrapped_this_round;
    SaveHighscores(game);
    // The file is the ten stored records in slot order, with nothing before, between or after
    // them.
    ASSERT_EQ(Stored(), bytes) << "base " << base;
    // An empty name and a score of -5 match no saved entry, so each slot has to be filled again by
    // the load.
    for (std::size_t slot = 1; slot <= 10; ++slot) game.highscores[slot] = {"", -5};
    LoadHighscores(game);
    for (std::size_t slot = 1; slot <= 10; ++slot) {
      ASSERT_EQ(game.highscores[slot].score, saved[slot].score)
          << "base " << base << " slot " << slot;
      ASSERT_EQ(game.highscores[slot].name, saved[slot].name)
          << "base " << base << " slot " << slot;
    }
  }
  EXPECT_GT(wrapped_records, 0) << "no stored score wrapped past 32767";
  EXPECT_GT(wrapped_in_files, 0) << "no saved file held a wrapped score";
  EXPECT_EQ(rounds_through_files, 8);
}

TEST_F(HighscoreTest, SameNameInTwoRecordsIsStoredDifferently) {
  TableWithScores({50, 50});
  game.highscores[1].name = game.highscores[2].name = TableName("Kalle");
  SaveHighscores(game);
  const Text bytes = Stored();
  ASSERT_EQ(bytes.size(), 180U);
  // Record 1 has its name at bytes 0 to 15 and its score at 16 and 17; record 2 starts at 18, with
  // its score at 34. Equal entries differ because the record number is part of both shifts.
  EXPECT_NE(bytes.substr(0, 16), bytes.substr(18, 16));
  EXPECT_NE(bytes.substr(16, 2), bytes.substr(34, 2));
  EXPECT_NE(bytes.substr(0, 16), TableName("Kalle")) << "the name is stored scrambled";
  for (std::int16_t r = 1; r <= 10; ++r) {
    SCOPED_TRACE(r);
    const Text stored = bytes.substr(static_cast<std::size_t>(18 * (r - 1)), 16);
    EXPECT_EQ(DescrambleName(stored, r), game.highscores[static_cast<std::size_t>(r)].name);
    EXPECT_EQ(ScrambleName(game.highscores[static_cast<std::size_t>(r)].name, r), stored);
  }
}

TEST(HighscoreNames, ScramblingIsInvertibleForEveryByteAndRecord) {
  Text all_bytes;
  for (int code = 0; code < 256; ++code) all_bytes += static_cast<char>(code);
  for (std::int16_t record = 1; record <= 10; ++record) {
    // Sixteen blocks of 16 bytes cover all 256 values, each value at the position given by its
    // code modulo 16.
    for (std::size_t start = 0; start < 256; start += 16) {
      const Text name = all_bytes.substr(start, 16);
      const Text stored = ScrambleName(name, record);
      ASSERT_EQ(stored.size(), 16U);
      ASSERT_NE(stored, name);
      ASSERT_EQ(DescrambleName(stored, record), name) << "record " << record;
    }
  }
}

// Each name byte is the clear byte plus a key byte of its own position plus
// the record number, modulo 256.
TEST(HighscoreNames, EachByteIsShiftedByItsKeyAndTheRecordNumber) {
  const Text zeros(16, '\0');
  // Scrambling zeros as record 1 leaves the key byte plus 1 at each position, so the test can
  // derive the key instead of holding a copy of it.
  const Text key_plus_one = ScrambleName(zeros, 1);
  const Text name = Cp437("Åsa Öberg ~") + "\x01\xff";
  for (std::int16_t record = 1; record <= 10; ++record) {
    SCOPED_TRACE(record);
    const Text stored = ScrambleName(name, record);
    for (std::size_t p = 0; p < 16; ++p) {
      // The name has 13 bytes; the missing three must be scrambled as if they were spaces.
      const int clear = p < name.size() ? static_cast<std::uint8_t>(name[p]) : ' ';
      const int key = static_cast<std::uint8_t>(key_plus_one[p]) - 1;
      // The mask takes the sum modulo 256: the clear byte 255 in record 1 gives 255 + key + 1,
      // which is stored as the key byte itself.
      EXPECT_EQ(static_cast<std::uint8_t>(stored[p]), (clear + key + record) & 0xFF) << p;
    }
  }
}

// The score is stored at offset 16, little-endian, as the clear score plus
// the record number times a positive factor, in 16 bits.
TEST_F(HighscoreTest, ScoreIsStoredLittleEndianWithAnOffsetPerRecord) {
  // Reads the file afresh at each call, so it follows the latest save. Record 2's score is at 18 +
  // 16 = 34, low byte first, and the cast gives a wrapped sum its negative value.
  const auto stored_score = [this](int record) {
    const Text bytes = Stored();
    const auto at = static_cast<std::size_t>(18 * (record - 1) + 16);
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8);
  };
  DefaultTable();
  SaveHighscores(game);
  // With a clear score of 0, record 1 holds 0 + 1 * factor, which is the factor itself.
  const std::int16_t factor = stored_score(1);
  EXPECT_GT(factor, 0);
  for (const std::int16_t score : {0, 7, 300, 32767}) {
    SCOPED_TRACE(score);
    for (HighscoreRecord& record : game.highscores) record.score = score;
    SaveHighscores(game);
    for (int r = 1; r <= 10; ++r) {
      // Both sides are cut to 16 bits, so 32767 in record 1 is expected as factor - 32769.
      EXPECT_EQ(stored_score(r), static_cast<std::int16_t>(score + r * factor)) << r;
    }
  }
}

TEST(HighscoreNames, FileNameFollowsTheDifficulty) {
  const struct {
    Difficulty difficulty;
    const char* name;
  } cases[] = {{1, "hi1.dat"}, {2, "hi2.dat"}, {3, "hi3.dat"}, {4, "hi4.dat"}, {5, "hi5.dat"}};
  for (const auto& c : cases) EXPECT_EQ(HighscoreFileName(c.difficulty), c.name);
}

TEST_F(HighscoreTest, EachDifficultyShowsItsTitleOverThePrevious) {
  const struct {
    Difficulty difficulty;
    const char* title;
  } cases[] = {{2, "Highscore - Mellan"},
               {1, " Highscore - Lätt "},
               {5, "Highscore - Extrem"},
               {3, " Highscore - Svår "},
               {2, "Highscore - Mellan"}};
  // The titles are all 18 wide, the shorter ones padded with a space on each side, so each fully
  // covers the one before it without clearing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    game.difficulty = c.difficulty;
    ShowHighscores(game);
    EXPECT_EQ(Screen(7, 53, 18), c.title);
    EXPECT_TRUE(dir.Exists(HighscoreFileName(c.difficulty)));
  }
}

TEST_F(HighscoreTest, DifficultyFourUsesItsOwnFileAndPrintsNoTitle) {
  // Shown with Difficulty 2 first, so that there is a title on screen for Difficulty 4 to leave
  // standing.
  ShowHighscores(game);
  TableWithScores({40});
  game.difficulty = 4;
  SaveHighscores(game);
  EXPECT_EQ(dir.Read("hi4.dat").size(), 180U);
  // The first showing may have created an empty hi2.dat; the check fails only if the save for
  // Difficulty 4 put bytes into it.
  EXPECT_FALSE(dir.Exists("hi2.dat") && dir.Read("hi2.dat").size() > 0);
  DefaultTable();
  ShowHighscores(game);
  EXPECT_EQ(Screen(7, 53, 18), "Highscore - Mellan") << "the title on screen stays";
  EXPECT_EQ(game.highscores[1].score, 40);
  EXPECT_EQ(Screen(10, 51, 22), "N1                  40");
}

TEST_F(HighscoreTest, RowsShowNameFieldAndScoreField) {
  const struct {
    const char* name;
    std::int16_t score;
    const char* row;
  } cases[] = {
      {"ABCDEFGHIJKLMNOP", 32767, "ABCDEFGHIJKLMNOP 32767"},
      {"Kalle", 7, "Kalle                7"},
      {" Åsa ö", 120, " Åsa ö             120"},
      {"Brunhov", 0, "                      "},
      {"Lisa", -3, "                      "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkRows();
    // Lisa with -3 shows that a negative score blanks the row even when the name is not the
    // default one.
    game.highscores[4] = {TableName(c.name), c.score};
    HighscoreRow(game, 4);
    EXPECT_EQ(Screen(13, 51, 23), std::string(c.row) + "X");
    EXPECT_EQ(Screen(12, 51, 22), std::string(22, 'X')) << "only the slot's own row";
    EXPECT_EQ(Screen(14, 51, 22), std::string(22, 'X'));
  }
}

TEST_F(HighscoreTest, AnotherTableOverwritesEveryRow) {
  TableWithScores({900, 800, 700, 600, 500, 400, 300, 200, 100, 50});
  game.highscores[10].name = TableName("ABCDEFGHIJKLMNOP");
  SaveHighscores(game);
  ShowHighscores(game);
  // A full 16-character name fills the first row field completely, which is the hardest text for
  // the next table to cover.
  EXPECT_EQ(Screen(19, 51, 22), "ABCDEFGHIJKLMNOP    50");
  // The Difficulty must change before the save, or the second table would replace the first one's
  // file.
  game.difficulty = 3;
  TableWithScores({30});
  SaveHighscores(game);
  ShowHighscores(game);
  EXPECT_EQ(Screen(10, 51, 22), "N1                  30");
  // Slots without an entry have to be printed as blanks; skipping them would leave the other
  // table's rows standing.
  for (int row = 11; row <= 19; ++row) EXPECT_EQ(Screen(row, 51, 22), kBlankRow) << row;
}

// What the table holds each time a row is done: loading hands over slot r as
// soon as it is filled, before slot r + 1 is read; saving after record r.
struct RowCall {
  std::int16_t slot;
  std::int16_t score_of_slot;
  // For slot 10 this is the score of slot 11, which is not part of the file.
  std::int16_t score_of_next;
};
std::vector<RowCall>& RowCalls() {
  // NoteRow is a plain function without captures, so it reaches the list through this static. The
  // list outlives each run and has to be cleared before the next.
  static std::vector<RowCall> calls;
  return calls;
}
void NoteRow(Game& game, std::int16_t slot) {
  const auto next = static_cast<std::size_t>(slot == 10 ? 11 : slot + 1);
  RowCalls().push_back(
      {slot, game.highscores[static_cast<std::size_t>(slot)].score, game.highscores[next].score});
}

TEST_F(HighscoreTest, RowsAreHandedOverAsTheirSlotsAreDone) {
  TableWithScores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
  RowCalls().clear();
  SaveHighscores(game, NoteRow);
  ASSERT_EQ(RowCalls().size(), 10U);
  // The order matters as well as the number: the calls must come for slots 1 to 10 in turn.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RowCalls()[static_cast<std::size_t>(i)].slot, i + 1);

  // No saved score is negative, so -7 marks a slot that has not been loaded. Slot 11 is included
  // because the call for slot 10 looks at it.
  for (std::size_t slot = 1; slot <= 11; ++slot) game.highscores[slot].score = -7;
  RowCalls().clear();
  LoadHighscores(game, NoteRow);
  ASSERT_EQ(RowCalls().size(), 10U);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const RowCall& call = RowCalls()[static_cast<std::size_t>(i)];
    EXPECT_EQ(call.slot, i + 1);
    // Call 0 must already see slot 1's 100 and call 9 slot 10's 10, so the row is handed over
    // after its slot is filled, not before.
    EXPECT_EQ(call.score_of_slot, 100 - 10 * i);
    EXPECT_EQ(call.score_of_next, -7) << "the next slot is not loaded yet";
  }
}

}  // namespace
}  // namespace ormen
