// The game's sounds as a PC speaker makes them: each SoundEvent is a short
// list of square-wave segments (a tone, a sweep from one pitch to another,
// or a rest), synthesized at run time into 16-bit mono PCM. Sounds that
// overlap are mixed: each plays on to its end, their samples added, on a few
// voices whose sum never leaves the 16-bit range. An event that starts again
// while it plays starts over on its own voice rather than adding to itself.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/sound_events.h"

namespace ormen {

// A square wave whose pitch moves from start_hz to end_hz over the segment
// (evenly in pitch, so a sweep sounds even); equal ends are a steady tone,
// 0 Hz a rest.
struct ToneSegment {
  double start_hz;
  double end_hz;
  double seconds;
};

// The segments of an event's sound, in order.
std::span<const ToneSegment> SoundSegments(SoundEvent event);
// The whole length of an event's sound.
double SoundSeconds(SoundEvent event);

// The rate the game's sound is made at, the square wave's height (under a
// fifth of full scale: a square wave is loud for its height) and the sounds
// that play at once: all of them together stay below full scale, so the mix
// is a plain sum that never clips.
inline constexpr int kSoundSampleRate = 48000;
inline constexpr std::int16_t kSoundAmplitude = 6000;
inline constexpr int kSoundVoices = 5;
static_assert(kSoundVoices * kSoundAmplitude <= 32767);

// Which voice each new sound plays on, by the time each voice's sound ends
// (in any unit, the same for `now` and `length`): the voice that plays the
// same event now (it starts over), else a free one, else the one nearest its
// end. The window's synthesizer counts in samples, the page in milliseconds.
class SoundVoices {
 public:
  // The voice `event` takes at `now`, playing for `length` from then.
  int Take(SoundEvent event, long long now, long long length);

 private:
  struct Use {
    SoundEvent event = SoundEvent::FoodEaten;
    long long end = 0;  // free from then on
  };
  std::array<Use, kSoundVoices> uses_{};
};

// Sounds playing now, rendered a block at a time. No allocation after
// construction: the window's audio thread runs it.
class SoundSynth {
 public:
  static constexpr int kMaxVoices = kSoundVoices;

  explicit SoundSynth(int sample_rate = kSoundSampleRate) : sample_rate_(sample_rate) {}

  // The event's sound begins with the next sample rendered, on the voice
  // SoundVoices gives it: the same event playing starts over.
  void Start(SoundEvent event);
  // The next samples of all sounds playing, mixed (silence when none).
  void Render(std::span<std::int16_t> out);
  bool Playing() const;

 private:
  struct Voice {
    bool active = false;
    std::span<const ToneSegment> segments;
    std::size_t segment = 0;
    long sample_in_segment = 0;
    double phase = 0;  // of the square wave, in periods [0, 1)
  };
  // One sample of a voice, then a step on; ends the voice after its last.
  int NextSample(Voice& voice) const;
  long SegmentSamples(const ToneSegment& segment) const;

  int sample_rate_;
  long long rendered_ = 0;  // samples rendered so far: the voices' clock
  SoundVoices choice_;
  std::array<Voice, kMaxVoices> voices_{};
};

// An event at its time from the start of a recording.
struct TimedSound {
  SoundEvent event;
  double seconds;
};

// The sounds at their times rendered into `total_seconds` of PCM (longer
// when a sound would be cut off at the end), mixed where they overlap.
std::vector<std::int16_t> RenderSounds(std::span<const TimedSound> sounds, double total_seconds,
                                       int sample_rate = kSoundSampleRate);

}  // namespace ormen
