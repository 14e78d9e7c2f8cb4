// The frame every windowed backend shares (the SDL window, the web page): a
// frame waited for, shown with the card over it and its events taken; the
// help card (F1) that holds the game's frame until a key closes it; the
// small cards that come and go (the hint of F1 over a player's first title
// show, sound on or off after F2, a replay being watched); the
// window's own keys (F1, F2, Alt+Enter) and the rest to the game; the wait
// for a key after a fatal stop; the terminal's last line. A backend derives
// from it and keeps what is its own: the wait to the frame's boundary,
// presenting, taking its events (and handing them in here), fullscreen,
// and the sound it plays.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/display.h"
#include "platform/machine/display_backend.h"
#include "platform/window/overlay_card.h"
#include "platform/window/window_keys.h"

namespace ormen {

// How long the small cards stand, in the frames the window shows (60 or 70
// a second, as the screen's mode has it): what F2 did about a second, the
// replay's card the first seconds of a watch.
inline constexpr long kSoundCardFrames = 60;
inline constexpr long kReplayCardFrames = 240;

class WindowedDisplay : protected DisplayBackend, public Display {
 public:
  // Whether the help card (F1) shows over the picture: the game's frames
  // stand still until any key closes it. Another thread (a test's watcher)
  // may read it.
  bool HelpShown() const { return help_shown_; }
  // Whether the player has sound on (F2 toggles it).
  bool SoundOn() const { return sound_on_; }
  // Sound on or off; a backend that opens a device for it does so too.
  virtual void SetSound(bool on) { sound_on_ = on; }
  // The language of the window's cards (the help, the pause, the save's
  // wait, the hint, the sound's): Swedish until a program sets the run's.
  void SetLanguage(Language language);
  Language CardLanguage() const { return language_; }
  // The hint "F1 Hjälp" over the title show (the game's only 320x200
  // screen) the first time it shows: for a player who has not seen it yet.
  void OfferHelpHint() { hint_offered_ = true; }
  // Whether the hint was shown, to be remembered: it is shown once.
  bool HelpHintShown() const { return hint_shown_; }
  // A card in a corner of the picture for the next `frames` frames the
  // window shows (the replay's).
  void ShowCardFor(OverlayCard card, long frames);
  // The last line the text screen showed on the terminal ("" if none): what
  // a program that ends before its window opens last said.
  const std::string& LastTerminalLine() const { return last_terminal_line_; }
  // Whether the window showed a fatal stop's message until the player's key.
  bool FatalStopAnswered() const { return fatal_stop_answered_; }

 protected:
  explicit WindowedDisplay(bool sound_on);
  ~WindowedDisplay() override;

  // The frame's shape, the same for every window.
  void NextFrame() override;
  void WaitAfterFatalStop() override;
  void TerminalLine(const std::string& utf8_line) override;
  // A player sees every frame.
  long SkipFrames(long frames) override { return (void)frames, 0; }

  // --- What each backend does its own way.
  // Waits until the frame's boundary (never spinning).
  virtual void WaitToFrameBoundary() = 0;
  // Shows the frame with `card` over it (null: none).
  virtual void Present(const OverlayCard* card) = 0;
  // Takes the events that came since the last time, handing them in with
  // the On... functions below.
  virtual void TakeEvents() = 0;
  // Whether there is a picture: before it F1 and Alt+Enter do nothing, and
  // a fatal stop on the text screen waits for no key.
  virtual bool WindowOpen() const = 0;
  virtual void ToggleFullscreen() = 0;
  // Writes a text screen's line where the terminal is.
  virtual void WriteTerminalLine(const std::string& utf8_line) = 0;
  // A frame of the game's was shown and its events taken (not one of the
  // wait after a fatal stop's).
  virtual void FrameShown() {}
  // Whether sound that is on plays: false when no sound device opened.
  virtual bool SoundPlays() const { return true; }

  // The card to show now: the help, the game's own ("Paus"), what F2 did,
  // the card asked for, the hint, or none.
  const OverlayCard* ShownCard() const;

  // --- What TakeEvents hands in.
  // A key press, and the key text it gives the game if it goes there.
  // Returns what the window did with it.
  WindowKeyAction OnKeyPress(const KeyPress& press, const Text& key_text);
  // Characters typed apart from their key press (UTF-8).
  void OnTypedText(std::string_view utf8);
  // A gamepad's key; a held direction's repeat is no new press.
  void OnPadKey(const Text& key, bool repeat);
  // A key that goes to the game past the window's keys, a new press.
  void OnGameKey(const Text& key_text);
  // The window (or the page) asks for the end.
  void OnCloseAsked() { close_requested_ = true; }

 private:
  // One frame's wait, show and events; true when the window asked for the end.
  bool ShowFrame();
  // The events taken, and whether they held a new key press or a close.
  void TakeFrameEvents();
  // Whether the hint shows now: from the title show's first frame to its end.
  void UpdateHint();

  bool sound_on_;
  WindowKeys window_keys_;
  // What window_keys_ says of the help, for a test's watcher thread.
  std::atomic<bool> help_shown_{false};
  Language language_ = Language::kSwedish;
  // Each card laid out once for the language, at an address of its own: the
  // picture redraws when the card shown is another.
  OverlayCard help_card_ = HelpCard();
  GameCards game_cards_;
  std::array<OverlayCard, 3> sound_cards_ = {SoundCard(SoundState::On), SoundCard(SoundState::Off),
                                             SoundCard(SoundState::NoDevice)};
  SoundState sound_state_ = SoundState::Off;
  long sound_frames_left_ = 0;
  std::unique_ptr<const OverlayCard> asked_card_;
  long asked_frames_left_ = 0;
  OverlayCard hint_card_ = HelpHintCard();
  bool hint_offered_ = false;
  bool hint_shown_ = false;  // since the title show's first frame
  bool hint_over_ = false;   // the title show has ended
  // What the last events held.
  bool key_pressed_ = false;
  bool close_requested_ = false;
  bool fatal_stop_answered_ = false;
  std::string last_terminal_line_;
};

}  // namespace ormen
