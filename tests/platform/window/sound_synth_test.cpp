// The synthesizer of the game's sounds, measured on its PCM: each event's
// pitches by the square wave's zero crossings and its length in samples,
// the mixing of sounds that overlap, a block-wise render, and the WAV file.
#include "platform/window/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/wav_file.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

constexpr int kRate = kSoundSampleRate;

// The frequency of a square wave in [first, last) from its sign changes:
// the half periods between the first change and the last. 0 for silence.
double MeasuredHz(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last) {
  long changes = 0;
  std::size_t first_change = 0;
  std::size_t last_change = 0;
  for (std::size_t i = first + 1; i < last && i < samples.size(); ++i) {
    // Zero samples count on neither side, so the step from a rest into a tone is no sign change.
    // Only a direct jump between the wave's two levels is one.
    if ((samples[i - 1] < 0) != (samples[i] < 0) && samples[i - 1] != 0 && samples[i] != 0) {
      if (changes == 0) first_change = i;
      last_change = i;
      ++changes;
    }
  }
  // A single change bounds no half period, and going on with one would divide by zero.
  if (changes < 2) return 0;
  // n changes bound n - 1 half periods. Three changes 100 samples apart span 200 samples and give
  // 2 * kRate / 400, one period in 200 samples.
  return static_cast<double>(changes - 1) * kRate / (2.0 * (last_change - first_change));
}

bool Silent(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last) {
  // Only `last` is cut to the samples there are, so `first` must not lie past their end. An empty
  // range counts as silent.
  return std::all_of(samples.begin() + static_cast<long>(first),
                     samples.begin() + static_cast<long>(std::min(last, samples.size())),
                     [](std::int16_t s) { return s == 0; });
}

// What each sound is meant to be: its segments' pitches (from, to; 0 a rest)
// and lengths in milliseconds.
struct Meant {
  double from_hz;
  double to_hz;
  double ms;
};
struct SoundCase {
  SoundEvent event;
  std::vector<Meant> segments;
};

// One entry for each event, which the first test checks by the count. A pitch of 0 marks a rest,
// and two different pitches mark a sweep. A sound changed in the synthesizer has to be changed
// here too.
const SoundCase kSounds[] = {
    {SoundEvent::FoodEaten, {{523.25, 1046.5, 40}}},
    {SoundEvent::StageCleared,
     {{523.25, 523.25, 60}, {659.26, 659.26, 60}, {783.99, 783.99, 60}, {1046.5, 1046.5, 140}}},
    {SoundEvent::Crash, {{392, 55, 160}}},
    {SoundEvent::GameOver,
     {{392, 392, 110}, {0, 0, 20}, {329.63, 329.63, 110}, {0, 0, 20}, {261.63, 261.63, 220}}},
    {SoundEvent::MenuMove, {{783.99, 783.99, 18}}},
    {SoundEvent::MenuChoose, {{783.99, 783.99, 25}, {1046.5, 1046.5, 40}}},
    {SoundEvent::LetterTyped, {{1046.5, 1046.5, 12}}},
    {SoundEvent::KeyRefused, {{130.81, 130.81, 60}}},
    {SoundEvent::Pause, {{1046.5, 1046.5, 40}, {783.99, 783.99, 60}}},
};

// Rounds to the nearest sample. The segments are rounded one by one and then added, so a sound's
// expected length is the sum of rounded lengths.
std::size_t Samples(double ms) { return static_cast<std::size_t>(std::lround(ms * kRate / 1000)); }

TEST(SoundSynth, EverySoundHasItsPitchesAndLengths) {
  ASSERT_EQ(std::size(kSounds), static_cast<std::size_t>(kSoundEventCount));
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(SoundEventName(c.event));
    const TimedSound sound{c.event, 0};
    const std::vector<std::int16_t> pcm = RenderSounds({&sound, 1}, 0);
    std::size_t start = 0;
    for (const Meant& meant : c.segments) {
      SCOPED_TRACE(meant.from_hz);
      const std::size_t length = Samples(meant.ms);
      // A rest is checked sample by sample, because MeasuredHz also gives 0 for a constant level
      // that is not silence.
      if (meant.from_hz == 0) {
        EXPECT_TRUE(Silent(pcm, start, start + length));
      } else if (meant.from_hz == meant.to_hz) {
        // A tenth off each end, where a half period may be cut.
        EXPECT_NEAR(MeasuredHz(pcm, start + length / 10, start + length - length / 10),
                    meant.from_hz, meant.from_hz * 0.02);
      } else {
        // A sweep: the first and the last quarter lie between its ends.
        const double low = std::min(meant.from_hz, meant.to_hz) * 0.97;
        const double high = std::max(meant.from_hz, meant.to_hz) * 1.03;
        const double head = MeasuredHz(pcm, start, start + length / 4);
        const double tail = MeasuredHz(pcm, start + 3 * length / 4, start + length);
        EXPECT_GE(std::min(head, tail), low);
        EXPECT_LE(std::max(head, tail), high);
        // The pitch must really travel, not just stay between the ends: for the food's 523.25 Hz
        // of range, the two quarters must differ by more than 209 Hz.
        EXPECT_GT(std::abs(head - tail), std::abs(meant.from_hz - meant.to_hz) * 0.4);
        EXPECT_EQ(head < tail, meant.from_hz < meant.to_hz) << head << " " << tail;
      }
      start += length;
    }
    // The sound ends with its last segment, never later.
    EXPECT_EQ(pcm.size(), start);
    // A last sample other than 0 shows that the length is not made up with trailing silence.
    EXPECT_NE(pcm.back(), 0);
    EXPECT_NEAR(SoundSeconds(c.event), static_cast<double>(start) / kRate, 1.0 / kRate);
  }
}

TEST(SoundSynth, SoundsAreShortAndModest) {
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(SoundEventName(c.event));
    // The fanfare of a cleared stage lasts 320 ms and the end of the game 480 ms. The longest of
    // the others, the crash, takes exactly the 160 ms allowed.
    const bool long_one = c.event == SoundEvent::StageCleared || c.event == SoundEvent::GameOver;
    EXPECT_LE(SoundSeconds(c.event), long_one ? 0.5 : 0.16);
    const TimedSound sound{c.event, 0};
    for (const std::int16_t s : RenderSounds({&sound, 1}, 0))
      EXPECT_LE(std::abs(s), 32767 / 5) << "a square wave under a fifth of full scale";
  }
}

TEST(SoundSynth, OverlappingSoundsAreMixed) {
  const TimedSound crash{SoundEvent::Crash, 0};
  // The food starts 50 ms in and lasts 40 ms, all of it during the crash. Rendered alone it keeps
  // the 50 ms of silence before it, so one index means the same moment in all three renders.
  const TimedSound food{SoundEvent::FoodEaten, 0.05};
  const std::vector<std::int16_t> crash_alone = RenderSounds({&crash, 1}, 0);
  const std::vector<std::int16_t> food_alone = RenderSounds({&food, 1}, 0);
  const TimedSound both[] = {food, crash};  // in any order
  const std::vector<std::int16_t> mixed = RenderSounds(both, 0.3);
  ASSERT_EQ(mixed.size(), Samples(300));
  ASSERT_EQ(food_alone.size(), Samples(90));
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    const int a = i < crash_alone.size() ? crash_alone[i] : 0;
    const int b = i < food_alone.size() ? food_alone[i] : 0;
    // The plain sum holds because two sounds of at most 6553 each stay far from the limits of 16
    // bits.
    ASSERT_EQ(mixed[i], a + b) << "sample " << i;
  }
  EXPECT_TRUE(Silent(mixed, Samples(160), mixed.size()));
}

TEST(SoundSynth, BlocksGiveTheSameSamplesAsOneRender) {
  SoundSynth synth;
  synth.Start(SoundEvent::StageCleared);
  std::vector<std::int16_t> blocks;
  std::vector<std::int16_t> block(512);
  while (synth.Playing()) {
    synth.Render(block);
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  const TimedSound sound{SoundEvent::StageCleared, 0};
  const std::vector<std::int16_t> whole = RenderSounds({&sound, 1}, 0);
  // std::equal below reads as many samples from `blocks` as `whole` has, so this must stop the
  // test when there are fewer.
  ASSERT_GE(blocks.size(), whole.size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), blocks.begin()));
  EXPECT_TRUE(Silent(blocks, whole.size(), blocks.size()));
  // The block still holds the last samples rendered into it, so this also shows that Render writes
  // zeros and does not leave the buffer as it was.
  synth.Render(block);
  EXPECT_TRUE(Silent(block, 0, block.size())) << "silence once nothing plays";
}

// Sounds started one after another, each at its time, and the voice each
// should take.
struct VoiceStart {
  SoundEvent event;
  // The same unit as `length`, counted from any common start. The cases use milliseconds.
  long long now;
  long long length;
  int voice;
};
struct VoicesCase {
  const char* what;
  std::vector<VoiceStart> starts;
};

TEST(SoundVoices, TheSameEventStartsOverAndAFullSetGivesUpTheNearestEnd) {
  using enum SoundEvent;
  // In the last case the voices end at 480, 160, 320, 60 and 100. The letter at 10 takes voice 3,
  // which then ends at 22, still the nearest end, so the menu's move takes it again. In the third
  // case voice 1 is free from 18, so the pause gets it at 30 and holds it until 130, which sends
  // the move at 40 to voice 2.
  const VoicesCase cases[] = {
      {"the same event while it plays: its own voice again",
       {{LetterTyped, 0, 12, 0}, {LetterTyped, 0, 12, 0}, {LetterTyped, 5, 12, 0}}},
      {"the same event on another voice than the first",
       {{Crash, 0, 160, 0}, {MenuMove, 0, 18, 1}, {MenuMove, 10, 18, 1}, {Crash, 20, 160, 0}}},
      {"once it has ended, the first free voice",
       {{Crash, 0, 160, 0}, {MenuMove, 0, 18, 1}, {Pause, 30, 100, 1}, {MenuMove, 40, 18, 2}}},
      {"different events on different voices, then the one nearest its end gives way",
       {{GameOver, 0, 480, 0},
        {Crash, 0, 160, 1},
        {StageCleared, 0, 320, 2},
        {KeyRefused, 0, 60, 3},
        {Pause, 0, 100, 4},
        {LetterTyped, 10, 12, 3},
        {MenuMove, 10, 18, 3}}},
  };
  for (const VoicesCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh voices for each case, since every Take depends on the starts before it.
    SoundVoices voices;
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      const VoiceStart& start = c.starts[i];
      EXPECT_EQ(voices.Take(start.event, start.now, start.length), start.voice) << "start " << i;
    }
  }
}

TEST(SoundSynth, TheSameSoundStartedAgainStartsOverInsteadOfAddingUp) {
  const TimedSound letter{SoundEvent::LetterTyped, 0};
  const std::vector<std::int16_t> alone = RenderSounds({&letter, 1}, 0.03);
  const std::vector<TimedSound> nine(9, letter);  // nine letters typed in one frame
  EXPECT_EQ(RenderSounds(nine, 0.03), alone) << "as loud as one letter";
  // Typed again halfway: the sound starts over there and plays its whole length.
  const TimedSound again[] = {letter, {SoundEvent::LetterTyped, 0.006}};
  const std::vector<std::int16_t> restarted = RenderSounds(again, 0.03);
  ASSERT_EQ(restarted.size(), alone.size());
  for (std::size_t i = 0; i < restarted.size(); ++i) {
    const std::size_t later = Samples(6);
    // From 6 ms on, the letter is heard from its first sample and the rest of the first one is cut
    // off. It ends at 18 ms, and the silence after it is compared as well.
    const int meant = i < later ? alone[i] : alone[i - later];
    ASSERT_EQ(restarted[i], meant) << "sample " << i;
  }
}

TEST(SoundSynth, EveryVoiceBusyStaysBelowFullScale) {
  // Every sound at once, each three times, on the same first sample.
  std::vector<TimedSound> all;
  for (int round = 0; round < 3; ++round)
    for (const SoundCase& c : kSounds) all.push_back({c.event, 0});
  const std::vector<std::int16_t> pcm = RenderSounds(all, 0.5);
  int loudest = 0;
  for (const std::int16_t s : pcm) loudest = std::max(loudest, std::abs(int{s}));
  // The sum is reached only at a sample where all voices are busy and on the same side of zero.
  // More would mean that a start was added without taking a voice.
  EXPECT_EQ(loudest, kSoundVoices * kSoundAmplitude) << "every voice at its height, added";
  EXPECT_LT(loudest, 32767) << "never at full scale, so never clipped";
}

// Reads `size` bytes, at most 4, with the lowest first: 44 AC 00 00 in hexadecimal gives 0xAC44,
// which is 44100. The cast to unsigned char keeps a byte from 0x80 up from filling the higher bits
// with ones.
std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST(WavFile, HeaderAndSamples) {
  testing::PlayDir dir(false);
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 6000};
  ASSERT_TRUE(WriteWavFile("out.wav", samples, 44100));
  const std::string bytes = dir.Read("out.wav");
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first eight bytes, the tag and the size itself: 56 - 8 = 48.
  EXPECT_EQ(Little(bytes, 4, 4), 36u + 12u);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Little(bytes, 16, 4), 16u);
  EXPECT_EQ(Little(bytes, 20, 2), 1u) << "PCM";
  EXPECT_EQ(Little(bytes, 22, 2), 1u) << "mono";
  EXPECT_EQ(Little(bytes, 24, 4), 44100u);
  // 44100 samples of one channel and two bytes each.
  EXPECT_EQ(Little(bytes, 28, 4), 88200u) << "bytes a second";
  EXPECT_EQ(Little(bytes, 32, 2), 2u);
  EXPECT_EQ(Little(bytes, 34, 2), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(Little(bytes, 40, 4), 12u);
  // The cast back to 16 signed bits turns 0xFFFF into -1 and 0x8000 into -32768.
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(static_cast<std::int16_t>(Little(bytes, 44 + 2 * i, 2)), samples[i]);
  EXPECT_FALSE(WriteWavFile("no-such-dir/out.wav", samples, 44100));
}

}  // namespace
}  // namespace ormen
