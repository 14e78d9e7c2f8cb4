#include "platform/web/web_display.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "platform/web/page_events.h"
#include "platform/web/web_pacing.h"
#include "platform/window/pc_keys.h"
#include "platform/window/sound_synth.h"
#include "platform/window/wall_clock.h"

// The page's side: platform/web/web_backend.js.
extern "C" {
int ormen_web_sleep(int milliseconds);
char* ormen_web_take_events();
void ormen_web_show(const std::uint32_t* pixels, int width, int height, int x, int y, int w, int h);
void ormen_web_frame(long frame, int mode, double work_ms);
void ormen_web_gamepads(int* out);
void ormen_web_sound(const std::int16_t* samples, int count, int rate, int voice);
int ormen_web_can_play_sound();
void ormen_web_fullscreen();
void ormen_web_terminal(const char* line);
void ormen_web_ended(int status, const char* message);
int ormen_web_hold(long frame);
void ormen_web_typing(int waiting);
void ormen_web_name_entered(const char* name);
}

namespace ormen {

namespace {

std::int64_t NowNanoseconds() { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

std::uint64_t NowMilliseconds() { return static_cast<std::uint64_t>(emscripten_get_now()); }

int ModeNumber(VideoMode mode) {
  switch (mode) {
    case VideoMode::TextScreen:
      return 0;
    case VideoMode::Mode640x480x16:
      return 1;
    case VideoMode::Mode320x200x256:
      return 2;
  }
  return 0;
}

}  // namespace

void TellPage(const std::string& line) {
  const std::string told = "ormen: " + line;
  std::fprintf(stderr, "%s\n", told.c_str());
  ormen_web_terminal(told.c_str());
}

void TellPageEnd(int status, const std::string& message) {
  ormen_web_ended(status, message.c_str());
}

WebDisplay::WebDisplay(WebOptions options)
    : WindowedDisplay(options.sound),
      start_time_of_day_(options.start_time_of_day),
      picture_(RgbaBytesPixel) {
  canvas_.assign(static_cast<std::size_t>(canvas_width_) * canvas_height_, 0);
}

WebDisplay::~WebDisplay() = default;

void WebDisplay::ModeChanged() { picture_.Invalidate(); }

void WebDisplay::FrameShown() {
  // The name entry waits for typed characters: a phone's keyboard is offered.
  if (WaitingForTypedKey() != typing_told_) {
    typing_told_ = WaitingForTypedKey();
    ormen_web_typing(typing_told_ ? 1 : 0);
  }
  ormen_web_frame(Frame() + 1, ModeNumber(CurrentMode()), work_ms_);
}

void WebDisplay::WaitToFrameBoundary() {
  // The game's own work since the last wake: its frame's logic and drawing,
  // and the showing of the frame before.
  const double now_ms = emscripten_get_now();
  if (woke_ms_ > 0) work_ms_ = now_ms - woke_ms_;
  const int rate = FramesPerSecond(CurrentMode());
  const std::int64_t boundary = clock_.NextBoundary(NowNanoseconds(), rate);
  for (;;) {
    const int milliseconds = WebSleepMilliseconds(NowNanoseconds(), boundary);
    if (milliseconds == 0) break;
    // Woken early by the page (hidden, closing): the frame ends now, so that
    // what the page needs done is done while it still runs.
    if (ormen_web_sleep(milliseconds) != 0) break;
  }
  woke_ms_ = emscripten_get_now();
}

void WebDisplay::Present(const OverlayCard* card) {
  picture_.SetOverlay(card);
  // Where the picture is the same drawn smaller and made k times larger by
  // the browser's compositor (the page's canvas is pixelated), the game draws
  // and the page puts k * k times fewer pixels; the canvas keeps its size on
  // the page.
  if (Width() != shrink_source_width_ || Height() != shrink_source_height_) {
    shrink_source_width_ = Width();
    shrink_source_height_ = Height();
    shrink_ = WholeShrink(Width(), Height(), canvas_width_, canvas_height_);
  }
  const int width = canvas_width_ / shrink_;
  const int height = canvas_height_ / shrink_;
  const Canvas canvas{canvas_.data(), width, width, height};
  const std::vector<PixelRect>& drawn = picture_.Present(*this, canvas);
  if (drawn.empty()) return;
  // The page draws one rectangle a frame: the one around all that changed.
  int left = width, top = height, right = 0, bottom = 0;
  for (const PixelRect& rect : drawn) {
    left = std::min(left, rect.x);
    top = std::min(top, rect.y);
    right = std::max(right, rect.x + rect.width);
    bottom = std::max(bottom, rect.y + rect.height);
  }
  ormen_web_show(canvas_.data(), width, height, left, top, right - left, bottom - top);
}

void WebDisplay::ResizeCanvas(int width, int height) {
  if (width == canvas_width_ && height == canvas_height_) return;
  canvas_width_ = width;
  canvas_height_ = height;
  canvas_.assign(static_cast<std::size_t>(width) * height, 0);
  shrink_source_width_ = 0;  // the shrink is found anew for this size
  picture_.Invalidate();
}

void WebDisplay::TakeEvents() {
  if (char* text = ormen_web_take_events(); text != nullptr) {
    const std::vector<PageEvent> events = ParsePageEvents(text);
    std::free(text);
    for (const PageEvent& event : events) OnEvent(event);
  }
  int reading[4] = {};
  ormen_web_gamepads(reading);
  const WebPadReading pads{.connected = reading[0] != 0,
                           .buttons = static_cast<std::uint32_t>(reading[1]),
                           .x = reading[2],
                           .y = reading[3]};
  for (const WebPadKey& pad_key : gamepads_.Read(pads, NowMilliseconds()))
    OnPadKey(pad_key.key, pad_key.repeat);
}

void WebDisplay::OnEvent(const PageEvent& event) {
  switch (event.kind) {
    case PageEventKind::Key:
      OnKeyPress(event);
      break;
    case PageEventKind::Text:
      OnTypedText(event.key);
      break;
    case PageEventKind::Size:
      ResizeCanvas(event.width, event.height);
      break;
    case PageEventKind::Hidden:
      // As a window that loses the focus; and the settings are kept now, for
      // a tab being closed runs no more than this.
      NoteFocusLost();
      RequestSavePoint();
      if (on_hidden_) on_hidden_();
      break;
    case PageEventKind::Blurred:
      NoteFocusLost();
      break;
    case PageEventKind::Close:
      OnCloseAsked();
      break;
    case PageEventKind::Shown:
    case PageEventKind::Unknown:
      break;
  }
}

void WebDisplay::OnKeyPress(const PageEvent& event) {
  const PcModifiers modifiers{
      .alt = event.alt, .num_lock = event.num_lock, .ctrl = event.ctrl, .meta = event.meta};
  const KeyPress press{
      .key = PcKeyOfWebCode(event.code), .modifiers = modifiers, .repeat = event.repeat};
  WindowedDisplay::OnKeyPress(press, KeyTextOfWebKeyDown(event.code, event.key, modifiers));
}

void WebDisplay::ToggleFullscreen() { ormen_web_fullscreen(); }

bool WebDisplay::SoundPlays() const { return ormen_web_can_play_sound() != 0; }

void WebDisplay::NameEntered(const std::string& utf8_name) {
  ormen_web_name_entered(utf8_name.c_str());
}

void WebDisplay::SoundAnnounced(SoundEvent event, long frame) {
  (void)frame;  // played at once: the frame it marks is shown within one frame's time
  if (!SoundOn()) return;
  const TimedSound sound{event, 0.0};
  const std::vector<std::int16_t> samples =
      RenderSounds(std::span<const TimedSound>(&sound, 1), SoundSeconds(event));
  // The page plays each sound on the voice the window's synthesizer would
  // give it, so that its mix stays as far from full scale.
  const auto length = static_cast<long long>(std::ceil(SoundSeconds(event) * 1000));
  const int voice = voices_.Take(event, static_cast<long long>(NowMilliseconds()), length);
  ormen_web_sound(samples.data(), static_cast<int>(samples.size()), kSoundSampleRate, voice);
}

double WebDisplay::ClockSeconds() {
  if (start_time_of_day_ < 0) return LocalSecondsOfDay();
  return FrameClockTimeOfDay(start_time_of_day_, clock_ticks_);
}

void WebDisplay::AfterFrame() {
  if (start_time_of_day_ >= 0) clock_ticks_ += FrameClockTicks(CurrentMode());
  while (ormen_web_hold(Frame()) != 0) {
    Present(ShownCard());
    ormen_web_sleep(16);
  }
}

void WebDisplay::WriteTerminalLine(const std::string& utf8_line) {
  std::printf("%s\n", utf8_line.c_str());
  ormen_web_terminal(utf8_line.c_str());
}

}  // namespace ormen
