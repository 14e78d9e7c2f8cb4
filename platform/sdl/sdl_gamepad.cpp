/*
 * Turns SDL's controller events into key texts for one sink. OnEvent handles each event as it
 * comes, and Repeat, called once a frame after them, gives what is due while a direction stays
 * held. Both work on the same list of open pads, where each pad keeps its own d-pad and stick
 * state, so two controllers never mix their directions. Directions pass through Give, while the
 * other buttons go straight to the sink. Until Start has succeeded the list is empty and events
 * are ignored.
 */
#include "platform/sdl/sdl_gamepad.h"

#include <algorithm>

#include "platform/machine/key_texts.h"

namespace ormen {

namespace {

// None also means "not a d-pad button": OnEvent then looks the button up in KeyOfButton.
PadDirection DirectionOfButton(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadDirection::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadDirection::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadDirection::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadDirection::Right;
    default:
      return PadDirection::None;
  }
}

}  // namespace

SdlGamepads::~SdlGamepads() {
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

bool SdlGamepads::Start() {
  // A second call opens nothing again; after a failure started_ is still false, so Start can be
  // tried once more.
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  started_ = true;
  // The controllers there now also come as added events; Open takes each once.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
  return true;
}

Text SdlGamepads::KeyOfButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return KeyOfPadButton(PadButton::A);
    case SDL_CONTROLLER_BUTTON_START:
      return KeyOfPadButton(PadButton::Start);
    case SDL_CONTROLLER_BUTTON_B:
      return KeyOfPadButton(PadButton::B);
    case SDL_CONTROLLER_BUTTON_X:
      return KeyOfPadButton(PadButton::X);
    default:
      return {};
  }
}

void SdlGamepads::Open(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  // A device index shifts as controllers come and go, while the instance id stays with one
  // connection, so the id tells whether this controller is already open.
  if (Find(SDL_JoystickGetDeviceInstanceID(device_index)) != nullptr) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
  Pad pad;
  pad.id = SDL_JoystickInstanceID(joystick);
  pad.controller = controller;
  pads_.push_back(pad);
}

void SdlGamepads::Close(SDL_JoystickID id) {
  const auto pad =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (pad == pads_.end()) return;
  SDL_GameControllerClose(pad->controller);
  pads_.erase(pad);
}

// The pointer holds only until pads_ grows or shrinks, so it is used within one event and not
// kept.
SdlGamepads::Pad* SdlGamepads::Find(SDL_JoystickID id) {
  for (Pad& pad : pads_)
    if (pad.id == id) return &pad;
  return nullptr;
}

// A direction of None means no key is due, so callers pass on every result unchecked.
void SdlGamepads::Give(const PadKey& key) {
  if (key.direction != PadDirection::None) sink_(ArrowKeyOf(key.direction), key.repeat);
}

void SdlGamepads::SettleSticks(std::uint64_t now_ms) {
  for (Pad& pad : pads_)
    if (pad.stick.Pending()) Give(pad.stick.Settle(now_ms));
}

void SdlGamepads::OnEvent(const SDL_Event& event, std::uint64_t now_ms) {
  if (!started_) return;
  // A report's axes come one event each, the other stick's and the triggers'
  // maybe between the stick's two: a stick is read at the next event that is
  // no axis's (or its own axis again, or the frame's end).
  if (event.type != SDL_CONTROLLERAXISMOTION) SettleSticks(now_ms);
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(event.cdevice.which);  // a device index
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(event.cdevice.which);  // an instance
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      if (pad == nullptr) break;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      if (const PadDirection direction = DirectionOfButton(event.cbutton.button);
          direction != PadDirection::None) {
        if (down)
          pad->dpad.Press(direction);
        else
          pad->dpad.Release(direction);
        // Stepped on release as well as on press, so that the repeat learns at once what is still
        // held.
        Give(pad->dpad_repeat.Step(pad->dpad.Held(), now_ms));
      } else if (down) {
        const Text key = KeyOfButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
        // Only a press reaches this, and never as a repeat: holding A gives one Enter.
        if (!key.empty()) sink_(key, false);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(event.caxis.which);
      if (pad == nullptr) break;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        Give(pad->stick.MoveX(event.caxis.value, now_ms));
      else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        Give(pad->stick.MoveY(event.caxis.value, now_ms));
      break;
    }
    default:
      break;
  }
}

void SdlGamepads::Repeat(std::uint64_t now_ms) {
  for (Pad& pad : pads_) {
    // A direction held still sends no new events, so its repeats can come only from this call.
    Give(pad.dpad_repeat.Step(pad.dpad.Held(), now_ms));
    // Pending() is not asked here, unlike in SettleSticks: a stick without a new move may still
    // have a repeat due.
    Give(pad.stick.Settle(now_ms));
  }
}

}  // namespace ormen
