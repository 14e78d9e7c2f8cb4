/*
 * Finds the parts of the display's frame that differ from a stored copy of what was last shown.
 * Update either takes the whole frame through Remember or runs FindChangedRows, Bands and
 * RememberBoxes in that order. FindChangedRows fills rows_ and redrawn_ for this frame; Bands
 * turns the first into boxes and RememberBoxes uses the second to refresh colours_. The copy and
 * registers_ must keep their old values until the comparison is done.
 */
#include "platform/window/frame_diff.h"

#include <algorithm>
#include <cstring>

namespace ormen {

namespace {

bool Shares(const std::array<std::uint64_t, 4>& a, const std::array<std::uint64_t, 4>& b) {
  return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}

}  // namespace

FrameChanges ShownFrame::Update(Display& display) {
  FrameChanges changes;
  // After a change of size or mode the copy cannot be compared row by row, so everything is taken
  // anew.
  if (!valid_ || display.CurrentMode() != mode_ || display.Width() != width_ ||
      display.Height() != height_) {
    changes.whole = true;
    Remember(display);
    display.ForgetDrawn();
    return changes;
  }
  std::array<bool, 256> recoloured{};
  for (int i = 0; i < 256; ++i)
    recoloured[static_cast<std::size_t>(i)] = display.ReadColourRegister(i) != registers_[i];
  // This reads the display's drawn marks, so ForgetDrawn has to come after it.
  FindChangedRows(display, recoloured);
  display.ForgetDrawn();
  changes.boxes = Bands();
  RememberBoxes(display, changes.boxes);
  return changes;
}

void ShownFrame::FindChangedRows(const Display& display, const std::array<bool, 256>& recoloured) {
  const std::uint8_t* now = display.FrameBuffer().data();
  const std::uint8_t* shown = pixels_.data();
  const auto drawn = display.DrawnRows();
  // The same set as recoloured, in the form of colours_, so that a row is tested with four ANDs.
  // Index 130 is bit 2 of word 2.
  ColourSet changed_colours{};
  for (int i = 0; i < 256; ++i)
    if (recoloured[static_cast<std::size_t>(i)])
      changed_colours[i / 64] |= std::uint64_t{1} << (i % 64);
  // The empty span {width_, -1} gives way to any real column in the min and max below.
  rows_.assign(static_cast<std::size_t>(height_), RowSpan{width_, -1});
  redrawn_.assign(static_cast<std::size_t>(height_), false);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* a = now + static_cast<std::size_t>(y) * width_;
    const std::uint8_t* b = shown + static_cast<std::size_t>(y) * width_;
    RowSpan& span = rows_[static_cast<std::size_t>(y)];
    // What was drawn on and differs: nothing else can have a new index.
    const Display::DrawnSpan& mark = drawn[static_cast<std::size_t>(y)];
    // A mark with first > last skips the pixel comparison for its row.
    int first = mark.first;
    int last = mark.last;
    while (first <= last && a[first] == b[first]) ++first;
    // a[first] differs here, so the scan from the right stops there at the latest and needs no
    // bound.
    if (first <= last) {
      while (a[last] == b[last]) --last;
      span = {first, last};
      redrawn_[static_cast<std::size_t>(y)] = true;
    }
    // Every pixel of a changed colour, drawn on or not; only rows that show
    // such a colour (a pixel not drawn on shows what the copy holds).
    if (!Shares(colours_[static_cast<std::size_t>(y)], changed_colours)) continue;
    int left = 0;
    while (left < width_ && !recoloured[a[left]]) ++left;
    // The set describes the copy, and this frame may have drawn over the last pixel of that
    // colour, so the search can come up empty.
    if (left == width_) continue;
    int right = width_ - 1;
    while (!recoloured[a[right]]) --right;
    // Joins both causes of change: new pixels in 10..20 and recoloured ones in 5..12 give 5..20.
    span = {std::min(span.first, left), std::max(span.last, right)};
  }
}

std::vector<PixelRect> ShownFrame::Bands() const {
  // Runs of changed rows, with gaps of up to kBandGap rows bridged.
  struct Band {
    int top, bottom, left, right;
  };
  std::vector<Band> bands;
  for (int y = 0; y < height_; ++y) {
    const RowSpan& span = rows_[static_cast<std::size_t>(y)];
    if (span.first > span.last) continue;
    // After a changed row 10, row 26 still joins the band (26 - 10 = 16), while row 27 starts a
    // new one.
    if (!bands.empty() && y - bands.back().bottom <= kBandGap) {
      Band& band = bands.back();
      band.bottom = y;
      band.left = std::min(band.left, span.first);
      band.right = std::max(band.right, span.last);
    } else {
      bands.push_back({y, y, span.first, span.last});
    }
  }
  // Too many bands: merge the two neighbours with the smallest gap.
  while (bands.size() > static_cast<std::size_t>(kMaxBoxes)) {
    std::size_t best = 0;
    // Looks at neighbours i and i + 1; with equal gaps the upper pair wins. Each round removes one
    // band, and the bands stay ordered from top to bottom.
    for (std::size_t i = 1; i + 1 < bands.size(); ++i)
      if (bands[i + 1].top - bands[i].bottom < bands[best + 1].top - bands[best].bottom) best = i;
    Band& a = bands[best];
    const Band& b = bands[best + 1];
    a = {a.top, b.bottom, std::min(a.left, b.left), std::max(a.right, b.right)};
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  std::vector<PixelRect> boxes;
  boxes.reserve(bands.size());
  // Band edges are inclusive, hence the + 1: columns 5 to 20 make a width of 16.
  for (const Band& band : bands)
    boxes.push_back({band.left, band.top, band.right - band.left + 1, band.bottom - band.top + 1});
  return boxes;
}

// The registers too, also where no pixel shows them: an unused colour that
// changed is not looked for again in every frame after.
void ShownFrame::RememberBoxes(const Display& display, const std::vector<PixelRect>& boxes) {
  const std::uint8_t* now = display.FrameBuffer().data();
  for (const PixelRect& box : boxes) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + box.x;
      std::memcpy(pixels_.data() + at, now + at, static_cast<std::size_t>(box.width));
    }
  }
  // Comes after the copying, since TakeColours reads pixels_. A row that was only recoloured holds
  // the same indices and keeps its set.
  for (int y = 0; y < height_; ++y)
    if (redrawn_[static_cast<std::size_t>(y)]) TakeColours(y);
  for (int i = 0; i < 256; ++i)
    registers_[static_cast<std::size_t>(i)] = display.ReadColourRegister(i);
}

// Sets the sizes of pixels_ and colours_ that later partial updates index by width_ and height_,
// so all of them are replaced together.
void ShownFrame::Remember(const Display& display) {
  valid_ = true;
  mode_ = display.CurrentMode();
  width_ = display.Width();
  height_ = display.Height();
  const auto pixels = display.FrameBuffer();
  pixels_.assign(pixels.begin(), pixels.end());
  colours_.assign(static_cast<std::size_t>(height_), ColourSet{});
  for (int y = 0; y < height_; ++y) TakeColours(y);
  for (int i = 0; i < 256; ++i)
    registers_[static_cast<std::size_t>(i)] = display.ReadColourRegister(i);
}

void ShownFrame::TakeColours(int y) {
  ColourSet& set = colours_[static_cast<std::size_t>(y)];
  // Built from nothing, so a colour that has left the row leaves its set too.
  set = {};
  const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
  for (int x = 0; x < width_; ++x) set[row[x] / 64] |= std::uint64_t{1} << (row[x] % 64);
}

}  // namespace ormen
