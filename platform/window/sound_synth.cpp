/*
 * Turns sound events into square-wave samples, a block at a time. Start looks up the event's
 * segments, works out their length in samples and lets SoundVoices pick the voice to overwrite;
 * Render then adds each active voice's samples into the block and moves the sample clock on. That
 * clock is what SoundVoices compares ends against, so Start and Render must run on the same
 * synthesizer, one after the other. RenderSounds drives the same path for a recording, rendering
 * up to each start time before starting the sound.
 */
#include "platform/window/sound_synth.h"

#include <algorithm>
#include <cmath>

namespace ormen {

namespace {

// The pitches, in the key of C so that sounds that meet sound together.
constexpr double kC3 = 130.81;
constexpr double kC4 = 261.63;
constexpr double kE4 = 329.63;
constexpr double kG4 = 392.00;
constexpr double kC5 = 523.25;
constexpr double kE5 = 659.26;
constexpr double kG5 = 783.99;
constexpr double kC6 = 1046.50;

// Tens of milliseconds for what passes in a moment; the stage clear and
// Game Over, which stand for a while on the screen, a few tenths.
constexpr ToneSegment kFoodEaten[] = {{kC5, kC6, 0.040}};
constexpr ToneSegment kStageCleared[] = {
    {kC5, kC5, 0.060}, {kE5, kE5, 0.060}, {kG5, kG5, 0.060}, {kC6, kC6, 0.140}};
constexpr ToneSegment kCrash[] = {{kG4, 55.0, 0.160}};
// The 20 ms rests part the notes, which would otherwise run straight into each other.
constexpr ToneSegment kGameOver[] = {
    {kG4, kG4, 0.110}, {0, 0, 0.020}, {kE4, kE4, 0.110}, {0, 0, 0.020}, {kC4, kC4, 0.220}};
constexpr ToneSegment kMenuMove[] = {{kG5, kG5, 0.018}};
constexpr ToneSegment kMenuChoose[] = {{kG5, kG5, 0.025}, {kC6, kC6, 0.040}};
constexpr ToneSegment kLetterTyped[] = {{kC6, kC6, 0.012}};
constexpr ToneSegment kKeyRefused[] = {{kC3, kC3, 0.060}};
constexpr ToneSegment kPause[] = {{kC6, kC6, 0.040}, {kG5, kG5, 0.060}};

}  // namespace

// The spans view constant tables that last as long as the program, so a voice can keep one while
// it plays.
std::span<const ToneSegment> SoundSegments(SoundEvent event) {
  switch (event) {
    case SoundEvent::FoodEaten:
      return kFoodEaten;
    case SoundEvent::StageCleared:
      return kStageCleared;
    case SoundEvent::Crash:
      return kCrash;
    case SoundEvent::GameOver:
      return kGameOver;
    case SoundEvent::MenuMove:
      return kMenuMove;
    case SoundEvent::MenuChoose:
      return kMenuChoose;
    case SoundEvent::LetterTyped:
      return kLetterTyped;
    case SoundEvent::KeyRefused:
      return kKeyRefused;
    case SoundEvent::Pause:
      return kPause;
  }
  return {};
}

double SoundSeconds(SoundEvent event) {
  double seconds = 0;
  for (const ToneSegment& segment : SoundSegments(event)) seconds += segment.seconds;
  return seconds;
}

// Rounds each segment on its own: 0.018 s at 48000 Hz is 864 samples. Start's total and
// NextSample's steps both come from here, so the end given to SoundVoices follows the same
// rounding as the playing.
long SoundSynth::SegmentSamples(const ToneSegment& segment) const {
  return std::lround(segment.seconds * sample_rate_);
}

int SoundVoices::Take(SoundEvent event, long long now, long long length) {
  std::size_t chosen = 0;
  bool same = false;
  for (std::size_t i = 0; i < uses_.size(); ++i) {
    const Use& use = uses_[i];
    if (use.end > now && use.event == event) {
      chosen = i;
      same = true;
      break;
    }
  }
  // Ends already past count as `now`, so free voices tie and the lowest index wins: with ends 500,
  // 90, 80 and 300, 400 at now = 100, voice 1 is taken. With none free, the sound nearest its end
  // is cut short.
  if (!same) {
    // A free voice (its end passed) is the nearest its end of all.
    for (std::size_t i = 1; i < uses_.size(); ++i)
      if (std::max(uses_[i].end, now) < std::max(uses_[chosen].end, now)) chosen = i;
  }
  uses_[chosen] = Use{.event = event, .end = now + length};
  return static_cast<int>(chosen);
}

void SoundSynth::Start(SoundEvent event) {
  const std::span<const ToneSegment> segments = SoundSegments(event);
  if (segments.empty()) return;
  long length = 0;
  for (const ToneSegment& segment : segments) length += SegmentSamples(segment);
  // A fresh Voice puts segment, sample position and phase back to zero, which is what makes a
  // repeated event start over.
  voices_[static_cast<std::size_t>(choice_.Take(event, rendered_, length))] =
      Voice{.active = true, .segments = segments};
}

// Needs an active voice, since the segment index is past the list once the voice has ended; Render
// checks this before each call.
int SoundSynth::NextSample(Voice& voice) const {
  const ToneSegment& segment = voice.segments[voice.segment];
  const long length = SegmentSamples(segment);
  int sample = 0;
  // A rest skips the wave and keeps its phase; the test also keeps a zero pitch out of the
  // division below.
  if (segment.start_hz > 0 && segment.end_hz > 0) {
    const double along = length > 0 ? static_cast<double>(voice.sample_in_segment) / length : 0;
    // Equal steps in time multiply the pitch by equal factors: halfway from 523.25 to 1046.50 Hz
    // gives about 740 Hz, not the mean of 785.
    const double hz = segment.start_hz * std::pow(segment.end_hz / segment.start_hz, along);
    sample = voice.phase < 0.5 ? kSoundAmplitude : -kSoundAmplitude;
    voice.phase += hz / sample_rate_;
    // Only the fraction of a period is kept, as the 0.5 test needs. It carries into the next
    // segment, so a change of pitch doesn't restart the wave.
    voice.phase -= std::floor(voice.phase);
  }
  if (++voice.sample_in_segment >= length) {
    voice.sample_in_segment = 0;
    if (++voice.segment >= voice.segments.size()) voice.active = false;
  }
  return sample;
}

void SoundSynth::Render(std::span<std::int16_t> out) {
  std::fill(out.begin(), out.end(), std::int16_t{0});
  for (Voice& voice : voices_) {
    for (std::int16_t& sample : out) {
      if (!voice.active) break;
      // Within range: the voices' heights add up to less than full scale.
      sample = static_cast<std::int16_t>(sample + NextSample(voice));
    }
  }
  // Counts silent samples too, so voices come free on time. It moves only after the whole block,
  // so a Start between blocks counts from the next sample.
  rendered_ += static_cast<long long>(out.size());
}

bool SoundSynth::Playing() const {
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; });
}

std::vector<std::int16_t> RenderSounds(std::span<const TimedSound> sounds, double total_seconds,
                                       int sample_rate) {
  std::vector<TimedSound> ordered(sounds.begin(), sounds.end());
  // Sounds at the same time keep the order given, which decides the voices they take.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TimedSound& a, const TimedSound& b) { return a.seconds < b.seconds; });
  double end_seconds = std::max(total_seconds, 0.0);
  for (const TimedSound& sound : ordered)
    end_seconds = std::max(end_seconds, sound.seconds + SoundSeconds(sound.event));
  std::vector<std::int16_t> samples(static_cast<std::size_t>(std::ceil(end_seconds * sample_rate)));
  SoundSynth synth(sample_rate);
  std::size_t done = 0;
  for (const TimedSound& sound : ordered) {
    // Held within the buffer so the subspans stay in bounds. Sorted times make the starts never go
    // back, so start - done can't wrap below zero.
    const auto start =
        std::min(samples.size(),
                 static_cast<std::size_t>(std::lround(std::max(sound.seconds, 0.0) * sample_rate)));
    synth.Render(std::span(samples).subspan(done, start - done));
    done = start;
    synth.Start(sound.event);
  }
  synth.Render(std::span(samples).subspan(done));
  return samples;
}

}  // namespace ormen
