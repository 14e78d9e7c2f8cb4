// The game's sounds through SDL's audio: a device opened only while sound is
// on, fed by a callback that runs the synthesizer (platform/window/sound_synth.h).
// The game's thread hands events over through a lock-free queue, so that
// Play never waits; the device's small buffer (512 samples at 48 kHz, 10.7 ms)
// lets an event's sound leave within about 25 ms of its announcement.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/sound_events.h"
#include "platform/window/sound_synth.h"

namespace ormen {

inline constexpr int kAudioBufferSamples = 512;

class SdlAudio {
 public:
  // Starts SDL's audio and opens the default device, playing silence until
  // an event; null, with SDL's reason in `error`, when there is none.
  // ALSA's own lines on standard error are quieted while it opens.
  static std::unique_ptr<SdlAudio> Open(std::string& error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // The event's sound starts with the device's next buffer. Never waits; an
  // event beyond the queue's room (more than a buffer's worth at once) is
  // dropped.
  void Play(SoundEvent event);

 private:
  SdlAudio() = default;
  static void Fill(void* self, Uint8* stream, int length);

  static constexpr std::uint32_t kQueueSize = 32;
  SDL_AudioDeviceID device_ = 0;
  SoundSynth synth_;  // the callback's alone
  std::array<std::atomic<SoundEvent>, kQueueSize> queue_{};
  std::atomic<std::uint32_t> written_{0};  // by Play
  std::atomic<std::uint32_t> read_{0};     // by the callback
};

}  // namespace ormen
