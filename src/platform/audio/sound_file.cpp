#include "platform/audio/sound_file.h"

#include <SDL.h>

#include <mutex>

#include "platform/audio/subsystem.h"

namespace Platform::Audio {
namespace {

// The device of the sound playing (its samples are queued in SDL's own
// buffer), closed when the next sound starts or the process ends.
struct Player {
  std::mutex mutex;
  SDL_AudioDeviceID device = 0;
  bool initialised = false;

  void stop() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
  }
  void close() {
    stop();
    if (initialised) stopAudioSubsystem();
    initialised = false;
  }
  ~Player() {
    std::lock_guard lock(mutex);
    close();
  }
};

Player& player() {
  static Player instance;
  return instance;
}

}  // namespace

bool playSoundFile(const char* path) {
  Player& p = player();
  std::lock_guard lock(p.mutex);
  p.stop();
  if (!p.initialised) {
    if (!startAudioSubsystem()) return false;
    p.initialised = true;
  }
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(path, &spec, &samples, &length) == nullptr) return false;
  spec.callback = nullptr;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  const bool queued = device != 0 && SDL_QueueAudio(device, samples, length) == 0;
  SDL_FreeWAV(samples);
  if (!queued) {
    if (device != 0) SDL_CloseAudioDevice(device);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  p.device = device;
  return true;
}

void closeSoundFile() {
  Player& p = player();
  std::lock_guard lock(p.mutex);
  p.close();
}

}  // namespace Platform::Audio
