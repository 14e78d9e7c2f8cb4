// The game's sounds as a PC speaker makes them: each SoundEvent is a short
// list of square-wave segments (a tone, a sweep from one pitch to another,
// or a rest), synthesized at run time into 16-bit mono PCM. Sounds that
// overlap are mixed: each plays on to its end, their samples added.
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

// The rate the game's sound is made at, and the square wave's height: under
// a fifth of full scale (a square wave is loud for its height), so that up to
// five sounds mixed stay below clipping; more are clipped.
inline constexpr int kSoundSampleRate = 48000;
inline constexpr std::int16_t kSoundAmplitude = 6000;

// Sounds playing now, rendered a block at a time. No allocation after
// construction: the window's audio thread runs it.
class SoundSynth {
 public:
  static constexpr int kMaxVoices = 8;

  explicit SoundSynth(int sample_rate = kSoundSampleRate) : sample_rate_(sample_rate) {}

  // The event's sound begins with the next sample rendered. With every
  // voice busy, the one nearest its end gives way.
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
