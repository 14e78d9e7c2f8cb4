// The backends' side of the Display: what a backend is asked (DisplayBackend)
// and what it may hand in (BackendInput). The game never sees either; it
// calls the Display (platform/machine/display.h), which holds its backend.
//
// The contract:
// - Each frame the Display calls NextFrame() once: the backend waits until
//   the frame's boundary (never spinning), shows the Display's FrameBuffer()
//   through the colour registers as they are now (DrawnRows() tells which
//   rows can have changed since ForgetDrawn()), and hands over what arrived
//   meanwhile: keys with PushKey(), a lost focus with NoteFocusLost(), a
//   close with RequestOrderlyEnd(). Then the Display counts the frame and
//   calls AfterFrame(), still inside the frame.
// - ClockSeconds() gives the time of day, TerminalLine() takes the text
//   screen's lines, ModeChanged() says that the mode (and so the size) has
//   changed, WaitAfterFatalStop() shows the stop's message until a key.
// - SoundAnnounced(event, frame) hears each sound the game announces
//   (Display::AnnounceSound), with the frame whose picture first shows what
//   it marks. A backend may play it or collect it; it never waits there: a
//   sound changes nothing the game sees. NameEntered(name) hears, as
//   AnnounceEnteredName says it, the name a highscore's entry took; the
//   same holds for it.
// - EndsWithoutNotice() says what the backend is: a run that may end at any
//   moment with no orderly end and no time left to save (a web page closed,
//   reloaded or left). The Display answers the game's question from it.
// - A backend reads the Display's frame, registers and mode, and never
//   draws, sets a register, moves the text cursor or reads the game's key
//   queue: the game's state is the Display's alone. It ends the run only
//   through RequestOrderlyEnd() or StopRun(), never by throwing of its own.
// - The backends: the SDL window (platform/sdl/sdl_display.h), the web page
//   (platform/web/web_display.h), both through the windowed frame they share
//   (platform/window/windowed_display.h), and the headless display for tests
//   and ormen-headless (platform/headless/headless_display.h). A backend
//   needs nothing but platform/machine/ and, for a window, the window parts
//   without a toolkit in platform/window/; none includes another backend,
//   and only the programs name one. scripts/check-layers holds it to that.
//
// A backend class is its own DisplayBackend and the Display made with it,
// the backend first (a protected base before the public Display), so that
// it is whole before the Display that holds it is made.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/machine/sound_events.h"
#include "platform/machine/text.h"

namespace ormen {

class Display;

// What a backend hands in to its Display, as they come.
class BackendInput {
 public:
  // A key the player typed: through the key route, if any, into the queue
  // (dropped when the queue is full).
  virtual void PushKey(const Text& key_text) = 0;
  // The window lost the keyboard focus or was minimised.
  virtual void NoteFocusLost() = 0;
  // An orderly end, at the end of the frame.
  virtual void RequestOrderlyEnd() = 0;
  // The orderly end's action without the end, at the end of the frame: the
  // page hidden, which may be the last a browser lets it run, keeps the
  // settings as an end would.
  virtual void RequestSavePoint() = 0;
  // The run stops now (the headless frame limit).
  [[noreturn]] virtual void StopRun() = 0;

 protected:
  ~BackendInput() = default;
};

// What the Display asks of its backend.
class DisplayBackend {
 public:
  DisplayBackend() = default;
  virtual ~DisplayBackend() = default;
  DisplayBackend(const DisplayBackend&) = delete;
  DisplayBackend& operator=(const DisplayBackend&) = delete;

  // Wait for the next frame boundary and show the frame; hand in what came
  // while waiting. Called once per frame.
  virtual void NextFrame() = 0;
  // Time of day in seconds since midnight.
  virtual double ClockSeconds() = 0;
  // A line printed on the text screen, converted to UTF-8, for the terminal.
  virtual void TerminalLine(const std::string& utf8_line) = 0;
  // A window shows a fatal stop's message and waits for a key; headless
  // returns at once.
  virtual void WaitAfterFatalStop() = 0;
  // The mode has changed (a window may need to be opened or resized).
  virtual void ModeChanged() = 0;
  // Called after each frame has been counted (Display::Frame() is the frame
  // just ended), still inside the frame's wait.
  virtual void AfterFrame() = 0;
  // A sound the game announced; `frame` is the first frame that shows what
  // it marks (the frame being made). Never waits.
  virtual void SoundAnnounced(SoundEvent event, long frame) = 0;
  // The name the player entered for a new highscore (UTF-8, as typed), once
  // its entry ends. Never waits; a backend that tells no one ignores it.
  virtual void NameEntered(const std::string& /*utf8_name*/) {}
  // Up to `frames` frames of a wait for a key, in which nothing is drawn,
  // passed at once: their clock and whatever the backend does at each
  // frame's end, but not shown and not waited for. Returns how many passed
  // (then counted by the Display, their routes' ends not called); fewer
  // where one of them must be a frame of its own (a key of the backend's
  // due, its frame limit). A window passes none: a player sees every frame.
  virtual long SkipFrames(long frames) = 0;
  // Whether the run may end at any moment without an orderly end, with no
  // time to save what the orderly end would (a web page: the browser ends
  // it as it closes, reloads or navigates away, and waits for no storage
  // write). A desktop window and its signals always end in order.
  virtual bool EndsWithoutNotice() const { return false; }

 protected:
  // What the backend hands in, through the Display that holds it.
  BackendInput& Input() const { return *input_; }
  void PushKey(const Text& key_text) { Input().PushKey(key_text); }
  void NoteFocusLost() { Input().NoteFocusLost(); }
  void RequestOrderlyEnd() { Input().RequestOrderlyEnd(); }
  void RequestSavePoint() { Input().RequestSavePoint(); }
  [[noreturn]] void StopRun() {
    Input().StopRun();
    std::abort();  // not reached: the input's StopRun unwinds
  }

 private:
  friend class Display;  // which sets the input as it is made with the backend
  BackendInput* input_ = nullptr;
};

}  // namespace ormen
