// The replay file: written and read back as the same replay, keys of every
// byte, and every kind of fault told with its line.
#include "replay/replay_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/watch.h"
#include "platform/headless/headless_display.h"
#include "tests/support/languages.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

// Pins the replay file's text form from both sides: one sample replay is written out, its text is
// edited a line at a time, and the edited text is read back and compared with the replay, or with
// the line and message of the fault. Most tests start from the same sample and find its lines by
// their exact wording, so a changed value here also moves the literals, replace lengths and line
// numbers further down. As written, the sample is 18 lines: ten of header, seven events and "end".
// A counting line source shows how far the readers go, and the last tests cover files on disk, the
// table's names and the panel of a watched replay.
Replay Sample() {
  Replay replay;
  replay.version = "2.01";
  replay.difficulty = 3;
  replay.random_state = 0x5f0e3c2a9b1d4e77ULL;
  replay.highscores = {900, 800, 700, 600, 500, 400, 300, 200, 100, 0};
  replay.ring_start = {182, 191, 191, 191, 353, 191, 0, 0, 0, 0};
  replay.entered_table = true;
  replay.score = 125;
  replay.stage = 2;
  replay.frames = 4511;
  // Events stand in frame order, and two may share a frame, as the pair at 140 does. The last one
  // falls on frame 4511, the value of `frames` itself, which is the latest frame the reader
  // accepts: 4512 is refused in the faults below. The two-byte keys give their length because they
  // begin with a zero byte, which would otherwise end the string at once.
  replay.events = {{0, false, "s"},
                   {140, false, Text("\0H", 2)},
                   {140, false, "\\"},
                   {300, false, " "},
                   {2001, true, {}},
                   {2002, false, "\r"},
                   {4511, false, Text("\0k", 2)}};
  return replay;
}

// The lines of `text` as the file reader gives them, counting how many were
// asked for.
struct CountedLines {
  std::vector<std::string> lines;
  int asked = 0;
  // The returned source keeps a pointer to this object and hands out views into `lines`, so the
  // object must stay in place, its lines unchanged, while a reader uses it. A call past the last
  // line returns false and is not counted, so `asked` is the number of lines really handed over.
  ReplayLines Source() {
    return [this](std::string_view& line) {
      if (asked >= static_cast<int>(lines.size())) return false;
      line = lines[static_cast<std::size_t>(asked++)];
      return true;
    };
  }
};

// A "\n" ends a line and does not begin another: "a\nb\n" gives two lines, while "a\n\n" gives "a"
// and an empty one. A "\r" stays on its line, so stripping it is left to the reader under test.
CountedLines LinesOf(const std::string& text) {
  CountedLines counted;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Without a last "\n", `end` is npos and the count is far too large, which substr cuts to the
    // rest of the text.
    counted.lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return counted;
}

TEST(ReplayFormat, WritesTheLinesItReadsBack) {
  const std::string text = WriteReplay(Sample());
  // The text is spelled out in full, since a round trip alone would still pass if writer and
  // reader changed together. It also fixes what is escaped: the zero byte, the backslash, the
  // space and the carriage return become \x and two upper-case hex digits, while a plain "s" or
  // "H" stays as it is.
  EXPECT_EQ(text,
            "ormen-replay 1\n"
            "version 2.01\n"
            "difficulty 3\n"
            "random 5f0e3c2a9b1d4e77\n"
            "highscores 900 800 700 600 500 400 300 200 100 0\n"
            "ring 182 191 191 191 353 191 0 0 0 0\n"
            "table yes\n"
            "score 125\n"
            "stage 2\n"
            "frames 4511\n"
            "key 0 s\n"
            "key 140 \\x00H\n"
            "key 140 \\x5C\n"
            "key 300 \\x20\n"
            "focus 2001\n"
            "key 2002 \\x0D\n"
            "key 4511 \\x00k\n"
            "end\n");
  const ReplayReading reading = ReadReplay(text);
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  EXPECT_EQ(reading.replay, Sample());
}

// A game ended in its middle: "cut yes" after "frames", and nothing else
// changed; a replay without that line reads as not cut.
TEST(ReplayFormat, ACutGameHasItsLineAfterTheFrames) {
  Replay cut = Sample();
  cut.cut = true;
  std::string expected = WriteReplay(Sample());
  // The 12 is the length of "frames 4511" with its line end, so the cut line goes in with nothing
  // else moved.
  expected.replace(expected.find("frames 4511\n"), 12, "frames 4511\ncut yes\n");
  EXPECT_EQ(WriteReplay(cut), expected);
  const ReplayReading reading = ReadReplay(expected);
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  EXPECT_EQ(reading.replay, cut);
  EXPECT_FALSE(ReadReplay(WriteReplay(Sample())).replay.cut);
  // With no events, the end follows the cut line; and the header reads it.
  cut.events.clear();
  CountedLines lines = LinesOf(WriteReplay(cut));
  const ReplayReading header = ReadReplayHeader(lines.Source());
  ASSERT_TRUE(header.ok) << header.line << ": " << header.error;
  EXPECT_TRUE(header.replay.cut);
  EXPECT_EQ(ReadReplay(WriteReplay(cut)).replay, cut);
}

// A game in English: "language en" after "difficulty", and nothing else
// changed; a Swedish game has no such line, and "language sv" reads as it.
TEST(ReplayFormat, AnEnglishGameHasItsLanguageAfterTheDifficulty) {
  Replay english = Sample();
  english.language = English();
  std::string expected = WriteReplay(Sample());
  // The sample must write no language line at all, or the text built next would hold two.
  ASSERT_EQ(expected.find("language"), std::string::npos);
  expected.replace(expected.find("difficulty 3\n"), 13, "difficulty 3\nlanguage en\n");
  EXPECT_EQ(WriteReplay(english), expected);
  const ReplayReading reading = ReadReplay(expected);
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  EXPECT_EQ(reading.replay, english);
  EXPECT_EQ(ReadReplay(WriteReplay(Sample())).replay.language, Language::kSwedish);
  std::string swedish = WriteReplay(Sample());
  swedish.replace(swedish.find("difficulty 3\n"), 13, "difficulty 3\nlanguage sv\n");
  // The spelled-out "language sv" must give a replay equal to the sample, which never sets its
  // language, so the default and the explicit line mean the same.
  EXPECT_EQ(ReadReplay(swedish).replay, Sample());
  // The header alone reads it too.
  CountedLines lines = LinesOf(expected);
  const ReplayReading header = ReadReplayHeader(lines.Source());
  ASSERT_TRUE(header.ok) << header.line << ": " << header.error;
  EXPECT_EQ(header.replay.language, English());
}

TEST(ReplayFormat, EveryByteOfAKeySurvives) {
  Replay replay = Sample();
  replay.events.clear();
  // Each byte is also its event's frame, 0 to 255, which keeps the frames in order. The range
  // takes in "\n" and "\r", which would break the line if they were written unescaped.
  for (int byte = 0; byte < 256; ++byte)
    replay.events.push_back({byte, false, Text(1, static_cast<char>(byte))});
  // Must be at least 255, or the last keys would be refused as past the game's end.
  replay.frames = 300;
  const ReplayReading reading = ReadReplay(WriteReplay(replay));
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  EXPECT_EQ(reading.replay, replay);
}

TEST(ReplayFormat, CarriageReturnsAndATrailingBlankLineAreRead) {
  std::string text = WriteReplay(Sample());
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(ReadReplay(crlf).ok);
  // An empty line after "end" is let through, whereas a line with text there is a fault, as the
  // last case of the table below shows.
  EXPECT_TRUE(ReadReplay(text + "\n").ok);
}

struct Fault {
  const char* from;  // a line of the sample to replace (whole, without "\n")
  const char* to;    // with this (may hold "\n" or be empty: the line removed)
  int line;
  const char* error;
};

class ReplayFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(ReplayFaultTest, IsToldWithItsLine) {
  const Fault& fault = GetParam();
  std::string text = WriteReplay(Sample());
  // The line end is part of what is replaced, so `to` must bring its own "\n", and an empty `to`
  // takes the line out without leaving a blank one.
  const std::string from = std::string(fault.from) + "\n";
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << fault.from;
  text.replace(at, from.size(), fault.to);
  const ReplayReading reading = ReadReplay(text);
  EXPECT_FALSE(reading.ok);
  EXPECT_EQ(reading.line, fault.line);
  EXPECT_EQ(reading.error, fault.error);
}

// Optional lines count only in their own place: "language en" put before the highscores is
// reported as a bad highscores line, and "cut yes" after the first key as a bad event. Several
// cases sit just past a limit: difficulty 6, frame count 1000000001, 15 hex digits instead of 16,
// and a key at 4512 in a game of 4511 frames.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplayFaultTest,
    ::testing::Values(
        Fault{"ormen-replay 1", "hello\n", 1,
              "not a replay: the first line must be \"ormen-replay 1\""},
        Fault{"ormen-replay 1", "ormen-replay 2\n", 1,
              "replay format 2 is not known (this game reads 1)"},
        Fault{"version 2.01", "", 2, "expected \"version TEXT\""},
        Fault{"difficulty 3", "difficulty 6\n", 3, "expected \"difficulty N\", N from 1 to 5"},
        Fault{"difficulty 3", "difficulty three\n", 3, "expected \"difficulty N\", N from 1 to 5"},
        Fault{"difficulty 3", "difficulty 3\nlanguage de\n", 4,
              "expected \"language en\" or \"language sv\""},
        Fault{"difficulty 3", "difficulty 3\nlanguage \n", 4,
              "expected \"language en\" or \"language sv\""},
        Fault{"highscores 900 800 700 600 500 400 300 200 100 0",
              "language en\nhighscores 900 800 700 600 500 400 300 200 100 0\n", 5,
              "expected \"highscores\" and ten scores from 0 to 32767"},
        Fault{"random 5f0e3c2a9b1d4e77", "random 5f0e3c2a9b1d4e7\n", 4,
              "expected \"random\" and 16 hexadecimal digits"},
        Fault{"random 5f0e3c2a9b1d4e77", "random 5f0e3c2a9b1d4e7g\n", 4,
              "expected \"random\" and 16 hexadecimal digits"},
        Fault{"highscores 900 800 700 600 500 400 300 200 100 0",
              "highscores 900 800 700 600 500 400 300 200 100\n", 5,
              "expected \"highscores\" and ten scores from 0 to 32767"},
        Fault{"highscores 900 800 700 600 500 400 300 200 100 0",
              "highscores 900 800 700 600 500 400 300 200 100 40000\n", 5,
              "expected \"highscores\" and ten scores from 0 to 32767"},
        Fault{"ring 182 191 191 191 353 191 0 0 0 0", "ring 182 191\n", 6,
              "expected \"ring\" and ten numbers"},
        Fault{"table yes", "table maybe\n", 7, "expected \"table yes\" or \"table no\""},
        Fault{"score 125", "score 99999\n", 8, "expected \"score N\""},
        Fault{"stage 2", "stage 0\n", 9, "expected \"stage N\", N from 1"},
        Fault{"frames 4511", "frames -1\n", 10, "expected \"frames N\", N from 0 to 1000000000"},
        Fault{"frames 4511", "frames 1000000001\n", 10,
              "expected \"frames N\", N from 0 to 1000000000"},
        Fault{"frames 4511", "frames 4511\ncut no\n", 11, "expected \"cut yes\""},
        Fault{"key 0 s", "key 0 s\ncut yes\n", 12, "expected \"key\", \"focus\" or \"end\""},
        Fault{"key 140 \\x00H", "key 140\n", 12, "expected \"key FRAME KEY\""},
        Fault{"key 140 \\x00H", "key 140 \\x0\n", 12, "expected \"key FRAME KEY\""},
        Fault{"key 140 \\x00H", "key 140 abc\n", 12, "expected \"key FRAME KEY\""},
        Fault{"key 300 \\x20", "key 300  \n", 14, "expected \"key FRAME KEY\""},
        Fault{"key 300 \\x20", "key 100 \\x20\n", 14,
              "frame 100 comes before the frame of the line above"},
        Fault{"key 4511 \\x00k", "key 4512 \\x00k\n", 17, "frame 4512 is past the game's end"},
        Fault{"focus 2001", "focus\n", 15, "expected \"key\", \"focus\" or \"end\""},
        Fault{"focus 2001", "jump 2001\n", 15, "expected \"key\", \"focus\" or \"end\""},
        Fault{"end", "", 18, "the file ends without \"end\""},
        Fault{"end", "end\nkey 1 a\n", 19, "nothing may follow \"end\""}));

TEST(ReplayFormat, ReadingStopsAtTheFirstFaultyLine) {
  std::string text = WriteReplay(Sample());
  text.replace(text.find("key 300"), 7, "jump 300");
  // The lines after it are never asked for.
  for (int i = 0; i < 100'000; ++i) text += "\n";
  CountedLines counted = LinesOf(text);
  const ReplayReading reading = ReadReplay(counted.Source());
  EXPECT_FALSE(reading.ok);
  EXPECT_EQ(reading.line, 14);
  // Equal to the faulty line's number, so the reader takes its lines one at a time and never looks
  // ahead.
  EXPECT_EQ(counted.asked, 14);
}

TEST(ReplayFormat, TheHeaderIsReadFromItsOwnLinesAlone) {
  for (const bool table : {true, false}) {
    Replay sample = Sample();
    sample.entered_table = table;
    std::string text;
    for (const char c : WriteReplay(sample))
      text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CountedLines counted = LinesOf(text);
    const ReplayReading header = ReadReplayHeader(counted.Source());
    ASSERT_TRUE(header.ok) << header.line << ": " << header.error;
    // The sample has no cut line, so the eleventh line taken is "key 0 s". The header reader has
    // to take it to find that out, and must not call it a fault.
    EXPECT_EQ(counted.asked, 11) << "through \"frames\" and the line that may say \"cut yes\"";
    EXPECT_EQ(header.replay.entered_table, table);
    EXPECT_EQ(header.replay.score, 125);
    EXPECT_EQ(header.replay.frames, 4511);
    EXPECT_TRUE(header.replay.events.empty());
  }
  CountedLines cut = LinesOf("ormen-replay 1\nversion 2.01\ndifficulty 3\n");
  const ReplayReading header = ReadReplayHeader(cut.Source());
  EXPECT_FALSE(header.ok);
  EXPECT_EQ(header.line, 4);
}

// A replay file is read in pieces of 64 KiB: lines that cross from one
// piece to the next, "\r\n" line ends and a last line without its "\n"
// read as the text does.
TEST(ReplayFile, ReadsInPiecesAsTheTextReads) {
  testing::PlayDir dir(false);
  Replay many = Sample();
  many.events.clear();
  many.frames = 400'000;
  // The frames are 13 apart, so the last is 29,999 * 13 = 389,987, within the 400,000 set above.
  // Mixing focus losses with one-byte and two-byte keys varies the line lengths, so the piece
  // borders fall at different places within a line.
  for (std::int32_t frame = 0; frame < 30'000; ++frame)
    many.events.push_back({frame * 13, frame % 7 == 0, frame % 3 == 0 ? "a" : Text("\0H", 2)});
  // A focus line holds only its frame, so a key left on such an event would be missing after
  // reading and the comparison would fail.
  for (ReplayEvent& event : many.events)
    if (event.focus_loss) event.key = {};
  const std::string text = WriteReplay(many);
  // More than 256 KiB, so that the text is certain to cross several piece borders.
  ASSERT_GT(text.size(), 4u * 64 * 1024);
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The extra "\r" of each line shifts all that follows, so the second case meets the borders at
  // other places than the first. The third drops only the "\n" after "end".
  for (const Case& c : {Case{"as written", text}, Case{"CR LF", crlf},
                        Case{"no last line end", text.substr(0, text.size() - 1)}}) {
    SCOPED_TRACE(c.what);
    dir.Write("many.txt", c.bytes);
    Replay read;
    std::string error;
    ASSERT_TRUE(LoadReplayFile("many.txt", read, error)) << error;
    EXPECT_EQ(read, many);
  }
}

TEST(ReplayFormat, AnEmptyFileIsNoReplay) {
  const ReplayReading reading = ReadReplay("");
  EXPECT_FALSE(reading.ok);
  EXPECT_EQ(reading.line, 1);
}

// The table's ten names as a game's replay keeps them: blank-padded to 16.
std::array<Text, 10> SampleNames() {
  // The names cover the writer's special cases: a byte above 127, an inner space, a backslash, an
  // empty name and one of exactly 16 characters, which the padding leaves as it is.
  std::array<Text, 10> names = {"Kalle",       "\x8Fsa",           "Anna Karin", "",
                                "Back\\slash", "Sixteen letters!", "x",          "Brunhov",
                                "Brunhov",     "Brunhov"};
  for (Text& name : names) name.resize(16, ' ');
  return names;
}

TEST(ReplayFormat, TheTablesNamesAreALineAfterItsScores) {
  Replay named = Sample();
  named.names = SampleNames();
  std::string expected = WriteReplay(Sample());
  const std::string scores = "highscores 900 800 700 600 500 400 300 200 100 0\n";
  expected.replace(expected.find(scores), scores.size(),
                   scores +
                       "names Kalle \\x8Fsa Anna\\x20Karin \\x20 Back\\x5Cslash "
                       "Sixteen\\x20letters! x Brunhov Brunhov Brunhov\n");
  // The padding is not written: trailing blanks are dropped, and reading pads each name to 16
  // again, so the replays compare equal. An all-blank name would leave nothing between its
  // separators, so it is written as a single \x20.
  EXPECT_EQ(WriteReplay(named), expected);
  const ReplayReading reading = ReadReplay(expected);
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  EXPECT_EQ(reading.replay, named);
  CountedLines lines = LinesOf(expected);
  const ReplayReading header = ReadReplayHeader(lines.Source());
  ASSERT_TRUE(header.ok) << header.line << ": " << header.error;
  EXPECT_EQ(header.replay.names, named.names);
}

// Replays recorded before the names were kept read as they always did,
// their names blank.
TEST(ReplayFormat, AReplayWithoutNamesReadsWithBlankNames) {
  const ReplayReading reading = ReadReplay(WriteReplay(Sample()));
  ASSERT_TRUE(reading.ok) << reading.line << ": " << reading.error;
  // Without a names line the names stay empty strings, not 16 blanks as an all-blank name in a
  // names line would read.
  for (const Text& name : reading.replay.names) EXPECT_EQ(name, "");
  EXPECT_EQ(reading.replay.highscores, Sample().highscores);
}

TEST(ReplayFormat, AFaultyNamesLineIsToldWithItsLine) {
  // The control: each pass first puts this line in the same place and expects it to be read, so
  // the failure that follows comes from the names themselves and not from where the line stands.
  const std::string good = "names Kalle \\x8Fsa a b c d e f g h";
  for (const char* names :
       {"names Kalle \\x8Fsa a b c d e f g",                    // nine
        "names Kalle \\x8Fsa a b c d e f g h i",                // eleven
        "names Kalle \\x8Fsa a b c d e f g  h",                 // an empty name
        "names Kalle \\x8Fsa a b c d e f g Seventeen_letters",  // too long
        "names Kalle \\x8Fsa a b c d e f g \\x2",               // a broken escape
        "names Kalle \\x8Fsa a b c d e f g h\t",                // a byte not escaped
        "names Kalle \\x8Fsa a b c d e f g \\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41"
        "\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41",  // seventeen escaped
        "names"}) {
    SCOPED_TRACE(names);
    std::string text = WriteReplay(Sample());
    const std::string scores = "highscores 900 800 700 600 500 400 300 200 100 0\n";
    std::string with_good = text;
    with_good.replace(with_good.find(scores), scores.size(), scores + good + "\n");
    EXPECT_TRUE(ReadReplay(with_good).ok) << "the same line, right";
    text.replace(text.find(scores), scores.size(), scores + names + "\n");
    const ReplayReading reading = ReadReplay(text);
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.line, 6);
    // The bare word, with nothing after it, is not taken as a names line at all, so it is judged
    // as the ring line that should come next. The escaped case in the list shows that the limit of
    // 16 counts characters after decoding: its 17 escapes are one too many.
    EXPECT_EQ(reading.error, std::string(names) == "names"
                                 ? "expected \"ring\" and ten numbers"
                                 : "expected \"names\" and ten names of 1 to 16 characters");
  }
}

// The watched replay's panel shows the table it was played against: the
// names and scores, and blank names for a replay that keeps none.
TEST(ReplayFormat, TheWatchsPanelShowsTheNamesAndScores) {
  testing::PlayDir dir;
  Replay named = Sample();
  named.names = SampleNames();
  struct Case {
    const char* name;
    Replay replay;
    std::string first_row;
    std::string second_row;
  };
  for (const Case& c :
       {Case{"named", named, "Kalle              900", "\xC3\x85sa                800"},
        Case{"kept before names", Sample(), "                   900", "                   800"}}) {
    SCOPED_TRACE(c.name);
    // The panel is drawn near the start, so 30 frames are enough; the sample's 4511 are never
    // played through, and the outcome is left unchecked.
    HeadlessDisplay display({.frame_limit = 30});
    PlaybackOutcome outcome;
    PlayBackReplay(display, c.replay, PlaybackMode::Watch, outcome);
    // The 22 columns are the name's 16 and a score set right in the last 6. In the second row the
    // byte 0x8F comes back as the two UTF-8 bytes of "Å" but fills one column.
    EXPECT_EQ(display.ScreenText(10, 51, 22), c.first_row);
    EXPECT_EQ(display.ScreenText(11, 51, 22), c.second_row);
  }
}

}  // namespace
}  // namespace ormen
