#pragma once
// What the caches ask of the subsystems that feed them: the input service
// that reads media files, the project's scenes and the render workers that
// render them as media, and the activity that holds waveform work back.
// Each installs its entries with a System::Installer when it is created;
// until then files read as absent and scenes as silent and blank.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Edit {
class Scene;
}
namespace Media {
class AudioBuffer;
class ImageBuffer;
}  // namespace Media

namespace Cache {

// An open media file.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual std::int32_t getFrameCount() = 0;
  virtual std::int32_t getRate() = 0;
  virtual std::int32_t getScale() = 0;
  virtual std::int32_t getAudioRate() = 0;
  virtual std::int64_t getAudioSamples() = 0;
  // A decoded frame; a still image is frame 0. Empty on failure.
  virtual std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) = 0;
  // The bytes a decoded frame takes, as the file tells before decoding; 0
  // when it does not.
  virtual std::uint64_t getFrameBytes() { return 0; }
  // One second of sound from sample block × audio rate; empty on failure.
  virtual std::shared_ptr<Media::AudioBuffer> readAudio(std::int32_t block) = 0;
  // lround(seconds × rate ÷ scale) limited to the frames of the file.
  std::int32_t timeToFrame(double seconds);
};

class InputServices {
 public:
  enum : std::int32_t { Video = 1, Audio = 2 };
  virtual ~InputServices() = default;
  // Empty when the file lacks that media type or cannot be opened.
  virtual std::shared_ptr<InputFile> getInputFile(const std::wstring& path, std::int32_t type) = 0;
  // The track's cache path: the path itself for track 0, else ":" and the
  // character '0' + track before it.
  static std::wstring makeMultiTrackFileName(const std::wstring& path, std::int32_t track);
};

// The open project's scenes.
class SceneServices {
 public:
  virtual ~SceneServices() = default;
  // Empty when the project has no scene of that id.
  virtual std::shared_ptr<Edit::Scene> getScene(std::int32_t id) = 0;
  // True while the current scene plays.
  virtual bool isCurrentScenePlaying() = 0;
};

// Scenes rendered as media. Each callback runs exactly once, with an empty
// buffer when nothing could be rendered.
class SceneRenderServices {
 public:
  virtual ~SceneRenderServices() = default;
  // True on the render workers' threads, which never wait for a scene
  // render (see takeSceneEntry).
  virtual bool isRenderThread() = 0;
  virtual void createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block,
                                     std::function<void(std::shared_ptr<Media::AudioBuffer>)> done) = 0;
  virtual void renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                                std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) = 0;
};

// The state of other subsystems that stops waveform work.
class ActivityServices {
 public:
  virtual ~ActivityServices() = default;
  virtual bool isFileOutputRunning() = 0;
};

struct Neighbours {
  // Without input services no file can be opened.
  InputServices* input = nullptr;
  // Without scenes a "*" path names no scene, and playback never holds
  // waveform work back.
  SceneServices* scenes = nullptr;
  // Without render workers no scene block or frame is rendered.
  SceneRenderServices* render = nullptr;
  // Without it file output never holds waveform work back.
  ActivityServices* activity = nullptr;
};

// The installed services.
Neighbours& neighbours();

}  // namespace Cache
