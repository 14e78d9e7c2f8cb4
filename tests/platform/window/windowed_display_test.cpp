// The frame every windowed backend shares (platform/window/windowed_display.h),
// through a fake window whose events are a script, one list a frame: the help
// card that holds the frame, the window's own keys, the wait after a fatal
// stop, the close, the terminal's last line, and the small cards: the hint
// of F1 over the first title show, what F2 did, a card asked for a while. The SDL window's and the
// page's own parts are tested in tests/sdl/ and tests/web/.
#include "platform/window/windowed_display.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/machine/key_texts.h"
#include "platform/machine/program_stop.h"
#include "platform/window/pc_keys.h"
#include "tests/support/languages.h"

namespace ormen {
namespace {

// What a backend hands in: a key press (with the characters it types, as a
// separate text event), a gamepad's key, or a close.
struct FakeEvent {
  enum class Kind { Press, Typed, Pad, PadRepeat, Close } kind;
  PcKey key = PcKey::None;
  PcModifiers modifiers{};
  std::string text;
};

FakeEvent Press(PcKey key, PcModifiers modifiers = {}) {
  return {FakeEvent::Kind::Press, key, modifiers, {}};
}
FakeEvent Typed(std::string text) {
  return {FakeEvent::Kind::Typed, PcKey::None, {}, std::move(text)};
}
FakeEvent Pad(std::string key) { return {FakeEvent::Kind::Pad, PcKey::None, {}, std::move(key)}; }
FakeEvent PadRepeat(std::string key) {
  return {FakeEvent::Kind::PadRepeat, PcKey::None, {}, std::move(key)};
}
FakeEvent Close() { return {FakeEvent::Kind::Close, PcKey::None, {}, {}}; }

using Script = std::deque<std::vector<FakeEvent>>;

class FakeWindow : public WindowedDisplay {
 public:
  FakeWindow() : WindowedDisplay(false) {}

  // Each TakeEvents hands in the next list; once the script is done the
  // window asks for the end, so that no wait outlasts a failing test.
  Script script;
  int events_taken = 0;
  std::vector<std::string> presented;  // the card each Present showed
  int boundaries = 0;
  int fullscreen_toggles = 0;
  std::vector<std::string> written;
  bool sound_device = true;  // whether sound that is on plays

 protected:
  double ClockSeconds() override { return 0; }
  void ModeChanged() override {}
  void AfterFrame() override {}
  void SoundAnnounced(SoundEvent /*event*/, long /*frame*/) override {}
  void WaitToFrameBoundary() override { ++boundaries; }
  void Present(const OverlayCard* card) override {
    presented.push_back(card == nullptr ? "none" : CardName(*card));
  }
  // The card's name, " (en)" after it for the English one.
  static std::string CardName(const OverlayCard& card) {
    for (const Language language : {Language::kSwedish, English()}) {
      const std::string in = language == English() ? " (en)" : "";
      if (card.pixels == HelpCard(language).pixels) return "help" + in;
      if (card.pixels == PauseCard(language).pixels) return "pause" + in;
      if (card.pixels == SaveWaitCard(language).pixels) return "save wait" + in;
      if (card.place == HelpHintCard(language).place &&
          card.pixels == HelpHintCard(language).pixels)
        return "hint" + in;
      if (card.pixels == SoundCard(SoundState::On, language).pixels) return "sound on" + in;
      if (card.pixels == SoundCard(SoundState::Off, language).pixels) return "sound off" + in;
      if (card.pixels == SoundCard(SoundState::NoDevice, language).pixels)
        return "no sound device" + in;
      if (card.pixels == ReplayCard(language).pixels) return "replay" + in;
    }
    return "other";
  }
  void TakeEvents() override {
    ++events_taken;
    if (script.empty()) {
      OnCloseAsked();
      return;
    }
    const std::vector<FakeEvent> events = script.front();
    script.pop_front();
    for (const FakeEvent& event : events) switch (event.kind) {
        case FakeEvent::Kind::Press:
          OnKeyPress({.key = event.key, .modifiers = event.modifiers},
                     KeyTextOfPcKey(event.key, event.modifiers));
          break;
        case FakeEvent::Kind::Typed:
          OnTypedText(event.text);
          break;
        case FakeEvent::Kind::Pad:
          OnPadKey(event.text, false);
          break;
        case FakeEvent::Kind::PadRepeat:
          OnPadKey(event.text, true);
          break;
        case FakeEvent::Kind::Close:
          OnCloseAsked();
          break;
      }
  }
  bool WindowOpen() const override { return CurrentMode() != VideoMode::TextScreen; }
  void ToggleFullscreen() override { ++fullscreen_toggles; }
  void WriteTerminalLine(const std::string& utf8_line) override { written.push_back(utf8_line); }
  bool SoundPlays() const override { return sound_device; }
};

// `count` times `name`: a card shown on frames one after another.
std::vector<std::string> Shown(int count, const std::string& name) {
  return std::vector<std::string>(static_cast<std::size_t>(count), name);
}

// `a` and then `b`.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A letter as a keyboard gives it: a press of no key text of its own, then
// its character.
std::vector<FakeEvent> Letter(const char* letter) { return {Press(PcKey::None), Typed(letter)}; }

TEST(WindowedDisplay, TheHelpHoldsTheFrameUntilAKeyClosesItAndTheKeyGoesNoFurther) {
  FakeWindow window;
  window.SetVideoMode(VideoMode::Mode640x480x16);
  window.script = {{Press(PcKey::F1)}, {}, {}, Letter("a"), Letter("b")};
  window.WaitVerticalRetrace();
  EXPECT_EQ(window.Frame(), 1);
  EXPECT_FALSE(window.HelpShown());
  EXPECT_EQ(window.presented, (std::vector<std::string>{"none", "help", "help", "help"}));
  EXPECT_EQ(window.boundaries, 4) << "each shown frame waits for its boundary";
  EXPECT_TRUE(window.QueuedKeys().empty()) << "the key that closed the help";
  window.WaitVerticalRetrace();
  EXPECT_EQ(window.Frame(), 2);
  EXPECT_EQ(window.QueuedKeys(), std::vector<Text>{"b"});
  EXPECT_EQ(window.presented.back(), "none");
}

TEST(WindowedDisplay, AGamepadButtonClosesTheHelpButNotItsRepeat) {
  FakeWindow window;
  window.SetVideoMode(VideoMode::Mode640x480x16);
  window.script = {{Press(PcKey::F1)}, {PadRepeat("x")}, {Pad("y")}, {Pad("z")}, {Typed("cd")}};
  window.WaitVerticalRetrace();
  EXPECT_EQ(window.presented, (std::vector<std::string>{"none", "help", "help"}));
  EXPECT_TRUE(window.QueuedKeys().empty());
  window.WaitVerticalRetrace();
  window.WaitVerticalRetrace();
  EXPECT_EQ(window.QueuedKeys(), (std::vector<Text>{"z", "c", "d"}));
}

TEST(WindowedDisplay, TheWindowKeepsItsKeysAndGivesTheGameTheRest) {
  struct Case {
    const char* name;
    bool window_open;
    std::vector<FakeEvent> events;
    std::vector<Text> queued;
    int fullscreen_toggles;
    bool sound_on;
  };
  const PcModifiers alt{.alt = true};
  for (const Case& c : {
           Case{"a letter", true, Letter("a"), {"a"}, 0, false},
           Case{"up", true, {Press(PcKey::Up)}, {kUpKey}, 0, false},
           Case{"Alt+F4", true, {Press(PcKey::F4, alt)}, {ExtendedKey(107)}, 0, false},
           Case{"Alt+Enter", true, {Press(PcKey::Enter, alt)}, {}, 1, false},
           Case{"Alt+Enter on the text screen", false, {Press(PcKey::Enter, alt)}, {}, 0, false},
           Case{"F1 on the text screen", false, {Press(PcKey::F1)}, {}, 0, false},
           Case{"F2", true, {Press(PcKey::F2)}, {}, 0, true},
           Case{"F2 twice", true, {Press(PcKey::F2), Press(PcKey::F2)}, {}, 0, false},
           Case{"enter", true, {Press(PcKey::Enter)}, {"\r"}, 0, false},
       }) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    if (c.window_open) window.SetVideoMode(VideoMode::Mode640x480x16);
    window.script = {c.events};
    window.WaitVerticalRetrace();
    EXPECT_EQ(window.QueuedKeys(), c.queued);
    EXPECT_EQ(window.fullscreen_toggles, c.fullscreen_toggles);
    EXPECT_EQ(window.SoundOn(), c.sound_on);
    EXPECT_FALSE(window.HelpShown());
    EXPECT_EQ(window.Frame(), 1);
  }
}

TEST(WindowedDisplay, AClosedWindowEndsTheProgramInOrderAtTheFramesEnd) {
  FakeWindow window;
  window.SetVideoMode(VideoMode::Mode640x480x16);
  bool action_ran = false;
  window.SetOrderlyEndAction([&] { action_ran = true; });
  window.script = {{}, {Close()}};
  window.WaitVerticalRetrace();
  try {
    window.WaitVerticalRetrace();
    ADD_FAILURE() << "the close did not end the program";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.exit_status, 0);
    EXPECT_FALSE(stop.stopped);
  }
  EXPECT_TRUE(action_ran);
  EXPECT_EQ(window.Frame(), 2);
}

TEST(WindowedDisplay, AFatalStopIsShownUntilAKeyNotOneTypedBefore) {
  struct Case {
    const char* name;
    bool window_open;
    Script script;
    int presented;  // the frames the wait showed
    bool answered;
  };
  for (const Case& c : {
           Case{"a key", true, {Letter("a"), {}, {}, Letter("b"), Letter("c")}, 3, true},
           Case{"a gamepad's button", true, {{}, {PadRepeat("x")}, {Pad("y")}}, 2, true},
           Case{"the window closed", true, {{}, {}, {Close()}}, 2, false},
           Case{"the window closed before", true, {{Close()}, Letter("a")}, 0, false},
           Case{"on the text screen", false, {Letter("a")}, 0, false},
       }) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    if (c.window_open) window.SetVideoMode(VideoMode::Mode640x480x16);
    window.script = c.script;
    try {
      window.FatalStop(kIllegalFunctionCall);
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exit_status, 1);
      EXPECT_EQ(stop.message, kIllegalFunctionCall);
    }
    EXPECT_EQ(window.presented.size(), static_cast<std::size_t>(c.presented));
    EXPECT_EQ(window.FatalStopAnswered(), c.answered);
    EXPECT_EQ(window.events_taken, c.window_open ? c.presented + 1 : 0);
    EXPECT_EQ(window.Frame(), 0) << "the wait counts no frame";
  }
}

TEST(WindowedDisplay, TheTerminalKeepsItsLastLineThatSaidSomething) {
  FakeWindow window;
  EXPECT_EQ(window.LastTerminalLine(), "");
  window.PrintText("vilbor.img saknas");
  window.PrintText("");
  EXPECT_EQ(window.written, (std::vector<std::string>{"vilbor.img saknas", ""}));
  EXPECT_EQ(window.LastTerminalLine(), "vilbor.img saknas");
}

TEST(WindowedDisplay, TheGamesPauseCardShowsUnlessTheHelpDoes) {
  FakeWindow window;
  window.SetVideoMode(VideoMode::Mode640x480x16);
  window.ShowPause(true);
  window.script = {{}, {Press(PcKey::F1)}, Letter("a")};
  window.WaitVerticalRetrace();
  window.WaitVerticalRetrace();
  EXPECT_EQ(window.presented, (std::vector<std::string>{"pause", "pause", "help"}));
}

// The window's cards are in the language set: the help, the game's pause
// and save's wait, what F2 did and the hint, Swedish until it is set.
TEST(WindowedDisplay, TheCardsAreInTheLanguageSet) {
  for (const Language language : {Language::kSwedish, English()}) {
    const std::string in = language == English() ? " (en)" : "";
    SCOPED_TRACE(std::string(LanguageCode(language)));
    FakeWindow window;
    EXPECT_EQ(window.CardLanguage(), Language::kSwedish);
    window.SetLanguage(language);
    EXPECT_EQ(window.CardLanguage(), language);
    window.SetVideoMode(VideoMode::Mode640x480x16);
    window.ShowPause(true);
    window.script = {{}, {Press(PcKey::F1)}, Letter("a")};
    window.WaitVerticalRetrace();
    window.WaitVerticalRetrace();
    window.ShowPause(false);
    window.ShowSaveWait(true);
    window.script = {{}};
    window.WaitVerticalRetrace();
    window.ShowSaveWait(false);
    window.script = {{Press(PcKey::F2)}, {}};
    window.WaitVerticalRetrace();
    window.WaitVerticalRetrace();
    EXPECT_EQ(window.presented,
              (std::vector<std::string>{"pause" + in, "pause" + in, "help" + in, "save wait" + in,
                                        "none", "sound on" + in}));
  }
}

// F2 tells for about a second what it did: sound on, off, or on with no
// device to play on. Shown from the frame after the key, over the game.
TEST(WindowedDisplay, F2ShowsWhatItDidForAboutASecond) {
  struct Case {
    const char* name;
    bool device;
    bool window_open;
    Script script;
    std::vector<std::string> presented;
  };
  const int card = static_cast<int>(kSoundCardFrames);
  for (const Case& c : {
           Case{"on",
                true,
                true,
                {{Press(PcKey::F2)}},
                Then(Shown(1, "none"), Shown(card, "sound on"))},
           Case{"on, no device",
                false,
                true,
                {{Press(PcKey::F2)}},
                Then(Shown(1, "none"), Shown(card, "no sound device"))},
           Case{"on, then off",
                true,
                true,
                {{Press(PcKey::F2)}, {}, {Press(PcKey::F2)}},
                Then(Then(Shown(1, "none"), Shown(2, "sound on")), Shown(card, "sound off"))},
           Case{"on the text screen", true, false, {{Press(PcKey::F2)}}, {}},
       }) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    window.sound_device = c.device;
    if (c.window_open) window.SetVideoMode(VideoMode::Mode640x480x16);
    window.script = c.script;
    const std::size_t frames = c.presented.size() + 2;
    while (window.script.size() < frames) window.script.emplace_back();
    for (std::size_t i = 0; i < frames; ++i) window.WaitVerticalRetrace();
    // The window shows nothing on the text screen: neither later.
    if (!c.window_open) window.SetVideoMode(VideoMode::Mode640x480x16);
    window.script = {{}, {}};
    window.WaitVerticalRetrace();
    window.WaitVerticalRetrace();
    std::vector<std::string> expected = c.presented;
    expected.resize(window.presented.size(), "none");
    EXPECT_EQ(window.presented, expected);
  }
}

// The hint of F1 stands in its corner over the title show (the game's
// 320x200 screen) the first time it shows, for a player offered it; it says
// it was shown, to be remembered.
TEST(WindowedDisplay, TheHintStandsOverTheFirstTitleShowOnly) {
  for (const bool offered : {true, false}) {
    SCOPED_TRACE(offered ? "offered" : "not offered");
    FakeWindow window;
    if (offered) window.OfferHelpHint();
    window.script = Script(20);
    const auto frames = [&window](VideoMode mode, int count) {
      window.SetVideoMode(mode);
      for (int i = 0; i < count; ++i) window.WaitVerticalRetrace();
    };
    frames(VideoMode::TextScreen, 1);
    frames(VideoMode::Mode640x480x16, 2);
    EXPECT_FALSE(window.HelpHintShown());
    frames(VideoMode::Mode320x200x256, 3);
    frames(VideoMode::Mode640x480x16, 2);
    frames(VideoMode::Mode320x200x256, 2);
    const std::vector<std::string> none(4, "none");
    EXPECT_EQ(window.presented, offered ? Then(Then(Shown(3, "none"), Shown(3, "hint")), none)
                                        : Then(Shown(6, "none"), none));
    EXPECT_EQ(window.HelpHintShown(), offered);
  }
}

// A card asked for stands its frames, counted while the window shows the
// picture; the help and the game's own cards go over it meanwhile.
TEST(WindowedDisplay, ACardAskedForStandsItsFramesOfThePicture) {
  FakeWindow window;
  window.ShowCardFor(ReplayCard(), 4);
  window.script = {{}, {}, {Press(PcKey::F1)}, Letter("a"), {}, {}, {}, {}};
  window.WaitVerticalRetrace();  // the text screen: no picture
  window.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 4; ++i) window.WaitVerticalRetrace();
  EXPECT_EQ(window.presented,
            (std::vector<std::string>{"replay", "replay", "replay", "help", "replay", "none"}));
}

}  // namespace
}  // namespace ormen
