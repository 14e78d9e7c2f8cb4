// ormen-headless --wav: the sounds of a run, each at its time, as tones a
// person hears. The times come from the events of the same run played here;
// the pitches are read back out of the WAV file by counting its square
// waves' zero crossings, the mix's height from its loudest sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless/headless_display.h"
#include "platform/window/sound_synth.h"
#include "tests/support/bot.h"
#include "tests/support/key_file_names.h"
#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"
#include "tests/support/screen_script.h"

#ifndef ORMEN_HEADLESS_RUNNER
#error "ORMEN_HEADLESS_RUNNER (the path of ormen-headless) is set by CMakeLists.txt"
#endif

namespace ormen {
namespace {

using testing::KeyFileName;

constexpr int kRate = 48000;
constexpr double kG5 = 783.99;  // the menu's cursor, and the first note of a choice

// The menu: the cursor down and up, then Spela chosen; the run stops soon after.
constexpr const char* kKeys = "500 down\n560 up\n620 enter\n";
constexpr long kFrames = 700;

// The samples of a 16-bit mono PCM WAV file (its data chunk).
std::vector<std::int16_t> WavSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples;
  const std::size_t data = bytes.find("data");
  if (bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos) return samples;
  for (std::size_t at = data + 8; at + 1 < bytes.size(); at += 2)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                static_cast<std::uint8_t>(bytes[at + 1]) << 8));
  return samples;
}

// The pitch of a square wave over `seconds` from sample `from`: half the
// sign changes a second. 0 for silence.
double PitchAt(const std::vector<std::int16_t>& samples, std::size_t from, double seconds) {
  const std::size_t to = std::min(samples.size(), from + static_cast<std::size_t>(seconds * kRate));
  int changes = 0;
  int last_sign = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int sign = samples[i] > 0 ? 1 : samples[i] < 0 ? -1 : 0;
    if (sign != 0 && last_sign != 0 && sign != last_sign) ++changes;
    if (sign != 0) last_sign = sign;
  }
  return changes / 2.0 / seconds;
}

TEST(HeadlessWav, EachSoundIsHeardAtItsTimeWithItsPitch) {
  // The events of the run, from the game itself.
  std::vector<HeadlessSound> sounds;
  {
    testing::PlayDir here;
    HeadlessDisplay display({.frame_limit = kFrames});
    display.QueueKeyAt(500, std::string("\0P", 2));
    display.QueueKeyAt(560, std::string("\0H", 2));
    display.QueueKeyAt(620, "\r");
    RunProgram(display);
    sounds = display.Sounds();
  }
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].event, SoundEvent::MenuMove);
  EXPECT_EQ(sounds[1].event, SoundEvent::MenuMove);
  EXPECT_EQ(sounds[2].event, SoundEvent::MenuChoose);

  testing::PlayDir dir;
  dir.Write("keys.txt", kKeys);
  const testing::CommandOutcome run =
      testing::RunCommand(std::string(ORMEN_HEADLESS_RUNNER) + " --keys keys.txt --frames " +
                          std::to_string(kFrames) + " --wav run.wav");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::int16_t> samples = WavSamples(dir.Read("run.wav"));
  ASSERT_GT(samples.size(), static_cast<std::size_t>(sounds.back().seconds * kRate));

  // Silence up to the first sound, then each sound's first note at its time.
  const auto first = static_cast<std::size_t>(sounds[0].seconds * kRate);
  EXPECT_EQ(PitchAt(samples, 0, static_cast<double>(first) / kRate), 0.0) << "a sound before any";
  for (const HeadlessSound& sound : sounds) {
    SCOPED_TRACE(sound.frame);
    const auto at = static_cast<std::size_t>(sound.seconds * kRate);
    EXPECT_NEAR(PitchAt(samples, at, 0.012), kG5, kG5 * 0.05);
    // Nothing sounds just before it (the sounds are short and apart).
    EXPECT_EQ(PitchAt(samples, at - kRate / 20, 0.04), 0.0);
  }
}

int Loudest(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int loudest = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
    loudest = std::max(loudest, std::abs(int{samples[i]}));
  return loudest;
}

TEST(HeadlessWav, ManySoundsInOneFrameNeverAddUpBeyondOne) {
  // A game played to its first points and left with Esc, the keys kept as a
  // key file; at the name entry eight letters in one frame.
  constexpr const char* kLetters = "abcdefgh";
  constexpr long kLettersAfterPrompt = 60;  // the sounds before them have ended
  std::string keys;
  std::vector<HeadlessSound> sounds;
  long end_frame = 0;
  {
    testing::PlayDir here;
    HeadlessDisplay display({.frame_limit = 40000});
    const auto press = [&](const std::string& key_text) {
      keys += std::to_string(display.Frame()) + " " + KeyFileName(key_text) + "\n";
      display.QueueKey(key_text);
    };
    testing::BotOptions steering;
    steering.start_games = true;
    testing::PlayerBot bot(display, {press, [&display] { return display.KeyWaiting(); }}, steering);
    bool chosen = false;
    bool left = false;
    long prompt_frame = 0;
    display.OnFrame([&](HeadlessDisplay& d) {
      if (!chosen && testing::MainMenuShows(d)) {
        chosen = true;
        press("\r");
      } else if (chosen && !left && testing::PointsShow(d)) {
        left = true;
        press("\x1b");
      } else if (left && prompt_frame == 0 && testing::NamePromptShows(d)) {
        prompt_frame = d.Frame();
        const long at = prompt_frame + kLettersAfterPrompt;
        keys += std::to_string(at) + " \"" + kLetters + "\"\n";
        for (const char* c = kLetters; *c != 0; ++c) d.QueueKeyAt(at, std::string(1, *c));
        end_frame = at + 30;
      }
      if (!left) bot.OnFrame();
      if (end_frame != 0 && d.Frame() >= end_frame) d.Stop();
    });
    RunProgram(display);
    sounds = display.Sounds();
  }
  ASSERT_NE(end_frame, 0) << "no name entry reached";
  std::vector<double> letters;
  for (const HeadlessSound& sound : sounds)
    if (sound.event == SoundEvent::LetterTyped) letters.push_back(sound.seconds);
  ASSERT_EQ(letters.size(), 8u);
  ASSERT_EQ(letters.front(), letters.back()) << "the letters in one frame";

  testing::PlayDir dir;
  dir.Write("keys.txt", keys);
  const testing::CommandOutcome run =
      testing::RunCommand(std::string(ORMEN_HEADLESS_RUNNER) + " --keys keys.txt --frames " +
                          std::to_string(end_frame) + " --wav run.wav");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::int16_t> samples = WavSamples(dir.Read("run.wav"));
  const auto at = static_cast<std::size_t>(std::lround(letters.front() * kRate));
  ASSERT_GT(samples.size(), at + kRate / 10);
  EXPECT_EQ(Loudest(samples, at - kRate / 2, at), 0) << "the sounds before have ended";
  EXPECT_EQ(Loudest(samples, at, at + kRate / 10), kSoundAmplitude)
      << "eight letters at once as loud as one";
  EXPECT_LT(Loudest(samples, 0, samples.size()), 32767) << "nothing at full scale in the run";
}

}  // namespace
}  // namespace ormen
