// The window's sound through SDL's "disk" audio driver, which writes what
// the device plays into a file: silence until an event, then the event's
// square wave; no device and no sound with sound off; F2 turns sound off and
// on again and never reaches the game as a key.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/sdl_display.h"
#include "platform/window/sound_synth.h"
#include "tests/sdl/sdl_events.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;

// The device's output for this test: 16-bit mono at 48 kHz, as opened.
class DiskAudio {
 public:
  DiskAudio() {
    std::string dir = (fs::temp_directory_path() / "ormen-audio-XXXXXX").string();
    if (mkdtemp(dir.data()) != nullptr) dir_ = dir;
    path_ = dir_ / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  ~DiskAudio() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;
  bool Exists() const { return fs::exists(path_); }
  std::vector<std::int16_t> Samples() const {
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
  }

 private:
  fs::path dir_;
  fs::path path_;
};

void PushF2() { testing::PushKeyDown(SDL_SCANCODE_F2); }

void Frames(Display& display, int count) {
  for (int i = 0; i < count; ++i) display.WaitVerticalRetrace();
}

std::size_t FirstSound(const std::vector<std::int16_t>& samples) {
  std::size_t i = 0;
  while (i < samples.size() && samples[i] == 0) ++i;
  return i;
}

// The square wave's frequency over [first, first + count) by its sign changes.
double MeasuredHz(const std::vector<std::int16_t>& s, std::size_t first, std::size_t count) {
  long changes = 0;
  std::size_t first_change = 0;
  std::size_t last_change = 0;
  for (std::size_t i = first + 1; i < first + count && i < s.size(); ++i) {
    if ((s[i - 1] < 0) != (s[i] < 0)) {
      if (changes++ == 0) first_change = i;
      last_change = i;
    }
  }
  if (changes < 2) return 0;
  return static_cast<double>(changes - 1) * kSoundSampleRate / (2.0 * (last_change - first_change));
}

TEST(SdlAudio, SoundOnPlaysSilenceThenTheEventsSquareWave) {
  DiskAudio disk;
  {
    SdlDisplay display(WindowOptions{.sound = true});
    ASSERT_TRUE(display.SoundOn());
    Frames(display, 12);
    display.AnnounceSound(SoundEvent::StageCleared);
    Frames(display, 40);  // the sound's 0.32 s and more
  }
  const std::vector<std::int16_t> samples = disk.Samples();
  const std::size_t start = FirstSound(samples);
  ASSERT_LT(start, samples.size()) << "no sound in " << samples.size() << " samples";
  EXPECT_GE(start, static_cast<std::size_t>(kAudioBufferSamples)) << "silence before the event";
  // Its first note, C5, over the middle of its 60 ms.
  EXPECT_NEAR(MeasuredHz(samples, start + 300, 2200), 523.25, 523.25 * 0.02);
  std::size_t end = samples.size();
  while (end > start && samples[end - 1] == 0) --end;
  EXPECT_NEAR(static_cast<double>(end - start) / kSoundSampleRate,
              SoundSeconds(SoundEvent::StageCleared), 0.002);
}

TEST(SdlAudio, SoundOffOpensNoDevice) {
  DiskAudio disk;
  {
    SdlDisplay display(WindowOptions{.sound = false});
    EXPECT_FALSE(display.SoundOn());
    display.AnnounceSound(SoundEvent::GameOver);
    Frames(display, 20);
  }
  EXPECT_FALSE(disk.Exists());
}

TEST(SdlAudio, F2TogglesSoundAndIsNoKeyOfTheGame) {
  DiskAudio disk;
  SdlDisplay display(WindowOptions{.sound = true});
  Frames(display, 3);
  PushF2();
  Frames(display, 1);
  EXPECT_FALSE(display.SoundOn());
  EXPECT_TRUE(display.QueuedKeys().empty());
  display.AnnounceSound(SoundEvent::GameOver);
  Frames(display, 30);
  const std::vector<std::int16_t> off = disk.Samples();
  EXPECT_EQ(FirstSound(off), off.size()) << "only silence while sound was on";
  PushF2();
  Frames(display, 1);
  EXPECT_TRUE(display.SoundOn());
  EXPECT_TRUE(display.QueuedKeys().empty());
  display.AnnounceSound(SoundEvent::MenuChoose);
  Frames(display, 10);
  display.SetSound(false);  // closes the device, which writes its file out
  const std::vector<std::int16_t> on = disk.Samples();
  EXPECT_LT(FirstSound(on), on.size()) << "sound again after the second F2";
}

}  // namespace
}  // namespace ormen
