// The text grid of the Display: cursor, glyphs, the text screen's lines for
// the terminal, and the number and field formatting of the prints.
#include <cstdlib>
#include <string>

#include "platform/machine/display.h"
#include "platform/machine/program_stop.h"

namespace ormen {
namespace {

// A whole number right-aligned in a field of `width`; a number too wide for
// the field is printed whole after a "%".
Text NumberField(std::int16_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// A text left-aligned in a field of `width`, cut or filled with blanks.
Text TextField(const Text& text, std::size_t width) {
  Text field = text;
  field.resize(width, ' ');
  return field;
}

// The length of the text field that starts with the backslash at `start`
// (both backslashes and the blanks between them), or 0 when there is none.
std::size_t TextFieldLength(const Text& format, std::size_t start) {
  std::size_t end = start + 1;
  while (end < format.size() && format[end] == ' ') ++end;
  if (end < format.size() && format[end] == '\\') return end - start + 1;
  return 0;
}

}  // namespace

int Display::TextRows() const {
  switch (mode_) {
    case VideoMode::Mode640x480x16:
      return 30;
    case VideoMode::Mode320x200x256:
      return 25;
    case VideoMode::TextScreen:
      break;
  }
  return kTextScreenRows;
}

int Display::TextColumns() const {
  return mode_ == VideoMode::Mode320x200x256 ? 40 : kTextScreenColumns;
}

void Display::SetTextCursor(std::int16_t row, std::int16_t column) {
  if (row < 1 || row > TextRows() || column < 1 || column > TextColumns())
    FatalStop(kIllegalFunctionCall);
  cursor_row_ = row;
  cursor_column_ = column;
}

void Display::PutGlyph(std::uint8_t code) {
  if (mode_ == VideoMode::TextScreen) {
    const int cell = (cursor_row_ - 1) * kTextScreenColumns + (cursor_column_ - 1);
    text_screen_[static_cast<std::size_t>(cell)] = code;
    return;
  }
  const int height = GlyphHeight(mode_);
  const std::span<const std::uint8_t> rows = GlyphRows(mode_, code);
  const auto colour = static_cast<std::uint8_t>(current_colour_ & 0xFF);
  const int left = kGlyphWidth * (cursor_column_ - 1);
  const int top = height * (cursor_row_ - 1);
  for (int r = 0; r < height; ++r) {
    const std::uint8_t bits = static_cast<std::size_t>(r) < rows.size() ? rows[r] : 0;
    for (int c = 0; c < kGlyphWidth; ++c) {
      WriteFramePixel(left + c, top + r, (bits & (0x80 >> c)) != 0 ? colour : 0);
    }
  }
}

void Display::PrintText(const Text& text, bool line_end) {
  const int columns = TextColumns();
  for (char c : text) {
    if (mode_ == VideoMode::TextScreen) terminal_line_ += c;
    // What runs past the last column is cut off at the screen's edge.
    if (cursor_column_ > columns) continue;
    PutGlyph(static_cast<std::uint8_t>(c));
    ++cursor_column_;
  }
  if (line_end) LineEnd();
}

void Display::LineEnd() {
  if (mode_ == VideoMode::TextScreen) FlushTerminalLine();
  cursor_column_ = 1;
  // The last row stays the last row: the screen does not scroll.
  if (cursor_row_ < TextRows()) ++cursor_row_;
}

void Display::FlushTerminalLine() {
  backend_.TerminalLine(ToUtf8(terminal_line_));
  terminal_line_.clear();
}

void Display::PrintInteger(std::int16_t value, bool line_end) {
  const int magnitude = std::abs(static_cast<int>(value));
  Text text(1, value < 0 ? '-' : ' ');
  text += std::to_string(magnitude);
  text += ' ';
  PrintText(text, line_end);
}

void Display::PrintUsing(const Text& format, std::initializer_list<UsingItem> items,
                         bool line_end) {
  // Runs of "#" are number fields and "\  \" text fields; every other
  // character is copied. The format starts again while items are left, and
  // the output ends at the first field that has no item.
  Text out;
  const UsingItem* item = items.begin();
  bool has_field = false;
  std::size_t i = 0;
  while (true) {
    if (i == format.size()) {
      if (item == items.end()) break;
      if (!has_field) FatalStop(kIllegalFunctionCall);
      i = 0;
    }
    std::size_t width = 0;
    if (format[i] == '#') {
      while (i + width < format.size() && format[i + width] == '#') ++width;
    } else if (format[i] == '\\') {
      width = TextFieldLength(format, i);
    }
    if (width == 0) {
      out += format[i++];
      continue;
    }
    has_field = true;
    if (item == items.end()) break;
    const bool number_field = format[i] == '#';
    if (number_field != std::holds_alternative<std::int16_t>(*item)) FatalStop("Type mismatch");
    out += number_field ? NumberField(std::get<std::int16_t>(*item), width)
                        : TextField(std::get<Text>(*item), width);
    ++item;
    i += width;
  }
  PrintText(out, line_end);
}

}  // namespace ormen
