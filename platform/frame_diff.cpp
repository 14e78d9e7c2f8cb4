/*
 * Finds the rectangles where the display's frame differs from a kept copy of the frame last
 * handled. Update copies everything and reports the whole frame when the copy is missing or of
 * another mode or size. Otherwise FindChangedRows narrows each row to one span, Bands joins the
 * spans into boxes, and RememberBoxes refreshes the copy from those boxes alone. The display's
 * drawn marks are cleared on each Update, so they cover what was drawn since the copy was last in
 * step.
 */
#include "platform/frame_diff.h"

#include <algorithm>
#include <cstring>

namespace ormen {

namespace {

bool AnyOf(const std::array<bool, 256>& flags) {
  return std::any_of(flags.begin(), flags.end(), [](bool flag) { return flag; });
}

}  // namespace

FrameChanges ShownFrame::Update(Display& display) {
  FrameChanges changes;
  // Setting the same mode again passes this test: SetVideoMode marks every row drawn, so the
  // comparison below still finds what changed.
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
  FindChangedRows(display, recoloured);
  // Only now, since FindChangedRows has to read the marks first.
  display.ForgetDrawn();
  changes.boxes = Bands();
  // Each differing pixel lies in a box, so copying the boxes brings the whole copy in step.
  RememberBoxes(display, changes.boxes);
  return changes;
}

void ShownFrame::FindChangedRows(const Display& display, const std::array<bool, 256>& recoloured) {
  const std::uint8_t* now = display.FrameBuffer().data();
  const std::uint8_t* shown = pixels_.data();
  const auto drawn = display.DrawnRows();
  const bool any_recoloured = AnyOf(recoloured);
  rows_.assign(static_cast<std::size_t>(height_), RowSpan{width_, -1});
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* a = now + static_cast<std::size_t>(y) * width_;
    const std::uint8_t* b = shown + static_cast<std::size_t>(y) * width_;
    RowSpan& span = rows_[static_cast<std::size_t>(y)];
    if (any_recoloured) {
      // Every pixel of a changed colour, drawn on or not.
      auto changed = [&](int x) { return a[x] != b[x] || recoloured[a[x]]; };
      int first = 0;
      while (first < width_ && !changed(first)) ++first;
      if (first == width_) continue;
      // The scan from the right needs no bound, as it stops at first at the latest.
      int last = width_ - 1;
      while (!changed(last)) --last;
      span = {first, last};
      continue;
    }
    // Only what was drawn on can differ.
    const Display::DrawnSpan& mark = drawn[static_cast<std::size_t>(y)];
    int first = mark.first;
    int last = mark.last;
    if (first > last) continue;
    while (first <= last && a[first] == b[first]) ++first;
    // Drawn over with the same values: nothing changed. Past this test a[first] differs, which
    // stops the scan below.
    if (first > last) continue;
    while (a[last] == b[last]) --last;
    span = {first, last};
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
    // The distance is from row to row: rows 10 and 12 are 2 apart, with one unchanged row between.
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
    // Bands of rows 0-4, 20-25 and 30-40 lie 16 and 5 apart, so best becomes 1 and rows 20-40
    // become one band. On a tie the upper pair wins.
    for (std::size_t i = 1; i + 1 < bands.size(); ++i)
      if (bands[i + 1].top - bands[i].bottom < bands[best + 1].top - bands[best].bottom) best = i;
    Band& a = bands[best];
    const Band& b = bands[best + 1];
    a = {a.top, b.bottom, std::min(a.left, b.left), std::max(a.right, b.right)};
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  std::vector<PixelRect> boxes;
  boxes.reserve(bands.size());
  // Bounds are inclusive, hence the + 1: columns 3 to 5 are 3 wide.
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
  for (int i = 0; i < 256; ++i) registers_[static_cast<std::size_t>(i)] = display.ReadColourRegister(i);
}

void ShownFrame::Remember(const Display& display) {
  valid_ = true;
  mode_ = display.CurrentMode();
  width_ = display.Width();
  height_ = display.Height();
  const auto pixels = display.FrameBuffer();
  pixels_.assign(pixels.begin(), pixels.end());
  for (int i = 0; i < 256; ++i) registers_[static_cast<std::size_t>(i)] = display.ReadColourRegister(i);
}

}  // namespace ormen
