#include "platform/sdl/sdl_audio.h"

#include <dlfcn.h>

#include <span>

namespace ormen {

namespace {

// ALSA's library writes each fault it meets in its configuration to standard
// error ("ALSA lib ..."), some eight lines on a machine without a sound card
// before SDL gives up on the device. SDL's reason says the same in one line,
// which the game tells; while the device is opened the library's own lines
// go to a handler that drops them, and its default comes back after. SDL
// loads the library by this name, so this is the same library SDL uses;
// without ALSA there is nothing to quiet.
class QuietAlsa {
 public:
  QuietAlsa() {
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    set_handler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    if (set_handler_ != nullptr) set_handler_(&Drop);
  }
  ~QuietAlsa() {
    if (set_handler_ != nullptr) set_handler_(nullptr);
    if (library_ != nullptr) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  // snd_lib_error_handler_t, and snd_lib_error_set_handler taking one.
  using Handler = void (*)(const char* file, int line, const char* function, int error,
                           const char* format, ...);
  using SetHandler = int (*)(Handler handler);
  static void Drop(const char*, int, const char*, int, const char*, ...) {}

  void* library_ = nullptr;
  SetHandler set_handler_ = nullptr;
};

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
  const QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  SDL_AudioSpec wanted{};
  wanted.freq = kSoundSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  wanted.callback = &SdlAudio::Fill;
  wanted.userdata = audio.get();
  // No changes allowed: SDL converts to what the device takes.
  SDL_AudioSpec obtained{};
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audio->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SdlAudio::~SdlAudio() {
  // Closing waits for a running callback to finish, so Fill is done with the synthesizer and the
  // queue before they are destroyed.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Play(SoundEvent event) {
  const std::uint32_t written = written_.load(std::memory_order_relaxed);
  // The counters run on and wrap; unsigned subtraction still counts the waiting events: written 2
  // and read 4294967294 give 4.
  if (written - read_.load(std::memory_order_acquire) >= kQueueSize) return;
  queue_[written % kQueueSize].store(event, std::memory_order_relaxed);
  // Released after the slot is filled, so that Fill, which acquires this counter, sees the event.
  written_.store(written + 1, std::memory_order_release);
}

void SdlAudio::Fill(void* self, Uint8* stream, int length) {
  auto& audio = *static_cast<SdlAudio*>(self);
  std::uint32_t read = audio.read_.load(std::memory_order_relaxed);
  const std::uint32_t written = audio.written_.load(std::memory_order_acquire);
  for (; read != written; ++read)
    audio.synth_.Start(audio.queue_[read % kQueueSize].load(std::memory_order_relaxed));
  audio.read_.store(read, std::memory_order_release);
  audio.synth_.Render(std::span(reinterpret_cast<std::int16_t*>(stream),
                                static_cast<std::size_t>(length) / sizeof(std::int16_t)));
}

}  // namespace ormen
