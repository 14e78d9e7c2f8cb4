#include "platform/headless/headless_display.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "platform/machine/screen_text.h"

namespace ormen {
namespace {

constexpr double kTicksPerSecond = kFrameClockTicksPerSecond;

int TicksPerFrame(VideoMode mode) { return FrameClockTicks(mode); }

// Whether `text` is well-formed UTF-8 with at least one character beyond
// ASCII: only such a text is taken as letters to convert.
bool IsUtf8BeyondAscii(const std::string& text) {
  const bool beyond_ascii = std::any_of(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond_ascii && IsWellFormedUtf8(text);
}

}  // namespace

HeadlessDisplay::HeadlessDisplay(HeadlessOptions options)
    : Display(static_cast<DisplayBackend&>(*this)), options_(options) {}

void HeadlessDisplay::QueueKey(const std::string& key_text) {
  // Bytes that are not well-formed UTF-8 go through unchanged, so a key can also be given in code
  // page 437.
  PushKey(IsUtf8BeyondAscii(key_text) ? Cp437(key_text) : key_text);
}

void HeadlessDisplay::QueueKeyAt(long frame, const std::string& key_text) {
  if (frame <= Frame()) {
    QueueKey(key_text);
  } else {
    timed_keys_.emplace(frame, key_text);
  }
}

void HeadlessDisplay::OnFrame(std::function<void(HeadlessDisplay&)> hook) {
  hooks_.push_back(std::move(hook));
}

void HeadlessDisplay::Stop() { stop_requested_ = true; }

void HeadlessDisplay::RequestClose() { RequestOrderlyEnd(); }

void HeadlessDisplay::NextFrame() {
  // With a limit of 3, the fourth call stops the run before its ticks are added.
  if (stop_requested_ || (options_.frame_limit > 0 && Frame() >= options_.frame_limit)) {
    // Cleared first because StopRun throws; left set, it would stop the next run on this display
    // at once.
    stop_requested_ = false;
    StopRun();
  }
  clock_ticks_ += TicksPerFrame(CurrentMode());
}

long HeadlessDisplay::SkipFrames(long frames) {
  if (stop_requested_ || !hooks_.empty()) return 0;
  // NextFrame stops the run at the limit's count: the frames passed here end
  // at most there, and the next frame waited for stops it.
  if (options_.frame_limit > 0) frames = std::min(frames, options_.frame_limit - Frame());
  // A timed key is queued as its frame ends: that frame is waited for.
  if (!timed_keys_.empty()) frames = std::min(frames, timed_keys_.begin()->first - Frame() - 1);
  if (frames <= 0) return 0;
  clock_ticks_ += static_cast<long long>(frames) * TicksPerFrame(CurrentMode());
  return frames;
}

double HeadlessDisplay::RunSeconds() const {
  // The frame being made is not yet in clock_ticks_: the first one at 60 gives 7/420 s.
  return static_cast<double>(clock_ticks_ + TicksPerFrame(CurrentMode())) / kTicksPerSecond;
}

void HeadlessDisplay::SoundAnnounced(SoundEvent event, long frame) {
  const long ahead = frame - Frame();
  sounds_.push_back(
      {event, frame,
       static_cast<double>(clock_ticks_ + ahead * TicksPerFrame(CurrentMode())) / kTicksPerSecond});
}

void HeadlessDisplay::AfterFrame() {
  while (!timed_keys_.empty() && timed_keys_.begin()->first <= Frame()) {
    QueueKey(timed_keys_.begin()->second);
    timed_keys_.erase(timed_keys_.begin());
  }
  // A hook may add hooks; each runs from a copy of its own.
  for (std::size_t i = 0; i < hooks_.size(); ++i) {
    // Adding a hook may reallocate hooks_ and destroy the function being run.
    const auto hook = hooks_[i];
    hook(*this);
  }
}

double HeadlessDisplay::ClockSeconds() {
  return FrameClockTimeOfDay(options_.start_time_of_day, clock_ticks_);
}

void HeadlessDisplay::TerminalLine(const std::string& utf8_line) {
  terminal_lines_.push_back(utf8_line);
  if (options_.echo_terminal) {
    std::fwrite(utf8_line.data(), 1, utf8_line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

Text HeadlessDisplay::ScreenTextCp437(int row, int column, int length) const {
  return ormen::ScreenTextCp437(*this, row, column, length);
}

std::string HeadlessDisplay::ScreenText(int row, int column, int length) const {
  return ormen::ScreenText(*this, row, column, length);
}

}  // namespace ormen
