#include "platform/sdl/sdl_display.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/machine/process_signals.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window/wall_clock.h"

namespace ormen {

namespace {

// A window manager that keeps Alt+F4 for itself asks the window to close
// instead of passing the key on. A close request with Alt held is taken as
// the key, unless the key itself came this recently.
constexpr std::int64_t kAltF4EchoNs = 500'000'000;

}  // namespace

SdlDisplay::SdlDisplay(WindowOptions window_options)
    : WindowedDisplay(false), window_options_(std::move(window_options)) {
  // The close button is one of the game's ways to end, handled here; SDL
  // must not also turn it into a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The signals that end the game are the display's own (SIGHUP too, which
  // SDL leaves alone), taken at the end of each frame.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  WatchProcessSignals();
  // Without a Wayland display SDL's Wayland driver is not tried: its library
  // says on standard error that it found none, a line that is no message of
  // the game's (SDL_VIDEODRIVER still chooses).
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || wayland[0] == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    sdl_started_ = true;
    // With no desktop SDL falls back to a driver without a screen; a game
    // nobody can see is an error unless that driver was asked for.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr)
      video_error_ = "no display to open the window on";
    else
      video_started_ = true;
  } else {
    const char* x11 = SDL_getenv("DISPLAY");
    const bool no_desktop =
        (x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0');
    video_error_ = no_desktop ? std::string("no display to open the window on")
                              : std::string("cannot start the video: ") + SDL_GetError();
    // Without video the gamepads' events still come.
    sdl_started_ = SDL_Init(SDL_INIT_EVENTS) == 0;
  }
  // Without the gamepads the keyboard still plays: a failure here is no error.
  if (sdl_started_) gamepads_.Start();
  SetSound(window_options_.sound);
}

void SdlDisplay::SetSound(bool on) {
  WindowedDisplay::SetSound(on);
  if (!on) {
    audio_.reset();
    return;
  }
  if (audio_) return;
  std::string error;
  audio_ = SdlAudio::Open(error);
  if (!audio_) std::fprintf(stderr, "ormen: no sound: %s\n", error.c_str());
}

void SdlDisplay::SoundAnnounced(SoundEvent event, long frame) {
  (void)frame;  // played at once: the frame it marks is shown within one frame's time
  if (audio_) audio_->Play(event);
}

// The window closes here; SDL itself stays started until the process ends.
// Shutting its video down closes the X connection and unloads the GL driver,
// and Mesa's software driver loses memory on that way out, which the leak
// checker of the sanitizer builds then reports as a fault of the program.
// Nothing of SDL's needs undoing before the end: the desktop's video mode is
// never changed (fullscreen is the desktop's own mode).
SdlDisplay::~SdlDisplay() {
  audio_.reset();
  window_.reset();
}

SDL_Window* SdlDisplay::Window() const { return window_ ? window_->Window() : nullptr; }

void SdlDisplay::ModeChanged() {
  if (CurrentMode() == VideoMode::TextScreen || window_) return;
  if (!video_started_) FatalStop(video_error_);
  std::string error;
  window_ = SdlWindow::Open(error, WindowPath::Surface, window_options_);
  if (!window_) FatalStop(error);
  // Opening the window takes tens of milliseconds; the frames after it are
  // counted from when it is ready, not run back to back to catch up.
  clock_.Restart();
}

void SdlDisplay::WaitToFrameBoundary() { clock_.WaitNextFrame(FramesPerSecond(CurrentMode())); }

void SdlDisplay::Present(const OverlayCard* card) {
  if (!window_) return;
  window_->SetOverlay(card);
  window_->Present(*this);
}

void SdlDisplay::TakeEvents() {
  if (!sdl_started_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        OnCloseAsked();
        break;
      case SDL_WINDOWEVENT:
        OnWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        OnKeyPress(event.key);
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        gamepads_.OnEvent(event, SDL_GetTicks64());
        break;
      case SDL_TEXTINPUT:
        OnTypedText(event.text.text);
        break;
      default:
        break;
    }
  }
  gamepads_.Repeat(SDL_GetTicks64());
}

void SdlDisplay::OnKeyPress(const SDL_KeyboardEvent& key) {
  const KeyPress press{.key = PcKeyOfScancode(key.keysym.scancode),
                       .modifiers = PcModifiersOf(key.keysym.mod),
                       .repeat = key.repeat != 0};
  const Text key_text = KeyTextOfPcKey(press.key, press.modifiers);
  const WindowKeyAction action = WindowedDisplay::OnKeyPress(press, key_text);
  if (action == WindowKeyAction::ToGame && !key_text.empty() && press.key == PcKey::F4 &&
      press.modifiers.alt)
    last_alt_f4_ns_ = MonotonicNanoseconds();
}

void SdlDisplay::OnWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      if ((SDL_GetModState() & KMOD_ALT) == 0) {
        OnCloseAsked();
      } else if (MonotonicNanoseconds() - last_alt_f4_ns_ > kAltF4EchoNs) {
        OnGameKey(KeyTextOfPcKey(PcKey::F4, PcModifiers{.alt = true}));
      }
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      if (window_) window_->Invalidate();
      break;
    // A notification or a window switch takes the keyboard: play pauses.
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      // Only this window's: a window closed before may have left its own.
      if (window_ && event.windowID == SDL_GetWindowID(window_->Window())) NoteFocusLost();
      break;
    default:
      break;
  }
}

double SdlDisplay::ClockSeconds() { return LocalSecondsOfDay(); }

void SdlDisplay::WriteTerminalLine(const std::string& utf8_line) {
  std::fwrite(utf8_line.data(), 1, utf8_line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace ormen
