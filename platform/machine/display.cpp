#include "platform/machine/display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/machine/process_signals.h"
#include "platform/machine/program_stop.h"
#include "platform/machine/vga_palette.h"

namespace ormen {
namespace {

// The generator is SplitMix64: a counter stepped by the golden ratio and
// mixed. Every run starts from the same state.
constexpr std::uint64_t kRandomStart = 0x4F524D454E2D5247ULL;
constexpr std::uint64_t kRandomStep = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kSeedSalt = 0x5EED5EED5EED5EEDULL;

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

constexpr long kHundredthsPerDay = kSecondsPerDay * 100L;
// The frame count never passes this, however long a wait lets frames pass.
constexpr long kLastFrame = std::numeric_limits<long>::max();

}  // namespace

Display::Display(DisplayBackend& backend)
    : backend_(backend), registers_(DefaultColourRegisters()), random_state_(kRandomStart) {
  backend_.input_ = &input_;
  text_screen_.fill(' ');
}

Display::~Display() = default;

// --- Video mode and screen

void Display::SetVideoMode(VideoMode mode) {
  if (!terminal_line_.empty()) FlushTerminalLine();
  mode_ = mode;
  switch (mode) {
    case VideoMode::TextScreen:
      width_ = 0;
      height_ = 0;
      break;
    case VideoMode::Mode640x480x16:
      width_ = 640;
      height_ = 480;
      break;
    case VideoMode::Mode320x200x256:
      width_ = 320;
      height_ = 200;
      break;
  }
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  MarkAllDrawn();
  text_screen_.fill(' ');
  registers_ = DefaultColourRegisters();
  current_colour_ = 15;
  cursor_row_ = 1;
  cursor_column_ = 1;
  backend_.ModeChanged();
}

void Display::ClearScreen() {
  if (mode_ == VideoMode::TextScreen) {
    // Only the grid is blanked: the terminal keeps what it has shown.
    if (!terminal_line_.empty()) FlushTerminalLine();
    text_screen_.fill(' ');
  } else {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    MarkAllDrawn();
  }
  cursor_row_ = 1;
  cursor_column_ = 1;
}

// --- Drawing

std::uint8_t Display::PixelColour(std::int16_t colour) const {
  const auto low = static_cast<std::uint8_t>(colour & 0xFF);
  if (mode_ == VideoMode::Mode640x480x16 && low > 15) return 15;
  return low;
}

std::uint8_t Display::ColourValue(std::int16_t colour) const {
  return colour == -1 ? PixelColour(current_colour_) : PixelColour(colour);
}

void Display::FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), width_ - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), height_ - 1);
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) {
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + left, row + right + 1, colour);
    MarkDrawn(y, left, right);
  }
}

void Display::MarkAllDrawn() { drawn_.assign(static_cast<std::size_t>(height_), {0, width_ - 1}); }

void Display::ForgetDrawn() { drawn_.assign(static_cast<std::size_t>(height_), {width_, -1}); }

void Display::FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t colour) {
  FillRect(x1, y1, x2, y2, ColourValue(colour));
}

void Display::DrawBoxOutline(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                             std::int16_t colour) {
  const std::uint8_t value = ColourValue(colour);
  FillRect(x1, y1, x2, y1, value);
  FillRect(x1, y2, x2, y2, value);
  FillRect(x1, y1, x1, y2, value);
  FillRect(x2, y1, x2, y2, value);
}

void Display::DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::int16_t colour) {
  const std::uint8_t value = ColourValue(colour);
  if (x1 == x2 || y1 == y2) {
    FillRect(x1, y1, x2, y2, value);
    return;
  }
  // Bresenham from the first point to the second; off-screen points are
  // skipped one by one.
  int x = x1;
  int y = y1;
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    WriteFramePixel(x, y, value);
    if (x == x2 && y == y2) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void Display::SetPixel(std::int16_t x, std::int16_t y, std::int16_t colour) {
  WriteFramePixel(x, y, PixelColour(colour));
}

void Display::ResetPixel(std::int16_t x, std::int16_t y) { WriteFramePixel(x, y, 0); }

std::int16_t Display::GetPixel(std::int16_t x, std::int16_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  return PixelAt(x, y);
}

void Display::SetColour(std::int16_t colour) {
  const int highest = mode_ == VideoMode::Mode320x200x256 ? 255 : 15;
  if (colour < 0 || colour > highest) FatalStop(kIllegalFunctionCall);
  current_colour_ = colour;
}

// --- Colour registers

void Display::WriteColourRegister(int index, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue) {
  registers_[static_cast<std::size_t>(index & 0xFF)] = {static_cast<std::uint8_t>(red & 63),
                                                        static_cast<std::uint8_t>(green & 63),
                                                        static_cast<std::uint8_t>(blue & 63)};
}

Rgb Display::ReadColourRegister(int index) const {
  return registers_[static_cast<std::size_t>(index & 0xFF)];
}

// --- Frames

void Display::WaitVerticalRetrace() { AdvanceFrame(); }

void Display::AdvanceFrame() {
  in_frame_wait_ = true;
  backend_.NextFrame();
  in_frame_wait_ = false;
  frames_.fetch_add(1, std::memory_order_relaxed);
  last_poll_empty_ = false;
  backend_.AfterFrame();
  if (route_ != nullptr) route_->FrameEnded(*this);
  TakeProcessSignals();
  EndIfAsked();
  SaveIfAsked();
}

void Display::TakeProcessSignals() {
  if (EndSignalCame()) orderly_end_requested_ = true;
  // Play stopped from outside pauses when it goes on, as when the window
  // loses the focus: the player may not be back at the keyboard yet.
  if (TakeContinueSignal()) TakePlayerFocusLoss();
}

void Display::EndIfAsked() {
  if (orderly_end_requested_ && !ending_) {
    // The action may wait for frames itself; it does not start again.
    ending_ = true;
    if (orderly_end_action_) orderly_end_action_();
    EndProgram(0);
  }
}

void Display::SaveIfAsked() {
  if (!save_point_requested_ || ending_) return;
  save_point_requested_ = false;
  if (orderly_end_action_) orderly_end_action_();
}

// --- Keyboard

void Display::TakePlayerKey(const Text& key_text) {
  if (key_text.empty()) return;
  if (route_ != nullptr && !route_->PlayerKey(key_text)) return;
  Enqueue(key_text);
}

void Display::FeedKey(const Text& key_text) {
  if (!key_text.empty()) Enqueue(key_text);
}

void Display::Enqueue(const Text& key_text) {
  if (key_count_ == kKeyQueueCapacity) return;
  keys_[static_cast<std::size_t>((key_head_ + key_count_) % kKeyQueueCapacity)] = key_text;
  ++key_count_;
  if (route_ != nullptr) route_->KeyQueued(key_text, VisibleFrame());
}

std::vector<Text> Display::QueuedKeys() const {
  std::vector<Text> queued;
  for (int i = 0; i < key_count_; ++i)
    queued.push_back(keys_[static_cast<std::size_t>((key_head_ + i) % kKeyQueueCapacity)]);
  return queued;
}

void Display::TakePlayerFocusLoss() {
  if (route_ != nullptr && !route_->PlayerFocusLost()) return;
  FeedFocusLoss();
}

void Display::FeedFocusLoss() {
  focus_lost_ = true;
  if (route_ != nullptr) route_->FocusLossNoted(VisibleFrame());
}

bool Display::TakeFocusLoss() { return std::exchange(focus_lost_, false); }

void Display::HoldFrame() {
  in_frame_wait_ = true;
  backend_.NextFrame();
  in_frame_wait_ = false;
  // The window closed while the game stands still ends it all the same.
  TakeProcessSignals();
  EndIfAsked();
}

Text Display::PopKey() {
  Text key = std::move(keys_[static_cast<std::size_t>(key_head_)]);
  key_head_ = (key_head_ + 1) % kKeyQueueCapacity;
  --key_count_;
  return key;
}

Text Display::PollKey() {
  // What WaitKeyChar left of an extended key is still waiting.
  if (!pending_key_rest_.empty()) return std::exchange(pending_key_rest_, Text{});
  // A loop that polls an empty keyboard waits a frame per poll, so that
  // keys, time and the window go on.
  if (key_count_ == 0 && last_poll_empty_) AdvanceFrame();
  if (key_count_ == 0) {
    last_poll_empty_ = true;
    return {};
  }
  last_poll_empty_ = false;
  return PopKey();
}

Text Display::WaitForKey() {
  if (!pending_key_rest_.empty()) return std::exchange(pending_key_rest_, Text{});
  // As `while (PollKey().empty()) {}`: a frame for each empty poll but the
  // first, and none after the last frame's poll found the queue empty.
  while (key_count_ == 0) {
    PassQuietFrames();
    AdvanceFrame();
  }
  last_poll_empty_ = false;
  return PopKey();
}

void Display::PassQuietFrames() {
  if (route_ == nullptr) return;
  // The frame after those passed is waited for as any other: it is the one
  // whose end brings the key (or the end), and the signals are taken there.
  const long quiet = std::min(route_->QuietFrames(*this), kLastFrame - Frame() - 1);
  if (quiet <= 0) return;
  const long passed = backend_.SkipFrames(quiet);
  if (passed > 0) frames_.fetch_add(std::min(passed, quiet), std::memory_order_relaxed);
}

char Display::WaitKeyChar() {
  if (pending_key_rest_.empty()) {
    waiting_for_char_ = true;
    while (key_count_ == 0) AdvanceFrame();
    waiting_for_char_ = false;
    pending_key_rest_ = PopKey();
  }
  const char first = pending_key_rest_.front();
  pending_key_rest_.erase(0, 1);
  return first;
}

// --- Clock and random numbers

double FrameClockTimeOfDay(double start_of_day, long long ticks) {
  const double seconds =
      start_of_day + static_cast<double>(ticks) / double{kFrameClockTicksPerSecond};
  const double of_day = std::fmod(seconds, double{kSecondsPerDay});
  return of_day < 0 ? of_day + kSecondsPerDay : of_day;
}

float Display::TimeOfDay() {
  const double seconds = backend_.ClockSeconds();
  long hundredths = static_cast<long>(std::floor(seconds * 100.0 + 1e-6)) % kHundredthsPerDay;
  if (hundredths < 0) hundredths += kHundredthsPerDay;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

float Display::Random() {
  random_state_ += kRandomStep;
  // The top 24 bits: every value is exact in a float and below 1.
  return static_cast<float>(Mix(random_state_) >> 40) * (1.0F / 16777216.0F);
}

void Display::SeedRandom(double seed) {
  // The seed's bits, as std::bit_cast gives them where the library has it.
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  random_state_ = Mix(bits ^ kSeedSalt);
}

// --- Ending

void Display::EndProgram(int exit_status) {
  if (!terminal_line_.empty()) FlushTerminalLine();
  throw ProgramStop{exit_status, {}, false};
}

void Display::StopTheRun() {
  if (!terminal_line_.empty()) FlushTerminalLine();
  throw ProgramStop{0, {}, true};
}

void Display::FatalStop(const std::string& message, const std::string& file_name) {
  const std::string told = file_name.empty() ? message : message + " (" + file_name + ")";
  fatal_stop_told_ = ToUtf8(told);
  std::fprintf(stderr, "ormen: %s\n", fatal_stop_told_.c_str());
  if (mode_ == VideoMode::TextScreen) {
    if (!terminal_line_.empty()) FlushTerminalLine();
  } else {
    // Written straight into the grid: nothing here may stop again. Colour 15
    // is made white, since the game may have left it black (a file missing
    // while the palette is still dark), and the message must be read.
    registers_[15] = {63, 63, 63};
    current_colour_ = 15;
    cursor_row_ = 1;
    cursor_column_ = 1;
    PrintText(told);
    PrintText("Hit any key to return to system");
    // An end asked for from outside (the close button, a signal) does not
    // wait for a key that may never come: a logout would wait for SIGKILL.
    if (!ending_ && !EndSignalCame()) backend_.WaitAfterFatalStop();
  }
  throw ProgramStop{1, message, false};
}

void Display::SetOrderlyEndAction(std::function<void()> action) {
  orderly_end_action_ = std::move(action);
}

// --- For backends, screenshots and tests

std::span<const std::uint8_t> Display::FrameBuffer() const { return pixels_; }

void Display::RenderArgb(std::uint32_t* out) const {
  std::array<std::uint32_t, 256> argb;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb& c = registers_[i];
    argb[i] = 0xFF000000U | std::uint32_t{EightBitLevel(c.red)} << 16 |
              std::uint32_t{EightBitLevel(c.green)} << 8 | EightBitLevel(c.blue);
  }
  for (std::uint8_t pixel : pixels_) *out++ = argb[pixel];
}

std::uint8_t Display::TextScreenChar(int row, int column) const {
  if (row < 0 || column < 0 || row >= kTextScreenRows || column >= kTextScreenColumns) return ' ';
  return text_screen_[static_cast<std::size_t>(row * kTextScreenColumns + column)];
}

}  // namespace ormen
