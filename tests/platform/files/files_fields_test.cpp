// The text-file readers over bytes: how fields and lines are cut, what the
// terminators leave for the next read, numbers and their rounding, and the
// exact bytes of the written lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace ormen {
namespace {

using namespace std::string_literals;

// Reads text fields until the end of the input and returns them.
std::vector<Text> AllTextFields(const std::string& bytes) {
  TextCursor cursor{bytes};
  std::vector<Text> fields;
  Text value;
  // The loop ends at the first status other than Ok and does not check which one it was, so the
  // returned vector tells the fields read but not why the reading ended.
  while (ReadTextFieldAt(cursor, value) == ReadStatus::Ok) {
    fields.push_back(value);
    // The break comes after the 101st field. No table here expects that many, so a reader stuck in
    // one place fails its comparison instead of hanging the suite.
    if (fields.size() > 100) break;  // a reader that does not move on
  }
  return fields;
}

// Same loop as AllTextFields, but over ReadLineAt, which cuts at line ends alone: "a,b" is one
// line here and two fields there.
std::vector<Text> AllLines(const std::string& bytes) {
  TextCursor cursor{bytes};
  std::vector<Text> lines;
  Text value;
  while (ReadLineAt(cursor, value) == ReadStatus::Ok) {
    lines.push_back(value);
    if (lines.size() > 100) break;
  }
  return lines;
}

// Stricter than the two helpers above: the last status is kept and must be PastEnd. An Overflow in
// the middle of the input, or the guard's break with the status still Ok, thus fails the test even
// if the numbers read so far look right.
std::vector<int> AllIntegerFields(const std::string& bytes) {
  TextCursor cursor{bytes};
  std::vector<int> numbers;
  std::int16_t value = 0;
  ReadStatus status;
  while ((status = ReadIntegerFieldAt(cursor, value)) == ReadStatus::Ok) {
    numbers.push_back(value);
    if (numbers.size() > 100) break;
  }
  EXPECT_EQ(status, ReadStatus::PastEnd);
  return numbers;
}

struct TextCase {
  const char* what;
  std::string bytes;
  std::vector<Text> fields;  // every field up to the end of the input
};

// Two rules decide most rows. A terminator belongs to the field before it, so "a\r\n" is one
// field, while "1,\r\n2" is three: the comma ends "1", the line end right behind it ends an empty
// field, then comes "2". And input left with blanks alone is the end, not an empty field, while a
// bare line end does give one. Tabs are skipped before a field but kept after it.
TEST(TextFields, CutAsTheRulesSay) {
  const TextCase cases[] = {
      {"a word on its line", "PALETTE\r\n", {"PALETTE"}},
      {"header lines", "JASC-PAL\r\n0100\r\n16\r\n", {"JASC-PAL", "0100", "16"}},
      {"quoted with inner blank", "\"Anna Berg\"\r\n", {"Anna Berg"}},
      {"empty line", "\r\n", {""}},
      {"two empty lines", "\r\n\r\n", {"", ""}},
      {"empty quotes", "\"\"\r\n", {""}},
      {"comma inside quotes", "\"a,b\"\r\n", {"a,b"}},
      {"comma unquoted", "a,b\r\n", {"a", "b"}},
      {"blanks inside unquoted kept", "Anna Berg\r\n", {"Anna Berg"}},
      {"leading and trailing blanks", "   lead and trail   \r\n", {"lead and trail"}},
      {"leading tabs", "\t \tx\r\n", {"x"}},
      {"a line of a tab is an empty field", "\t\n \tx\r\n", {"", "x"}},
      {"trailing tab is no blank", "x\t\r\n", {"x\t"}},
      {"blanks in quotes kept", "  \"  kept  \"\r\n", {"  kept  "}},
      {"blanks then comma after quotes", "\"q\"   ,next\r\n", {"q", "next"}},
      {"text after closing quote", "\"q\"rest\r\n", {"q", "rest"}},
      {"no closing quote", "\"open to the end, and on", {"open to the end, and on"}},
      {"last line without line end", "no line end", {"no line end"}},
      {"blank before comma", "a , b\r\n", {"a", "b"}},
      {"comma at line end", "1,\r\n2\r\n", {"1", "", "2"}},
      {"CR without LF", "x\ry", {"x", "y"}},
      {"LF alone ends the field", "a\nb\r\n", {"a", "b"}},
      {"LF after a quoted field", "\"q\"  \nnext\n", {"q", "next"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR LF LF is two line ends", "a\r\n\nb", {"a", "", "b"}},
      {"empty lines with LF", "\n\n", {"", ""}},
      {"every line end mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF inside quotes kept", "\"x\ny\"\n", {"x\ny"}},
      {"only blanks", "   ", {}},
      {"nothing", "", {}},
      {"settings file", "\"\"\r\n\"Kalle\"\r\n\"Lisa\"\r\n3\r\n", {"", "Kalle", "Lisa", "3"}},
      {"settings file with LF", "\"\"\n\"Kalle\"\n\"Lisa\"\n3\n", {"", "Kalle", "Lisa", "3"}},
      {"header lines with LF", "JASC-PAL\n0100\n16\n", {"JASC-PAL", "0100", "16"}},
      {"code page bytes untouched", "\"G\x94ran \x86\x84\"\r\n", {"G\x94ran \x86\x84"}},
      {"Ctrl-Z is an ordinary byte", "a\x1a\r\nb\r\n", {"a\x1a", "b"}},
      {"line end inside quotes", "\"x\r\ny\"\r\n", {"x\r\ny"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AllTextFields(c.bytes), c.fields);
  }
}

// Pins where the next read starts, which the lists of AllTextFields show just indirectly. The line
// end must be consumed whole with the field; a cursor left before it, or between CR and LF, would
// give the next read an empty field.
TEST(TextFields, LeaveTheCursorAfterTheLineEnd) {
  const std::string bytes = "PALETTE\r\nnext";
  TextCursor cursor{bytes};
  Text value;
  ASSERT_EQ(ReadTextFieldAt(cursor, value), ReadStatus::Ok);
  // "PALETTE" is 7 bytes and CR LF 2, so the cursor stands on the "n" of "next".
  EXPECT_EQ(cursor.position, 9u);
  const std::string quoted = "\"a\"  \r\nb";
  TextCursor after_quote{quoted};
  ASSERT_EQ(ReadTextFieldAt(after_quote, value), ReadStatus::Ok);
  // Behind a quoted field the blanks up to the line end go too: 3 bytes for the quoted a, 2
  // blanks, 2 for CR LF.
  EXPECT_EQ(after_quote.position, 7u);
  const std::string lf = "PALETTE\nnext";
  TextCursor after_lf{lf};
  ASSERT_EQ(ReadTextFieldAt(after_lf, value), ReadStatus::Ok);
  EXPECT_EQ(after_lf.position, 8u);
  const std::string quoted_lf = "\"a\"  \nb";
  TextCursor after_quote_lf{quoted_lf};
  ASSERT_EQ(ReadTextFieldAt(after_quote_lf, value), ReadStatus::Ok);
  EXPECT_EQ(after_quote_lf.position, 6u);
}

struct IntegerCase {
  const char* what;
  std::string bytes;
  std::vector<int> numbers;
};

// Rounding is to the nearest whole number with halves to the even one: 2.5 gives 2, 3.5 gives 4,
// -2.5 gives -2. It comes before the range check, so 32767.4 and -32768.5 still fit. A field
// without a readable number is 0 rather than an error, and D works as an exponent letter beside E:
// 15d-1 is 1.5, which rounds to 2.
TEST(IntegerFields, ReadAsTheRulesSay) {
  const IntegerCase cases[] = {
      {"three on a line", "255 128 0\r\n", {255, 128, 0}},
      {"one a line", "5\r\n", {5}},
      {"spread over lines", "1 2\r\n3\r\n  4  5\r\n", {1, 2, 3, 4, 5}},
      {"commas", "1,2,3", {1, 2, 3}},
      {"blanks around a comma", "1 , 2", {1, 2}},
      {"half up to even", "3.5", {4}},
      {"half down to even", "2.5", {2}},
      {"negative halves", "-2.5 -3.5", {-2, -4}},
      {"other halves", "0.5 1.5", {0, 2}},
      {"nearest", "2.4 2.6 -2.6", {2, 3, -3}},
      {"letters", "abc", {0}},
      {"sign alone", "- +", {0, 0}},
      {"double sign", "--5", {0}},
      {"plus sign", "+7", {7}},
      {"text after the number ignored", "12abc 7", {12, 7}},
      {"fraction without whole digits", ".6 .4", {1, 0}},
      {"point without fraction", "5.", {5}},
      {"exponent", "1e3 2.5E1 1D2 15d-1", {1000, 25, 100, 2}},
      {"exponent without digits", "1e 7E+", {1, 7}},
      {"tiny", "1.2e-3 1e-999", {0, 0}},
      // Beyond a double's range, decided by the value, not by the exponent's sign.
      {"tiny with many zeros", "." + std::string(324, '0') + "1", {0}},
      {"tiny with a positive exponent", "0." + std::string(400, '0') + "1e5", {0}},
      {"limits", "-32768 32767", {-32768, 32767}},
      {"just inside the limits", "32767.4 -32768.5", {32767, -32768}},
      {"empty field at a line end", "\r\n5", {0, 5}},
      {"empty field before a comma", ",5", {0, 5}},
      {"leading zeros", "0007", {7}},
      {"palette values", "252 4 3\r\n256 -1 0\r\n", {252, 4, 3, 256, -1, 0}},
      {"palette values with LF", "252 4 3\n256 -1 0\n", {252, 4, 3, 256, -1, 0}},
      {"LF ends a number", "12\n34", {12, 34}},
      {"empty field at an LF", "\n5", {0, 5}},
      {"LF CR is two line ends", "1\n\r2", {1, 0, 2}},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AllIntegerFields(c.bytes), c.numbers);
  }
}

// The range is checked on the rounded value: 32767.5 goes to the even 32768, one too many, and
// -32768.6 to -32769. The long fields must end as Overflow as well, not as a wrapped or clamped
// number, and a negative exponent alone must not make a field count as tiny.
TEST(IntegerFields, OutOfRangeIsOverflow) {
  for (const std::string& field :
       {std::string("32768"), std::string("-32769"), std::string("32767.5"),
        std::string("-32768.6"), std::string("1e5"), std::string("1e999"),
        std::string("99999999999999999999"),
        // Beyond a double's range although the exponent is negative.
        std::string(310, '1') + "e-1", "-" + std::string(400, '9') + ".5e-80",
        "0.00" + std::string(320, '7') + "e+400"}) {
    SCOPED_TRACE(field);
    TextCursor cursor{field};
    std::int16_t value = 0;
    EXPECT_EQ(ReadIntegerFieldAt(cursor, value), ReadStatus::Overflow);
  }
}

// One cursor serves both readers in turn, as in a file that mixes text and numbers. The number
// ends at the blank after 12; the text field then gives "34" without that blank and takes the line
// end, so the cursor finishes at 7, the size of the input.
TEST(IntegerFields, EndAtBlanksWhereTextFieldsGoOn) {
  const std::string bytes = "12 34\r\n";
  TextCursor cursor{bytes};
  std::int16_t number = 0;
  Text text;
  ASSERT_EQ(ReadIntegerFieldAt(cursor, number), ReadStatus::Ok);
  EXPECT_EQ(number, 12);
  ASSERT_EQ(ReadTextFieldAt(cursor, text), ReadStatus::Ok);
  EXPECT_EQ(text, "34");
  EXPECT_EQ(cursor.position, bytes.size());
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<Text> lines;
};

// A line keeps what a text field would strip or cut: blanks at both ends, commas and quotes. The
// line-end rules are shared: CR LF in that order counts once, so "\n\r\n" after "a" is an LF and
// then a CR LF, with an empty line between them.
TEST(Lines, ReadWholeUpToTheLineEnd) {
  const std::string image_row = "   " + std::string(89, '1');
  const LineCase cases[] = {
      {"92 characters with leading blanks",
       image_row + "\r\n" + image_row + "\r\n",
       {image_row, image_row}},
      {"commas, quotes and blanks kept",
       "a, \"b\" ,c  \r\nsecond\r\n",
       {"a, \"b\" ,c  ", "second"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"last line without line end", "one\r\nlast", {"one", "last"}},
      {"CR without LF", "x\ry\r\n", {"x", "y"}},
      {"LF alone ends the line", "a\nb\r\n", {"a", "b"}},
      {"LF CR is two line ends", "a\n\r\nb", {"a", "", "b"}},
      {"CR LF LF is two line ends", "a\r\n\nb", {"a", "", "b"}},
      {"92 characters with LF", image_row + "\n" + image_row + "\n", {image_row, image_row}},
      {"empty lines with LF", "\n\n", {"", ""}},
      {"every line end mixed", "a\r\nb\nc\rd\n", {"a", "b", "c", "d"}},
      {"blanks only", "  \r\n", {"  "}},
      {"nothing", "", {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AllLines(c.bytes), c.lines);
  }
}

// The same file written on Linux, with LF where DOS writes CR LF, reads
// field for field and line for line as the CR LF one.
TEST(LineEnds, AnLfFileReadsAsItsCrLfTwin) {
  // Each sample must hold more than three fields and more than three lines, as checked below, and
  // its numbers must stay within 16 bits, since AllIntegerFields fails on an overflow. Words such
  // as Kalle simply read as 0 there.
  const std::string crlf_files[] = {
      "\"\"\r\n\"Kalle\"\r\n\" G\x94ran \"\r\n\"\"\r\n\"Lisa\"\r\n3\r\n",
      "JASC-PAL\r\n0100\r\n16\r\n255 128 0\r\n4 3 2\r\n",
      "  1111 0 1\r\n\r\n1,1 \"1\"\r\nlast",
      "a, b ,c\r\n,\r\n 7 \r\n\r\n",
  };
  for (const std::string& crlf : crlf_files) {
    SCOPED_TRACE(crlf);
    std::string lf;
    for (std::size_t at = 0; at < crlf.size(); ++at) {
      // Drops a CR just where an LF follows; the LF itself is copied on the next turn, so
      // "16\r\n4" becomes "16\n4". At the last byte compare() looks at the one character left,
      // which can't match.
      if (crlf.compare(at, 2, "\r\n") != 0) lf += crlf[at];
    }
    // Holds as long as the samples have no CR standing alone; such a CR would stay in the twin.
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    const std::vector<Text> fields = AllTextFields(crlf);
    EXPECT_GT(fields.size(), 3u);
    EXPECT_EQ(AllTextFields(lf), fields);
    EXPECT_EQ(AllIntegerFields(lf), AllIntegerFields(crlf));
    const std::vector<Text> lines = AllLines(crlf);
    EXPECT_GT(lines.size(), 3u);
    EXPECT_EQ(AllLines(lf), lines);
  }
}

TEST(WrittenLines, HaveTheirExactBytes) {
  // Spelled in byte values so that the quotes (22) and the CR LF (0D 0A) are pinned independently
  // of the escapes used elsewhere. Text is always quoted, even when empty; numbers below are
  // written bare, with a sign just for negatives.
  EXPECT_EQ(TextLineBytes("Anna"), "\x22\x41\x6E\x6E\x61\x22\x0D\x0A"s);
  EXPECT_EQ(TextLineBytes(""), "\x22\x22\x0D\x0A"s);
  EXPECT_EQ(TextLineBytes(" G\x94ran "), "\" G\x94ran \"\r\n"s);
  const struct {
    std::int16_t value;
    std::string bytes;
  } numbers[] = {{5, "\x35\x0D\x0A"},  {2, "\x32\x0D\x0A"},    {0, "0\r\n"},    {-3, "-3\r\n"},
                 {32767, "32767\r\n"}, {-32768, "-32768\r\n"}, {120, "120\r\n"}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.value);
    EXPECT_EQ(IntegerLineBytes(n.value), n.bytes);
  }
}

TEST(WrittenLines, ReadBackAsWritten) {
  std::string every_byte_but_quote;
  for (int code = 0; code < 256; ++code) {
    // The quote is left out because it would end the field early when read back: "q"rest reads as
    // two fields. The other 255 codes, among them NUL, comma, CR and LF, must survive between the
    // quotes.
    if (code != '"') every_byte_but_quote += static_cast<char>(code);
  }
  for (const Text& text :
       {Text("Anna"), Text(""), Text("  lead and trail  "), Text("a,b"), every_byte_but_quote}) {
    SCOPED_TRACE(text);
    // The second line shows that the first was consumed exactly: a reader stopping too early or
    // too late would change "next" or add a field.
    const std::string bytes = TextLineBytes(text) + TextLineBytes("next");
    EXPECT_EQ(AllTextFields(bytes), (std::vector<Text>{text, "next"}));
  }
  for (const std::int16_t value : {0, 5, -1, 2, 32767, -32768}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(AllIntegerFields(IntegerLineBytes(value) + IntegerLineBytes(7)),
              (std::vector<int>{value, 7}));
  }
}

}  // namespace
}  // namespace ormen
