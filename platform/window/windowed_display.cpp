/*
 * Runs one frame in a fixed order: wait for the boundary, update the hint, present the chosen
 * card, count the small cards down, then take events. The backend's TakeEvents calls back into the
 * On... handlers, which queue keys for the game and set the flags that the frame loops read
 * afterwards. NextFrame and the wait after a fatal stop are both built on this, but only NextFrame
 * counts cards down and reports FrameShown.
 */
#include "platform/window/windowed_display.h"

#include <utility>

#include "platform/machine/process_signals.h"
#include "platform/window/pc_keys.h"

namespace ormen {

WindowedDisplay::WindowedDisplay(bool sound_on)
    : Display(static_cast<DisplayBackend&>(*this)), sound_on_(sound_on) {}

WindowedDisplay::~WindowedDisplay() = default;

void WindowedDisplay::NextFrame() {
  bool close = ShowFrame();
  // While the help card shows the game stands still: this frame ends when a
  // key closes it (or the window, or a signal, ends the game).
  while (HelpShown() && !close && !EndSignalCame()) close = ShowFrame();
  if (close) RequestOrderlyEnd();
}

bool WindowedDisplay::ShowFrame() {
  WaitToFrameBoundary();
  // Comes before ShownCard, so the hint is already up on the first frame presented in the title
  // mode.
  UpdateHint();
  Present(ShownCard());
  // Counted after Present, so a count of 60 gives 60 presented frames. The count also runs while a
  // card of higher rank covers this one, but stands still until the window opens.
  if (WindowOpen())
    for (long* frames_left : {&sound_frames_left_, &asked_frames_left_})
      if (*frames_left > 0) --*frames_left;
  TakeFrameEvents();
  FrameShown();
  return close_requested_;
}

void WindowedDisplay::TakeFrameEvents() {
  // The handlers only ever set these flags, so without the reset an old key or close would count
  // again in the next frame.
  key_pressed_ = false;
  close_requested_ = false;
  TakeEvents();
}

const OverlayCard* WindowedDisplay::ShownCard() const {
  if (HelpShown()) return &help_card_;
  if (const OverlayCard* game_card = game_cards_.Shown(*this)) return game_card;
  // The array is filled in the order On, Off, NoDevice; the values of SoundState must index it in
  // that order.
  if (sound_frames_left_ > 0) return &sound_cards_[static_cast<std::size_t>(sound_state_)];
  if (asked_frames_left_ > 0) return asked_card_.get();
  if (hint_shown_ && !hint_over_) return &hint_card_;
  return nullptr;
}

void WindowedDisplay::SetLanguage(Language language) {
  language_ = language;
  help_card_ = HelpCard(language);
  game_cards_ = GameCards(language);
  sound_cards_ = {SoundCard(SoundState::On, language), SoundCard(SoundState::Off, language),
                  SoundCard(SoundState::NoDevice, language)};
  hint_card_ = HelpHintCard(language);
}

void WindowedDisplay::ShowCardFor(OverlayCard card, long frames) {
  // Made before the old one goes: at another address.
  std::unique_ptr<const OverlayCard> asked = std::make_unique<const OverlayCard>(std::move(card));
  asked_card_ = std::move(asked);
  asked_frames_left_ = frames;
}

void WindowedDisplay::UpdateHint() {
  // The hint goes one way, from offered to shown to over; a later return to the title mode does
  // not bring it back.
  if (!hint_offered_ || hint_over_) return;
  if (WindowOpen() && CurrentMode() == VideoMode::Mode320x200x256)
    hint_shown_ = true;
  else if (hint_shown_)
    hint_over_ = true;
}

void WindowedDisplay::WaitAfterFatalStop() {
  if (!WindowOpen()) return;
  TakeFrameEvents();  // keys typed before the stop do not end the wait
  if (close_requested_) return;
  do {
    WaitToFrameBoundary();
    Present(ShownCard());
    TakeFrameEvents();
  } while (!key_pressed_ && !close_requested_ && !EndSignalCame());
  // Stays false when a close or a signal alone ended the wait.
  fatal_stop_answered_ = key_pressed_;
}

WindowKeyAction WindowedDisplay::OnKeyPress(const KeyPress& press, const Text& key_text) {
  // Counts even when the window keeps the key for itself, so F2 also ends the wait after a fatal
  // stop.
  if (IsNewPress(press)) key_pressed_ = true;
  const WindowKeyAction action = window_keys_.OnKeyPress(press, WindowOpen());
  help_shown_ = window_keys_.HelpShown();
  switch (action) {
    case WindowKeyAction::ToggleFullscreen:
      ToggleFullscreen();
      break;
    case WindowKeyAction::ToggleSound:
      SetSound(!SoundOn());
      if (WindowOpen()) {
        sound_state_ = !SoundOn()     ? SoundState::Off
                       : SoundPlays() ? SoundState::On
                                      : SoundState::NoDevice;
        sound_frames_left_ = kSoundCardFrames;
      }
      break;
    case WindowKeyAction::ToGame:
      PushKey(key_text);
      break;
    case WindowKeyAction::Nothing:
    case WindowKeyAction::OpenHelp:
    case WindowKeyAction::CloseHelp:
      break;  // the help card shows as HelpShown() says, at the next frame
  }
  return action;
}

void WindowedDisplay::OnTypedText(std::string_view utf8) {
  if (!window_keys_.OnTextInput()) return;
  for (const Text& key : KeyTextsOfCharacters(utf8)) {
    PushKey(key);
    // Set per key, so text that yields no key is no press.
    key_pressed_ = true;
  }
}

void WindowedDisplay::OnPadKey(const Text& key, bool repeat) {
  // A button closes the help and goes no further.
  const bool to_game = window_keys_.OnPadKey(repeat);
  help_shown_ = window_keys_.HelpShown();
  if (!to_game) return;
  PushKey(key);
  // A repeat still reaches the game, but cannot answer a fatal stop.
  if (!repeat) key_pressed_ = true;
}

void WindowedDisplay::OnGameKey(const Text& key_text) {
  PushKey(key_text);
  key_pressed_ = true;
}

void WindowedDisplay::TerminalLine(const std::string& utf8_line) {
  // An empty line is still written, but the last line with text is kept.
  if (!utf8_line.empty()) last_terminal_line_ = utf8_line;
  WriteTerminalLine(utf8_line);
}

}  // namespace ormen
