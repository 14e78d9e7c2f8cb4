// Build tool: turns two PC screen fonts (PSF1 or PSF2, 8 pixels wide, 16 and
// 8 pixels high) into the game's glyph tables in code page 437 order.
//
//   ormen_fontgen <8x16 font.psf> <8x8 font.psf> <output.cpp>
//
// Each code is looked up through the font's Unicode table; a font without
// one is taken to be in code page 437 order already. A code one font lacks is
// taken from the other, rescaled; a code neither can show becomes a filled
// box. Codes 0, 32 and 255 are blank cells.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/text.h"

namespace ormen {
namespace {

struct Font {
  int height = 0;
  int bytes_per_row = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // rows of each glyph
  std::map<char32_t, std::size_t> glyph_of;       // from the Unicode table
  bool has_table = false;
};

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open font file " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
         (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

void ReadGlyphs(Font& font, const std::vector<std::uint8_t>& data, std::size_t at,
                std::size_t count, std::size_t glyph_bytes, const std::string& path) {
  if (at + count * glyph_bytes > data.size()) throw std::runtime_error(path + ": glyphs cut short");
  for (std::size_t g = 0; g < count; ++g) {
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at + g * glyph_bytes);
    font.glyphs.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(glyph_bytes));
  }
}

// PSF1: 4-byte header, 256 or 512 glyphs of one byte per row, then a table of
// 16-bit code points per glyph ended by FFFFh; FFFEh starts the sequences of
// combining characters, which a single cell cannot use.
Font ReadPsf1(const std::vector<std::uint8_t>& data, const std::string& path) {
  Font font;
  const std::uint8_t mode = data[2];
  font.height = data[3];
  font.bytes_per_row = 1;
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  ReadGlyphs(font, data, 4, count, font.height, path);
  font.has_table = (mode & 0x06) != 0;
  if (!font.has_table) return font;
  std::size_t at = 4 + count * font.height;
  for (std::size_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    while (true) {
      if (at + 1 >= data.size()) throw std::runtime_error(path + ": Unicode table cut short");
      const char32_t value = data[at] | (data[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE)
        in_sequence = true;
      else if (!in_sequence)
        font.glyph_of.emplace(value, g);
    }
  }
  return font;
}

// PSF2: 32-byte header, then the glyphs, then per glyph UTF-8 code points
// ended by FFh, FEh starting the sequences.
Font ReadPsf2(const std::vector<std::uint8_t>& data, const std::string& path) {
  if (data.size() < 32) throw std::runtime_error(path + ": header cut short");
  Font font;
  const std::uint32_t header_size = Le32(data, 8);
  const std::uint32_t flags = Le32(data, 12);
  const std::uint32_t count = Le32(data, 16);
  const std::uint32_t glyph_bytes = Le32(data, 20);
  font.height = static_cast<int>(Le32(data, 24));
  const std::uint32_t width = Le32(data, 28);
  font.bytes_per_row = static_cast<int>((width + 7) / 8);
  if (glyph_bytes != static_cast<std::uint32_t>(font.height * font.bytes_per_row))
    throw std::runtime_error(path + ": glyph size does not match width and height");
  if (width != 8) throw std::runtime_error(path + ": glyphs are not 8 pixels wide");
  ReadGlyphs(font, data, header_size, count, glyph_bytes, path);
  font.has_table = (flags & 0x01) != 0;
  if (!font.has_table) return font;
  std::size_t at = header_size + static_cast<std::size_t>(count) * glyph_bytes;
  for (std::size_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    std::string entry;
    while (true) {
      if (at >= data.size()) throw std::runtime_error(path + ": Unicode table cut short");
      const std::uint8_t byte = data[at++];
      if (byte == 0xFF || byte == 0xFE) {
        if (!in_sequence && !entry.empty()) {
          // The bytes since the last end are whole UTF-8 characters.
          std::size_t pos = 0;
          while (pos < entry.size()) {
            const auto lead = static_cast<std::uint8_t>(entry[pos]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t value = length == 1 ? lead : lead & (0x7F >> length);
            for (int i = 1; i < length && pos + i < entry.size(); ++i)
              value = (value << 6) | (static_cast<std::uint8_t>(entry[pos + i]) & 0x3F);
            font.glyph_of.emplace(value, g);
            pos += length;
          }
        }
        entry.clear();
        if (byte == 0xFF) break;
        in_sequence = true;
      } else {
        entry += static_cast<char>(byte);
      }
    }
  }
  return font;
}

Font ReadFont(const std::string& path, int expected_height) {
  const std::vector<std::uint8_t> data = ReadWholeFile(path);
  Font font;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    font = ReadPsf1(data, path);
  } else if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
             data[3] == 0x86) {
    font = ReadPsf2(data, path);
  } else {
    throw std::runtime_error(path + ": not a PSF font");
  }
  if (font.height != expected_height)
    throw std::runtime_error(path + ": glyphs are " + std::to_string(font.height) +
                             " pixels high, not " + std::to_string(expected_height));
  return font;
}

// Code points some fonts lack, and the look-alike they may hold instead.
constexpr std::pair<char32_t, char32_t> kLookAlikes[] = {
    {0x25BA, 0x25B6},  // black right-pointing pointer: triangle
    {0x25C4, 0x25C0},  // black left-pointing pointer: triangle
};

// The glyph a font has for a code point or its look-alike, one byte per row
// (the leftmost 8 pixels); empty when it has none.
std::vector<std::uint8_t> FindGlyph(const Font& font, std::uint8_t code) {
  const std::vector<std::uint8_t>* glyph = nullptr;
  if (!font.has_table) {
    // No table: the font is in code page 437 order.
    if (code < font.glyphs.size()) glyph = &font.glyphs[code];
  } else {
    const char32_t wanted = Cp437ToUnicode(code);
    auto it = font.glyph_of.find(wanted);
    for (const auto& [lacking, alike] : kLookAlikes)
      if (it == font.glyph_of.end() && lacking == wanted) it = font.glyph_of.find(alike);
    if (it != font.glyph_of.end()) glyph = &font.glyphs[it->second];
  }
  if (glyph == nullptr) return {};
  std::vector<std::uint8_t> rows;
  for (int row = 0; row < font.height; ++row)
    rows.push_back((*glyph)[static_cast<std::size_t>(row * font.bytes_per_row)]);
  return rows;
}

// A glyph of one height redrawn at another: rows doubled from 8 to 16, row
// pairs merged from 16 to 8.
std::vector<std::uint8_t> Rescaled(const std::vector<std::uint8_t>& rows, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(height), 0);
  const std::size_t from = rows.size();
  for (std::size_t row = 0; row < from; ++row) {
    if (from < out.size()) {
      for (std::size_t k = row * out.size() / from; k < (row + 1) * out.size() / from; ++k)
        out[k] = rows[row];
    } else {
      out[row * out.size() / from] |= rows[row];
    }
  }
  return out;
}

// The rows of each code page 437 code, 256 x font.height bytes. A code the
// font lacks is taken from the other font, rescaled, and becomes a filled
// box when neither has it.
std::vector<std::uint8_t> GlyphTable(const Font& font, const Font& other, const std::string& path) {
  std::vector<std::uint8_t> table;
  std::string missing;
  for (int value = 0; value < 256; ++value) {
    const auto code = static_cast<std::uint8_t>(value);
    std::vector<std::uint8_t> rows;
    if (code == 0 || code == 32 || code == 255) {
      rows.assign(static_cast<std::size_t>(font.height), 0x00);
    } else if (rows = FindGlyph(font, code); rows.empty()) {
      if (const auto alike = FindGlyph(other, code); !alike.empty()) {
        // By design (each of Debian's fonts lacks a few codes): said to nobody.
        rows = Rescaled(alike, font.height);
      } else {
        rows.assign(static_cast<std::size_t>(font.height), 0xFF);
        missing += ' ';
        missing += std::to_string(value);
      }
    }
    table.insert(table.end(), rows.begin(), rows.end());
  }
  if (!missing.empty())
    std::fprintf(stderr, "ormen_fontgen: no glyph for codes%s in %s; they become boxes\n",
                 missing.c_str(), path.c_str());
  return table;
}

std::string ArrayText(const std::string& name, const std::vector<std::uint8_t>& table, int height) {
  std::ostringstream out;
  out << "constexpr std::array<std::uint8_t, " << table.size() << "> " << name << " = {\n";
  char hex[8];
  for (int code = 0; code < 256; ++code) {
    out << "   ";
    for (int row = 0; row < height; ++row) {
      std::snprintf(hex, sizeof hex, " 0x%02X,",
                    table[static_cast<std::size_t>(code * height + row)]);
      out << hex;
    }
    out << "  // " << code << "\n";
  }
  out << "};\n";
  return out.str();
}

std::string GlyphSource(const std::vector<std::uint8_t>& table16,
                        const std::vector<std::uint8_t>& table8) {
  std::ostringstream out;
  out << "// Made by ormen_fontgen from the console fonts at build time; not to be edited.\n"
         "#include <array>\n"
         "#include <cstddef>\n"
         "#include <cstdint>\n"
         "#include <span>\n\n"
         "#include \"platform/machine/display.h\"\n\n"
         "namespace ormen {\n"
         "namespace {\n\n"
      << ArrayText("kGlyphs16", table16, 16) << "\n"
      << ArrayText("kGlyphs8", table8, 8)
      << "\n}  // namespace\n\n"
         "int GlyphHeight(VideoMode mode) {\n"
         "  return mode == VideoMode::Mode320x200x256 ? 8 : 16;\n"
         "}\n\n"
         "std::span<const std::uint8_t> GlyphRows(VideoMode mode, std::uint8_t code) {\n"
         "  const std::size_t height = static_cast<std::size_t>(GlyphHeight(mode));\n"
         "  const std::uint8_t* table = height == 8 ? kGlyphs8.data() : kGlyphs16.data();\n"
         "  return {table + code * height, height};\n"
         "}\n\n"
         "}  // namespace ormen\n";
  return out.str();
}

}  // namespace
}  // namespace ormen

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <8x16 font.psf> <8x8 font.psf> <output.cpp>\n", argv[0]);
    return 2;
  }
  try {
    const std::string path16 = argv[1];
    const std::string path8 = argv[2];
    const ormen::Font font16 = ormen::ReadFont(path16, 16);
    const ormen::Font font8 = ormen::ReadFont(path8, 8);
    const auto table16 = ormen::GlyphTable(font16, font8, path16);
    const auto table8 = ormen::GlyphTable(font8, font16, path8);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << ormen::GlyphSource(table16, table8);
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ormen_fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
