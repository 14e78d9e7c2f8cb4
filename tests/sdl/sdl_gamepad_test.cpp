// Gamepads in the real window on a virtual X server, played on SDL's virtual
// game controllers: the d-pad, the stick and the buttons as the game's keys,
// the repeat of a held direction, and controllers plugged in and out.
//
// A virtual controller's buttons and axes are bound by SDL in the order of
// SDL_GameControllerButton and SDL_GameControllerAxis, skipping those its
// masks leave out; the pads here leave some out, so a raw index is not the
// controller's number of the button. The test asks SDL for each binding and
// drives the raw button, axis or hat it is bound to.
#include "platform/sdl/sdl_gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/machine/key_texts.h"
#include "platform/machine/program_end.h"
#include "platform/sdl/sdl_display.h"
#include "platform/window/gamepad_repeat.h"
#include "tests/sdl/sdl_events.h"

namespace ormen {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

const Text kTabKey(1, '\t');

constexpr Uint32 Bit(int index) { return Uint32{1} << index; }

// The buttons of the pads: no Back, Guide, stick buttons or shoulders, so that
// Start is the raw button 4 and the d-pad the raw buttons 5 to 8.
constexpr Uint32 kPadButtons =
    Bit(SDL_CONTROLLER_BUTTON_A) | Bit(SDL_CONTROLLER_BUTTON_B) | Bit(SDL_CONTROLLER_BUTTON_X) |
    Bit(SDL_CONTROLLER_BUTTON_Y) | Bit(SDL_CONTROLLER_BUTTON_START) |
    Bit(SDL_CONTROLLER_BUTTON_DPAD_UP) | Bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN) |
    Bit(SDL_CONTROLLER_BUTTON_DPAD_LEFT) | Bit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
constexpr int kPadButtonCount = 9;
// Both sticks and both triggers.
constexpr Uint32 kPadAxes = Bit(SDL_CONTROLLER_AXIS_LEFTX) | Bit(SDL_CONTROLLER_AXIS_LEFTY) |
                            Bit(SDL_CONTROLLER_AXIS_RIGHTX) | Bit(SDL_CONTROLLER_AXIS_RIGHTY) |
                            Bit(SDL_CONTROLLER_AXIS_TRIGGERLEFT) |
                            Bit(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
constexpr int kPadAxisCount = 6;

int DeviceIndexOf(SDL_JoystickID id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

// A virtual controller, plugged in while it lives. Its state changes reach the
// game at the next frame, when the display pumps SDL's events.
class VirtualPad {
 public:
  // The pad of kPadButtons and kPadAxes, with a mapping of SDL's own.
  explicit VirtualPad(const char* name = "Ormen test pad") { Attach(Desc(name, 0)); }

  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // A pad whose d-pad is its hat 0, as many a USB pad has it, with a mapping
  // added for it: the virtual driver's own binds no hat.
  static std::unique_ptr<VirtualPad> WithHat() {
    const char* name = "Ormen test pad with a hat";
    SDL_VirtualJoystickDesc desc = Desc(name, 1);
    desc.button_mask = Bit(SDL_CONTROLLER_BUTTON_A) | Bit(SDL_CONTROLLER_BUTTON_B);
    desc.nbuttons = 2;
    desc.axis_mask = Bit(SDL_CONTROLLER_AXIS_LEFTX) | Bit(SDL_CONTROLLER_AXIS_LEFTY);
    desc.naxes = 2;
    // A USB id of its own (on SDL's virtual bus, so no real pad's mapping
    // matches): a GUID without one carries the name instead, and SDL 2.26
    // then fails to find a mapping added for it.
    desc.vendor_id = 0x1209;
    desc.product_id = 0x4f52;
    // Its GUID, from a first plug, for the mapping.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    SDL_JoystickDetachVirtual(index);
    const std::string mapping = std::string(guid) + "," + name +
                                ",a:b0,b:b1,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
                                "leftx:a0,lefty:a1,";
    EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
    auto pad = std::unique_ptr<VirtualPad>(new VirtualPad(Unplugged{}));
    pad->Attach(desc);
    return pad;
  }

  SDL_GameController* Controller() const { return controller_; }

  void Press(SDL_GameControllerButton button) { SetButton(button, true); }
  void Release(SDL_GameControllerButton button) { SetButton(button, false); }
  void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(controller_, axis);
    ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_AXIS);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, bind.value.axis, value), 0) << SDL_GetError();
  }
  void SetStick(Sint16 x, Sint16 y) {
    SetAxis(SDL_CONTROLLER_AXIS_LEFTX, x);
    SetAxis(SDL_CONTROLLER_AXIS_LEFTY, y);
  }

  void Unplug() {
    if (controller_ == nullptr) return;
    SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(DeviceIndexOf(id_));
  }

 private:
  struct Unplugged {};
  explicit VirtualPad(Unplugged) {}

  static SDL_VirtualJoystickDesc Desc(const char* name, int hats) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = kPadAxisCount;
    desc.nbuttons = kPadButtonCount;
    desc.nhats = static_cast<Uint16>(hats);
    desc.button_mask = kPadButtons;
    desc.axis_mask = kPadAxes;
    desc.name = name;
    return desc;
  }

  void Attach(const SDL_VirtualJoystickDesc& desc) {
    // The display starts the subsystem; a pad plugged in before it needs it too.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    controller_ = SDL_GameControllerOpen(index);
    ASSERT_NE(controller_, nullptr) << SDL_GetError();
    joystick_ = SDL_GameControllerGetJoystick(controller_);
  }

  void SetButton(SDL_GameControllerButton button, bool down) {
    const SDL_GameControllerButtonBind bind =
        SDL_GameControllerGetBindForButton(controller_, button);
    switch (bind.bindType) {
      case SDL_CONTROLLER_BINDTYPE_BUTTON:
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, bind.value.button,
                                               down ? SDL_PRESSED : SDL_RELEASED),
                  0)
            << SDL_GetError();
        break;
      case SDL_CONTROLLER_BINDTYPE_HAT:
        if (down)
          hat_ |= static_cast<Uint8>(bind.value.hat.hat_mask);
        else
          hat_ &= static_cast<Uint8>(~bind.value.hat.hat_mask);
        ASSERT_EQ(SDL_JoystickSetVirtualHat(joystick_, bind.value.hat.hat, hat_), 0)
            << SDL_GetError();
        break;
      default:
        FAIL() << "button " << button << " is bound to nothing";
    }
  }

  SDL_JoystickID id_ = -1;
  SDL_GameController* controller_ = nullptr;
  SDL_Joystick* joystick_ = nullptr;
  Uint8 hat_ = SDL_HAT_CENTERED;
};

// The keys waiting after one frame.
std::vector<std::string> KeysAfterAFrame(SdlDisplay& display) {
  display.WaitVerticalRetrace();
  std::vector<std::string> keys;
  while (display.KeyWaiting()) keys.push_back(display.PollKey());
  return keys;
}

std::vector<std::string> KeysAfterFrames(SdlDisplay& display, int frames) {
  std::vector<std::string> keys;
  for (int i = 0; i < frames; ++i)
    for (std::string& key : KeysAfterAFrame(display)) keys.push_back(std::move(key));
  return keys;
}

using Keys = std::vector<std::string>;

// Gives `window` the keyboard focus and waits (up to a second) until SDL has
// it there. Pads are for the window with the focus: SDL hands a program with
// windows but none focused no presses, and the game takes no pad keys into a
// window in the background. On the bare X server the focus follows the
// pointer, which starts over the display's window, until a test moves it.
bool TakeTheFocus(SdlDisplay& display, SDL_Window* window) {
  if (SDL_GetKeyboardFocus() != window) SDL_SetWindowInputFocus(window);
  for (int i = 0; i < 60 && SDL_GetKeyboardFocus() != window; ++i) display.WaitVerticalRetrace();
  while (display.KeyWaiting()) display.PollKey();
  return SDL_GetKeyboardFocus() == window;
}

// A display with its window open and its first frames run.
class SdlGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.SetVideoMode(VideoMode::Mode640x480x16);
    ASSERT_NE(display_.Window(), nullptr);
    ASSERT_TRUE(KeysAfterFrames(display_, 3).empty());
    ASSERT_TRUE(TakeTheFocus(display_, display_.Window()));
  }
  SdlDisplay display_;
};

TEST_F(SdlGamepad, TheVirtualPadIsBoundAsItsMasksSay) {
  VirtualPad pad;
  auto button = [&](SDL_GameControllerButton b) {
    const SDL_GameControllerButtonBind bind =
        SDL_GameControllerGetBindForButton(pad.Controller(), b);
    EXPECT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
    return bind.value.button;
  };
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A), 0);
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_START), 4);
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_UP), 5);
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), 8);
  EXPECT_EQ(
      SDL_GameControllerGetBindForButton(pad.Controller(), SDL_CONTROLLER_BUTTON_BACK).bindType,
      SDL_CONTROLLER_BINDTYPE_NONE);
  // And what the test drives is what the controller reads.
  pad.Press(SDL_CONTROLLER_BUTTON_START);
  pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
  SDL_GameControllerUpdate();
  EXPECT_EQ(SDL_GameControllerGetButton(pad.Controller(), SDL_CONTROLLER_BUTTON_START), 1);
  EXPECT_EQ(SDL_GameControllerGetButton(pad.Controller(), SDL_CONTROLLER_BUTTON_Y), 0);
  EXPECT_EQ(SDL_GameControllerGetAxis(pad.Controller(), SDL_CONTROLLER_AXIS_LEFTY), -20000);
  EXPECT_EQ(SDL_GameControllerGetAxis(pad.Controller(), SDL_CONTROLLER_AXIS_LEFTX), 0);
}

TEST_F(SdlGamepad, TheButtonsAreEnterEscTabAndEnter) {
  VirtualPad pad;  // plugged in after the display started
  struct Case {
    SDL_GameControllerButton button;
    Keys keys;
  };
  for (const Case& c :
       {Case{SDL_CONTROLLER_BUTTON_A, {kEnterKey}}, Case{SDL_CONTROLLER_BUTTON_B, {kEscKey}},
        Case{SDL_CONTROLLER_BUTTON_X, {kTabKey}}, Case{SDL_CONTROLLER_BUTTON_START, {kEnterKey}},
        Case{SDL_CONTROLLER_BUTTON_Y, {}}}) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    pad.Press(c.button);
    EXPECT_EQ(KeysAfterAFrame(display_), c.keys);
    // Held past the repeat delay, a button gives no more; released, nothing.
    EXPECT_TRUE(KeysAfterFrames(display_, 30).empty());
    pad.Release(c.button);
    EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  }
  // Pressed and released within one frame: still the key.
  pad.Press(SDL_CONTROLLER_BUTTON_B);
  SDL_PumpEvents();
  pad.Release(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kEscKey});
}

TEST_F(SdlGamepad, TheDpadIsTheArrowKeys) {
  VirtualPad pad;
  struct Case {
    SDL_GameControllerButton button;
    Text key;
  };
  for (const Case& c : {Case{SDL_CONTROLLER_BUTTON_DPAD_UP, kUpKey},
                        Case{SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDownKey},
                        Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeftKey},
                        Case{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRightKey}}) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    pad.Press(c.button);
    EXPECT_EQ(KeysAfterAFrame(display_), Keys{c.key});
    EXPECT_TRUE(KeysAfterFrames(display_, 5).empty()) << "before the repeat";
    pad.Release(c.button);
    EXPECT_TRUE(KeysAfterFrames(display_, 2).empty());
  }
  // A second direction pressed while the first is held is a key of its own.
  pad.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kLeftKey});
  pad.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kUpKey});
  pad.Release(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.Release(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_TRUE(KeysAfterFrames(display_, 2).empty());
}

TEST_F(SdlGamepad, ADpadOnAHatIsTheArrowKeysToo) {
  const std::unique_ptr<VirtualPad> pad = VirtualPad::WithHat();
  ASSERT_EQ(SDL_GameControllerGetBindForButton(pad->Controller(), SDL_CONTROLLER_BUTTON_DPAD_LEFT)
                .bindType,
            SDL_CONTROLLER_BINDTYPE_HAT);
  EXPECT_TRUE(KeysAfterFrames(display_, 2).empty());
  pad->Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kLeftKey});
  pad->Release(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  pad->Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kDownKey});
  pad->Release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pad->Press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kEnterKey});
}

TEST_F(SdlGamepad, TheStickGivesOneArrowPerPushBeyondTheDeadZone) {
  VirtualPad pad;
  // Inside the dead zone, in any direction: nothing.
  for (const auto& [x, y] : {std::pair{kStickDeadZone - 1, 0}, std::pair{0, 1 - kStickDeadZone},
                             std::pair{12000, 12000}, std::pair{-15000, -15000}}) {
    pad.SetStick(static_cast<Sint16>(x), static_cast<Sint16>(y));
    EXPECT_TRUE(KeysAfterFrames(display_, 2).empty()) << x << ", " << y;
  }
  struct Case {
    int x, y;
    Text key;
  };
  for (const Case& c :
       {Case{kStickDeadZone, 0, kRightKey}, Case{-32768, 0, kLeftKey}, Case{0, -20000, kUpKey},
        Case{0, 32767, kDownKey}, Case{-30000, 25000, kLeftKey}, Case{25000, -30000, kUpKey}}) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    pad.SetStick(static_cast<Sint16>(c.x), static_cast<Sint16>(c.y));
    EXPECT_EQ(KeysAfterAFrame(display_), Keys{c.key});
    // Held out there, the other axis moved about: nothing more.
    if (std::abs(c.x) > std::abs(c.y))
      pad.SetStick(static_cast<Sint16>(c.x), 3000);
    else
      pad.SetStick(-3000, static_cast<Sint16>(c.y));
    EXPECT_TRUE(KeysAfterFrames(display_, 5).empty());
    pad.SetStick(0, 0);
    EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  }
  // Rolled from up to right without coming back: a key for each direction.
  pad.SetStick(0, -30000);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kUpKey});
  pad.SetStick(20000, -25000);
  EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  pad.SetStick(25000, -20000);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kRightKey});
  // Back into the zone and out again the same way: a new push.
  pad.SetStick(10000, 0);
  EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  pad.SetStick(30000, 0);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kRightKey});
  pad.SetStick(0, 0);
  // The right stick and the triggers give nothing.
  pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, 30000);
  pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, -30000);
  pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  EXPECT_TRUE(KeysAfterFrames(display_, 3).empty());
}

// Holds a direction for `seconds` and tells when each key came, counted from
// just before the direction was pushed.
struct Timed {
  double seconds;
  std::string key;
};
std::vector<Timed> HoldFor(SdlDisplay& display, double seconds, const std::function<void()>& push) {
  std::vector<Timed> keys;
  const auto start = Clock::now();
  push();
  while (SecondsSince(start) < seconds)
    for (std::string& key : KeysAfterAFrame(display)) keys.push_back({SecondsSince(start), key});
  return keys;
}

void ExpectARepeatLikeAKeyboards(const std::vector<Timed>& keys, const Text& key, double held) {
  ASSERT_GE(keys.size(), 2u);
  for (const Timed& k : keys) EXPECT_EQ(k.key, key);
  EXPECT_LT(keys[0].seconds, 0.1) << "the push at once";
  // Nothing before the delay is over; a late frame may delay the first repeat.
  const double delay = kPadRepeatDelayMs / 1000.0;
  EXPECT_GE(keys[1].seconds, delay - 0.002);
  EXPECT_LT(keys[1].seconds, delay + 0.15);
  // Then the steady rate: about 28 a second.
  const double span = keys.back().seconds - keys[1].seconds;
  const double rate = static_cast<double>(keys.size() - 2) / span;
  EXPECT_GT(rate, 22.0) << keys.size() << " keys";
  EXPECT_LT(rate, 32.0) << keys.size() << " keys";
  EXPECT_GT(keys.size(), static_cast<std::size_t>((held - delay) * 20));
}

TEST_F(SdlGamepad, AHeldDirectionRepeatsAfterTheDelay) {
  VirtualPad pad;
  EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  const double held = 1.2;
  {
    SCOPED_TRACE("d-pad");
    const std::vector<Timed> keys =
        HoldFor(display_, held, [&] { pad.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN); });
    ExpectARepeatLikeAKeyboards(keys, kDownKey, held);
    pad.Release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(KeysAfterFrames(display_, 30).empty()) << "released: the repeat stops";
  }
  {
    SCOPED_TRACE("stick");
    const std::vector<Timed> keys = HoldFor(display_, held, [&] { pad.SetStick(-25000, 0); });
    ExpectARepeatLikeAKeyboards(keys, kLeftKey, held);
    pad.SetStick(-4000, 0);
    EXPECT_TRUE(KeysAfterFrames(display_, 30).empty()) << "in the dead zone: the repeat stops";
  }
  {
    SCOPED_TRACE("a change of direction starts the delay again");
    // Down held for most of the delay, then Left: Left's repeat waits the
    // whole delay from the change.
    const std::vector<Timed> down = HoldFor(display_, 0.3, [&] { pad.SetStick(0, 25000); });
    EXPECT_EQ(down.size(), 1u);
    const std::vector<Timed> keys = HoldFor(display_, 0.7, [&] { pad.SetStick(-25000, 2000); });
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, kLeftKey);
    EXPECT_LT(keys[0].seconds, 0.1);
    for (std::size_t i = 1; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].key, kLeftKey);
      EXPECT_GE(keys[i].seconds, kPadRepeatDelayMs / 1000.0 - 0.002);
    }
    pad.SetStick(0, 0);
    EXPECT_TRUE(KeysAfterFrames(display_, 2).empty());
  }
}

TEST_F(SdlGamepad, SeveralControllersAllPlayAndOneUnpluggedLeavesTheOthers) {
  auto first = std::make_unique<VirtualPad>("Ormen test pad 1");
  VirtualPad second("Ormen test pad 2");
  first->Press(SDL_CONTROLLER_BUTTON_A);
  second.Press(SDL_CONTROLLER_BUTTON_B);
  // Both in one frame, in the order SDL reads the pads.
  Keys both = KeysAfterAFrame(display_);
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (Keys{kEnterKey, kEscKey}));
  // Each its own direction: each its own push.
  first->Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kUpKey});
  second.SetStick(0, -30000);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kUpKey});
  first->Release(SDL_CONTROLLER_BUTTON_DPAD_UP);
  second.SetStick(0, 0);
  EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  // Unplugged while its direction is held: no more repeats from it.
  first->Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kRightKey});
  first.reset();
  EXPECT_TRUE(KeysAfterFrames(display_, 40).empty());
  second.Press(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kTabKey});
  // Plugged in again: it plays again.
  VirtualPad again("Ormen test pad 1");
  again.Press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kEnterKey});
}

TEST_F(SdlGamepad, TheKeyboardPlaysBesideIt) {
  VirtualPad pad;
  testing::PushKeyDown(SDL_SCANCODE_ESCAPE);
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(KeysAfterAFrame(display_), (Keys{kEscKey, kEnterKey}));
  testing::PushKeyDown(SDL_SCANCODE_UP);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kUpKey});
}

TEST_F(SdlGamepad, AWindowInTheBackgroundTakesNoPadKeys) {
  VirtualPad pad;
  SDL_Window* other = SDL_CreateWindow("another program", 0, 0, 200, 150, SDL_WINDOW_SHOWN);
  ASSERT_NE(other, nullptr) << SDL_GetError();
  ASSERT_TRUE(TakeTheFocus(display_, other));
  // SDL passes these on, another window of the program having the focus;
  // the game's window has not.
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  pad.SetStick(0, -30000);
  EXPECT_TRUE(KeysAfterFrames(display_, 40).empty()) << "not even the repeats";
  pad.Release(SDL_CONTROLLER_BUTTON_A);
  pad.SetStick(0, 0);
  EXPECT_TRUE(KeysAfterAFrame(display_).empty());
  ASSERT_TRUE(TakeTheFocus(display_, display_.Window()));
  SDL_DestroyWindow(other);
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kEnterKey});
  pad.SetStick(0, -30000);
  EXPECT_EQ(KeysAfterAFrame(display_), Keys{kUpKey});
}

TEST(SdlGamepadAtStart, AControllerPresentBeforeTheDisplayPlays) {
  VirtualPad pad;
  // Its added event is gone: the display finds it by looking.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_CONTROLLERDEVICEREMAPPED);
  SdlGamepads gamepads([](const Text&, bool) {});
  ASSERT_TRUE(gamepads.Start());
  EXPECT_GE(gamepads.Count(), 1);

  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  EXPECT_TRUE(KeysAfterFrames(display, 2).empty());
  ASSERT_TRUE(TakeTheFocus(display, display.Window()));
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(KeysAfterAFrame(display), Keys{kEnterKey});
  pad.SetStick(0, 30000);
  EXPECT_EQ(KeysAfterAFrame(display), Keys{kDownKey});
}

TEST(SdlGamepads, OpensEachControllerOnceAndClosesTheUnplugged) {
  std::vector<std::pair<Text, bool>> keys;
  SdlGamepads gamepads([&](const Text& key, bool repeat) { keys.emplace_back(key, repeat); });
  ASSERT_TRUE(gamepads.Start());
  auto pump = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) gamepads.OnEvent(event, SDL_GetTicks64());
  };
  pump();
  const int before = gamepads.Count();
  auto first = std::make_unique<VirtualPad>("Ormen test pad 1");
  pump();
  EXPECT_EQ(gamepads.Count(), before + 1);
  VirtualPad second("Ormen test pad 2");
  pump();
  EXPECT_EQ(gamepads.Count(), before + 2);
  EXPECT_TRUE(gamepads.Start()) << "started once; nothing opened twice";
  EXPECT_EQ(gamepads.Count(), before + 2);
  first.reset();
  pump();
  EXPECT_EQ(gamepads.Count(), before + 1);

  // The d-pad held: the push, then repeats once due.
  second.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  pump();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], std::pair(kLeftKey, false));
  const std::uint64_t pushed = SDL_GetTicks64();
  gamepads.Repeat(pushed + kPadRepeatDelayMs - 20);
  EXPECT_EQ(keys.size(), 1u);
  gamepads.Repeat(pushed + kPadRepeatDelayMs + 1);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], std::pair(kLeftKey, true));
  second.Unplug();
  pump();
  EXPECT_EQ(gamepads.Count(), before);
  gamepads.Repeat(pushed + 10 * kPadRepeatDelayMs);
  EXPECT_EQ(keys.size(), 2u) << "an unplugged pad repeats nothing";
}

TEST(SdlGamepadFatalStop, AButtonEndsTheWaitOfAFatalStop) {
  SdlDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  VirtualPad pad;
  ASSERT_TRUE(TakeTheFocus(display, display.Window()));  // and the display opens the pad
  const auto start = Clock::now();
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pad.Press(SDL_CONTROLLER_BUTTON_B);
  });
  const ProgramResult result = RunToEnd(display, [&] { display.SetColour(16); });
  answer.join();
  EXPECT_GT(SecondsSince(start), 0.28);
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.message, "Illegal function call");
}

}  // namespace
}  // namespace ormen
