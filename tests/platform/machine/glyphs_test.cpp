// The glyph tables made from the console fonts at build time, and the font
// converter itself, run on small made-up fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/display.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;

// Pairs a mode with the glyph height expected of it. The height also labels failures, so the two
// 16-row modes share a label.
struct ModeCase {
  VideoMode mode;
  int height;
};
constexpr ModeCase kModes[] = {
    {VideoMode::Mode640x480x16, 16},
    {VideoMode::TextScreen, 16},
    {VideoMode::Mode320x200x256, 8},
};

// Copies the rows into a vector, so that glyphs can be compared with == and used as map keys. The
// code is an int so that callers can loop past 255 without wrapping.
std::vector<std::uint8_t> Rows(VideoMode mode, int code) {
  const auto rows = GlyphRows(mode, static_cast<std::uint8_t>(code));
  return {rows.begin(), rows.end()};
}

bool AnyPixel(const std::vector<std::uint8_t>& rows) {
  for (const std::uint8_t row : rows)
    if (row != 0) return true;
  return false;
}

// True for an empty list as well, so this relies on HeightFollowsTheMode to prove that the rows
// are there at all.
bool FilledBox(const std::vector<std::uint8_t>& rows) {
  for (const std::uint8_t row : rows)
    if (row != 0xFF) return false;
  return true;
}

// The codes the game's texts and names are made of, apart from the blank.
std::vector<int> PrintedCodes() {
  // 94 ASCII codes and 38 codes of the upper half, 132 in all. Code 127 is left out, and so is the
  // full block DBh, which would rightly look like a missing glyph.
  std::vector<int> codes;
  for (int code = 33; code <= 126; ++code) codes.push_back(code);
  for (int code = 128; code <= 165; ++code) codes.push_back(code);
  return codes;
}

TEST(Glyphs, HeightFollowsTheMode) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.height);
    EXPECT_EQ(GlyphHeight(m.mode), m.height);
    for (const int code : {0, 65, 255})
      EXPECT_EQ(GlyphRows(m.mode, static_cast<std::uint8_t>(code)).size(),
                static_cast<std::size_t>(m.height));
  }
}

TEST(Glyphs, PrintedCodesHaveDistinctGlyphsThatAreNotBoxes) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.height);
    // Made anew for each mode, so only glyphs of the same table are compared. On a duplicate,
    // emplace keeps the first entry, and it->second names the earlier code.
    std::map<std::vector<std::uint8_t>, int> code_of_shape;
    for (const int code : PrintedCodes()) {
      SCOPED_TRACE(code);
      const auto rows = Rows(m.mode, code);
      EXPECT_TRUE(AnyPixel(rows));
      // The converter writes a box of FFh rows for a code that neither font has, so a full box
      // here means that the build's fonts lack a character.
      EXPECT_FALSE(FilledBox(rows)) << "the font has no glyph for this code";
      const auto [it, fresh] = code_of_shape.emplace(rows, code);
      EXPECT_TRUE(fresh) << "same glyph as code " << it->second;
    }
    EXPECT_NE(Rows(m.mode, 'A'), Rows(m.mode, 'B'));
  }
}

TEST(Glyphs, BlankCodesAreEmptyAndAllOthersDrawSomething) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.height);
    // The counter must be wider than a byte: a uint8_t would wrap from 255 to 0 and the loop would
    // not end.
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(code);
      const bool blank = code == 0 || code == 32 || code == 255;
      EXPECT_EQ(AnyPixel(Rows(m.mode, code)), !blank);
    }
  }
}

TEST(Glyphs, SolidBlockIsFullAndUpperHalfBlockIsHalf) {
  // Code DBh is the full block and DFh the upper half block: their rows tell
  // whether the bit order and row order of the tables are right.
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.height);
    EXPECT_TRUE(FilledBox(Rows(m.mode, 0xDB)));
    const auto upper = Rows(m.mode, 0xDF);
    // The full block looks the same in any order, so the half blocks do the real work: rows stored
    // bottom first would give 00h here and FFh at the back.
    EXPECT_EQ(upper.front(), 0xFF);
    EXPECT_EQ(upper.back(), 0x00);
    const auto left = Rows(m.mode, 0xDD);  // left half block
    // The leftmost pixel is the highest bit, so four set pixels on the left make F0h; reversed
    // bits would give 0Fh. The row read is 8 of 16 or 4 of 8.
    EXPECT_EQ(left[static_cast<std::size_t>(m.height / 2)], 0xF0);
  }
}

// --- The converter on made-up fonts

fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }
// The data directory lies directly under the source root, which RunScript needs to find
// tools/fontgen.cmake.
fs::path SourceDir() { return ormen::testing::DataDir().parent_path(); }

// Runs a shell command; its exit status, with its error output in `errors`.
int RunCommand(const std::string& command, std::string* errors = nullptr) {
  // One file in the current directory, overwritten by each command, so the text must be fetched
  // before the next run. The single quotes keep a path with spaces in one piece.
  const fs::path error_file = fs::current_path() / "errors.txt";
  // std::system gives a wait status, where an exit code of 1 arrives as 256 on Linux. Callers
  // should only compare the result with 0.
  const int status = std::system((command + " 2>'" + error_file.string() + "'").c_str());
  if (errors != nullptr) {
    std::ifstream in(error_file);
    errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return status;
}

using GlyphTable = std::vector<std::vector<std::uint8_t>>;  // 256 glyphs of rows

// Reads one of the tables of a generated glyph source back: one line per
// code, its row bytes in hexadecimal, then "// code".
GlyphTable ParseTable(const std::string& source, const std::string& name, int height) {
  // The name must be followed directly by the opening brace, so a mere mention of the table
  // elsewhere does not match. If it is not found, the second search starts at npos and fails too,
  // and the result is an empty table.
  const auto start = source.find(name + " = {\n");
  const auto end = source.find("};", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::istringstream body(source.substr(start, end - start));
  std::string line;
  std::getline(body, line);  // the declaration
  GlyphTable table(256);
  while (std::getline(body, line)) {
    const auto comment = line.find("// ");
    if (comment == std::string::npos) return {};
    // std::stoi stops at the first character that is not a digit, so the comment may go on after
    // the code. A code above 255 makes table.at throw, which fails the test.
    const auto code = static_cast<std::size_t>(std::stoi(line.substr(comment + 3)));
    // The search stops at the comment, so a "0x" written there is not taken for a row. When no
    // more bytes follow, find gives npos, which is not below the comment's place, and the loop
    // ends.
    for (auto at = line.find("0x"); at < comment; at = line.find("0x", at + 2))
      table.at(code).push_back(
          static_cast<std::uint8_t>(std::stoi(line.substr(at + 2, 2), nullptr, 16)));
  }
  // Also catches codes that are absent or listed twice: they hold no rows or twice the height. The
  // whole table is then refused, so callers must check for 256 glyphs before indexing.
  for (const auto& rows : table)
    if (rows.size() != static_cast<std::size_t>(height)) return {};
  return table;
}

// Lowest byte first, as the PSF2 header wants it: 32 becomes 20 00 00 00.
void Put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Handles one and two byte forms only, so code points must stay below U+0800. For å, U+00E5, the
// top bits give C3h and the low six give A5h.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// One glyph for either font format. With both lists empty it has a bitmap but no character, as in
// a font without a table.
struct MadeGlyph {
  std::vector<std::uint8_t> rows;
  std::vector<char32_t> code_points;
  std::vector<char32_t> sequence;  // a combining sequence only, after the marker
};

// A PSF2 font, 8 pixels wide, with a Unicode table.
std::string Psf2(int height, const std::vector<MadeGlyph>& glyphs) {
  // The signature and the seven numbers after it take 4 + 7 * 4 = 32 bytes, which is the header
  // size written below. A field added here must change that number.
  std::string out = "\x72\xB5\x4A\x86";
  Put32(out, 0);   // version
  Put32(out, 32);  // header size
  Put32(out, 1);   // has a Unicode table
  Put32(out, static_cast<std::uint32_t>(glyphs.size()));
  // At 8 pixels wide a row is one byte, so the glyph's size in bytes equals its height.
  Put32(out, static_cast<std::uint32_t>(height));  // bytes per glyph
  Put32(out, static_cast<std::uint32_t>(height));
  Put32(out, 8);
  // All bitmaps come before the table, and both follow the order of `glyphs`, which is what ties
  // an entry to its bitmap. A glyph with other than `height` rows would shift everything after it.
  for (const MadeGlyph& g : glyphs) out.append(g.rows.begin(), g.rows.end());
  for (const MadeGlyph& g : glyphs) {
    for (const char32_t cp : g.code_points) out += Utf8(cp);
    if (!g.sequence.empty()) {
      // FEh opens a sequence and FFh closes the glyph's entry. Neither byte occurs in UTF-8, so
      // they cannot be mistaken for part of a character.
      out += '\xFE';
      for (const char32_t cp : g.sequence) out += Utf8(cp);
    }
    // Written even for a glyph without characters, since the entries are matched to glyphs by
    // counting these.
    out += '\xFF';
  }
  return out;
}

void Put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// A PSF1 font of 256 glyphs, with a Unicode table when `with_table`.
std::string Psf1(int height, const std::vector<MadeGlyph>& glyphs, bool with_table) {
  std::string out = "\x36\x04";
  // The second bit tells that a table follows. The bit for 512 glyphs stays clear, so readers
  // expect exactly 256 bitmaps and the list is padded with blank ones.
  out += static_cast<char>(with_table ? 0x02 : 0x00);
  out += static_cast<char>(height);
  for (int g = 0; g < 256; ++g) {
    if (static_cast<std::size_t>(g) < glyphs.size())
      out.append(glyphs[static_cast<std::size_t>(g)].rows.begin(),
                 glyphs[static_cast<std::size_t>(g)].rows.end());
    else
      out.append(static_cast<std::size_t>(height), '\0');
  }
  if (with_table) {
    // Padding glyphs get an entry too, holding just the end mark FFFFh. Here the marks and
    // characters are 16-bit units, not UTF-8, so a code point must fit in 16 bits.
    for (int g = 0; g < 256; ++g) {
      if (static_cast<std::size_t>(g) < glyphs.size()) {
        const MadeGlyph& glyph = glyphs[static_cast<std::size_t>(g)];
        for (const char32_t cp : glyph.code_points) Put16(out, static_cast<std::uint16_t>(cp));
        if (!glyph.sequence.empty()) {
          Put16(out, 0xFFFE);
          for (const char32_t cp : glyph.sequence) Put16(out, static_cast<std::uint16_t>(cp));
        }
      }
      Put16(out, 0xFFFF);
    }
  }
  return out;
}

// The odd first row shows whether rows were kept in order, and different values tell glyphs apart:
// Pattern(8, 0x44, 0x04) is 44h and then seven times 04h. The height must be at least 1.
std::vector<std::uint8_t> Pattern(int height, std::uint8_t first, std::uint8_t rest) {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(height), rest);
  rows[0] = first;
  return rows;
}

class FontConverter : public ::testing::Test {
 protected:
  // Runs the converter; the generated source, or "" when it failed.
  std::string Convert(const std::string& font16, const std::string& font8,
                      std::string* errors = nullptr) {
    dir_.Write("f16.psf", font16);
    dir_.Write("f8.psf", font8);
    const fs::path d = dir_.path();
    const int status = RunCommand("'" + (BuildDir() / "ormen_fontgen").string() + "' '" +
                                      (d / "f16.psf").string() + "' '" + (d / "f8.psf").string() +
                                      "' '" + (d / "out.cpp").string() + "'",
                                  errors);
    // The output is read only after success, so a file left by an earlier call in the same test
    // cannot pass for this one's result.
    return status == 0 ? dir_.Read("out.cpp") : "";
  }

  // A new fixture is made for each test, so fonts and output are not shared between tests.
  // FontScript works in this directory too.
  ormen::testing::PlayDir dir_{false};
};

TEST_F(FontConverter, MapsCodesThroughTheUnicodeTableAndBorrowsOrBoxesTheRest) {
  // 8x16: "A"; "a" and "å" sharing a glyph; "B" only as part of a sequence;
  // "C" with a top row of two pixels at the outer edges.
  const std::string font16 =
      Psf2(16, {{Pattern(16, 0x11, 0x01), {U'A'}, {}},
                {Pattern(16, 0x22, 0x02), {U'a', U'å'}, {}},
                {Pattern(16, 0x33, 0x03), {}, {U'B', 0x0301}},
                {std::vector<std::uint8_t>{0x80, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                 {U'C'},
                 {}}});
  // 8x8: "A" and "D" only.
  const std::string font8 =
      Psf1(8, {{Pattern(8, 0x44, 0x04), {U'A'}, {}}, {Pattern(8, 0x55, 0x05), {U'D'}, {}}}, true);
  std::string errors;
  const std::string source = Convert(font16, font8, &errors);
  ASSERT_FALSE(source.empty()) << errors;
  const GlyphTable t16 = ParseTable(source, "kGlyphs16", 16);
  const GlyphTable t8 = ParseTable(source, "kGlyphs8", 8);
  // ParseTable gives an empty table for source it cannot read, and the indexing below would then
  // run out of bounds, so these checks must stop the test.
  ASSERT_EQ(t16.size(), 256u);
  ASSERT_EQ(t8.size(), 256u);

  EXPECT_EQ(t16['A'], Pattern(16, 0x11, 0x01));
  EXPECT_EQ(t16['a'], Pattern(16, 0x22, 0x02));
  EXPECT_EQ(t16[0x86], Pattern(16, 0x22, 0x02));  // å
  EXPECT_EQ(t8['A'], Pattern(8, 0x44, 0x04));
  // Missing at one height: taken from the other, rows doubled or pairs merged.
  std::vector<std::uint8_t> doubled_d(16, 0x05);
  // Row 0 of the 8-row "D", 55h, fills rows 0 and 1; its seven rows of 05h fill rows 2 to 15.
  doubled_d[0] = doubled_d[1] = 0x55;
  EXPECT_EQ(t16['D'], doubled_d);
  // A merged row is the OR of its pair: 80h and 01h give 81h. Keeping only one row of each pair
  // would lose an edge pixel, which is why the glyph has one in each.
  EXPECT_EQ(t8['C'], (std::vector<std::uint8_t>{0x81, 0, 0, 0, 0, 0, 0, 0}));
  // In neither font (a sequence does not count): a filled box.
  EXPECT_EQ(t16['B'], std::vector<std::uint8_t>(16, 0xFF));
  EXPECT_EQ(t8['B'], std::vector<std::uint8_t>(8, 0xFF));
  EXPECT_EQ(t8[0x86], Pattern(8, 0x22, 0x02)) << "å borrowed, 16 rows merged to 8";
  // Blank cells stay blank whatever the font holds.
  for (const int code : {0, 32, 255}) {
    // Neither font maps a space, so without a rule of their own these codes would come out as
    // boxes like "B".
    SCOPED_TRACE(code);
    EXPECT_EQ(t16[static_cast<std::size_t>(code)], std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(t8[static_cast<std::size_t>(code)], std::vector<std::uint8_t>(8, 0));
  }
  // Missing characters are no failure: the run succeeded, and the report comes on the error output
  // beside a complete table.
  EXPECT_NE(errors.find("boxes"), std::string::npos) << "the missing codes are reported";
}

TEST_F(FontConverter, FontWithoutTableIsTakenInCodeOrder) {
  std::vector<MadeGlyph> glyphs;
  // The first row holds the glyph's own number, so a table shifted by even one place shows up
  // below.
  for (int g = 0; g < 256; ++g)
    glyphs.push_back({Pattern(8, static_cast<std::uint8_t>(g), 0x3C), {}, {}});
  const std::string font8 = Psf1(8, glyphs, false);
  const std::string source = Convert(Psf2(16, {{Pattern(16, 1, 1), {U'A'}, {}}}), font8);
  const GlyphTable t8 = ParseTable(source, "kGlyphs8", 8);
  ASSERT_EQ(t8.size(), 256u);
  for (const int code : {1, 65, 0x86, 0xDB, 254}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(t8[static_cast<std::size_t>(code)],
              Pattern(8, static_cast<std::uint8_t>(code), 0x3C));
  }
  // Glyph 32 of this font has pixels, 20h and then 3Ch, so this shows that the blank rule wins
  // over the font.
  EXPECT_EQ(t8[32], std::vector<std::uint8_t>(8, 0));
}

TEST_F(FontConverter, RejectsFontsItCannotUse) {
  const std::string good16 = Psf2(16, {{Pattern(16, 1, 1), {U'A'}, {}}});
  const std::string good8 = Psf1(8, {{Pattern(8, 1, 1), {U'A'}, {}}}, true);
  struct BadCase {
    const char* what;
    std::string font16;
    std::string font8;
  };
  // The two good fonts are used so that each case has one thing wrong. good16 is 32 bytes of
  // header, 16 of rows and 2 of table; cut at 40 bytes, it ends halfway through the only glyph.
  const BadCase cases[] = {
      {"not a font", "hello, world", good8},
      {"heights swapped", good8, good16},
      {"cut short", good16.substr(0, 40), good8},
      {"empty", good16, ""},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string errors;
    EXPECT_EQ(Convert(c.font16, c.font8, &errors), "");
    // A failing status is not enough: the error output must carry the converter's name, so that a
    // build log shows which tool stopped.
    EXPECT_NE(errors.find("ormen_fontgen:"), std::string::npos) << errors;
  }
}

// The build step: unpacks gzipped fonts and stops clearly on a missing one.
class FontScript : public FontConverter {
 protected:
  int RunScript(const std::string& font16, const std::string& font8, std::string* errors) {
    const fs::path d = dir_.path();
    // The -D settings must stand before -P, or cmake does not hand them to the script.
    return RunCommand("cmake -DFONTGEN='" + (BuildDir() / "ormen_fontgen").string() +
                          "' -DFONT16='" + font16 + "' -DFONT8='" + font8 + "' -DWORK='" +
                          (d / "work").string() + "' -DOUTPUT='" + (d / "glyphs.cpp").string() +
                          "' -P '" + (SourceDir() / "tools" / "fontgen.cmake").string() + "'",
                      errors);
  }
};

TEST_F(FontScript, UnpacksGzippedFonts) {
  dir_.Write("a16.psf", Psf2(16, {{Pattern(16, 0x7E, 0x42), {U'A'}, {}}}));
  dir_.Write("a8.psf", Psf1(8, {{Pattern(8, 0x18, 0x24), {U'A'}, {}}}, true));
  // gzip replaces a16.psf with a16.psf.gz, so the script has only the packed form to work from.
  // The other font stays plain, which tests both kinds in one run.
  ASSERT_EQ(RunCommand("gzip '" + (dir_.path() / "a16.psf").string() + "'"), 0);
  const fs::path d = dir_.path();
  std::string errors;
  ASSERT_EQ(RunScript((d / "a16.psf.gz").string(), (d / "a8.psf").string(), &errors), 0) << errors;
  const std::string source = dir_.Read("glyphs.cpp");
  // at() throws on the empty table of a failed parse, so a bad source fails the test instead of
  // being read out of bounds.
  EXPECT_EQ(ParseTable(source, "kGlyphs16", 16).at('A'), Pattern(16, 0x7E, 0x42));
  EXPECT_EQ(ParseTable(source, "kGlyphs8", 8).at('A'), Pattern(8, 0x18, 0x24));
}

TEST_F(FontScript, MissingFontStopsWithItsName) {
  dir_.Write("a8.psf", Psf1(8, {{Pattern(8, 0x18, 0x24), {U'A'}, {}}}, true));
  const fs::path d = dir_.path();
  const std::string missing = (d / "no-such-font.psf.gz").string();
  std::string errors;
  EXPECT_NE(RunScript(missing, (d / "a8.psf").string(), &errors), 0);
  EXPECT_NE(errors.find("no-such-font.psf.gz"), std::string::npos) << errors;
  EXPECT_NE(errors.find("missing"), std::string::npos) << errors;
  // A failed step must leave no output behind, or a later build could take it as up to date.
  EXPECT_FALSE(dir_.Exists("glyphs.cpp"));
}

}  // namespace
}  // namespace ormen
