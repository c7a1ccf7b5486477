#pragma once
// The movie and audio file inputs, and the mix-in that turns an input's
// playback position, speed and loop items into a media time for every frame
// and keeps the object's length in step with the media. Media is never read
// here: file information comes from the input service, frames and samples
// from the caches. Render operations run under the shared edit lock; events
// run on the user-interface thread inside update sections.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit

namespace Effect {

// The process-wide media generation: inputs read their media information
// again once it moves on (after the open-file cache was cleared).
std::uint32_t currentMediaGeneration();
void advanceMediaGeneration();

class InputMovieEffect {
 public:
  enum MediaKind : std::int32_t { kMediaVideo = 1, kMediaAudio = 2 };
  struct PlayRange {
    double lo = 0;
    double hi = 0;
  };

  // Only keeps the addresses: the items may not be built yet.
  InputMovieEffect(std::int32_t mediaKind, EffectItemNumber& position, EffectItemNumber& speed, EffectItemFile* file,
                   EffectItemScene* scene, EffectItemCheck* loop);
  // Gives the built position item the movement "再生範囲".
  void initPositionItem();
  virtual ~InputMovieEffect() = default;

  // Reads the media information when the generation moved on; true when the
  // media has the input's kind.
  virtual bool updateMediaInfo();
  // The path the caches know the media by.
  virtual std::wstring getMediaPath() const;

  PlayRange getPlayRange() const;
  // Media seconds at frame position x for an object geometry.
  double getIntegratedPosition(double x, const ObjectTiming& object, std::int32_t rate, std::int32_t scale) const;
  double wrapPosition(double p, const PlayRange& range) const;
  double getVideoPosition(const Render::RenderObject& context) const;
  // Past the end (length + 1) outside the play range.
  double getAudioPosition(const Render::RenderObject& context) const;
  double getSpeedFactor(const Render::RenderObject& context) const;
  double getElapsedMediaTime(const Render::RenderObject& context) const;

  // Length fitting and media alignment; true when something changed.
  bool fitObjectLength(const NotifyEvent& event, bool newFile);
  bool fitObjectLengthToSpeed(const NotifyEvent& event);
  bool keepMediaAligned(const NotifyEvent& event);
  // The tooltip text of the file; the path alone when it does not open.
  std::wstring getMediaInformation() const;
  bool showMediaInformation() const;

  // Events shared by the file inputs (codes 1 to 5 and 100).
  bool notifyMediaEvent(NotifyEvent& event);
  // The track to read: the item clamped to the tracks of the file.
  std::int32_t getTrack() const;
  // Frame-number display of the position: media frames from 1.
  double secondsToFrameNumber(double seconds, bool amount);
  double frameNumberToSeconds(double number, bool amount);

  double length = 0;
  double frameRate = 0;
  std::int32_t trackCount = 0;
  std::uint32_t generation = 0;
  bool hasVideoMedia = false;
  bool hasAudioMedia = false;
  bool isYuy2 = false;
  bool isYc48 = false;
  EffectItemNumber* positionItem;
  EffectItemNumber* speedItem;
  EffectItemFile* fileItem;
  EffectItemScene* sceneItem;
  EffectItemCheck* loopItem;
  EffectItemInteger* trackItem = nullptr;
  std::int32_t mediaKind;

 protected:
  // "移動無し" or "再生範囲": the position follows the speed.
  bool isTimedPosition() const;
  bool isReversePlay() const;
  bool canFitLength() const;
  // Sets the placed object's length; moveStart keeps its end in place.
  void setLength(const NotifyEvent& event, std::int32_t frames, bool moveStart, bool undo, bool marks);
  double sourcePosition(const Render::RenderObject& context) const;
};

// Adds the track choice of files with several tracks.
class InputMultiTrackMovieEffect {
 public:
  explicit InputMultiTrackMovieEffect(EffectItemInteger& track) : track_(&track) {}
  // Range 0 .. count - 1 and enabled with several tracks, else fixed at 0.
  void updateTrackState(InputMovieEffect& input);

 private:
  EffectItemInteger* track_;
};

// Common to both file inputs: the items, the sound, the waveform, the
// events and the display name.
template <typename T>
class FileInputEffect : public BuiltinEffectBase<T>,
                        public Cache::CacheInstance,
                        public InputMultiTrackMovieEffect,
                        public InputMovieEffect {
 public:
  FileInputEffect(EffectMedia media, std::uint8_t objectType, std::int32_t mediaKind, ItemType positionType,
                  const wchar_t* filter);

  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& context) override;
  void prepareAudio(Render::RenderAudioObject& context) override;
  std::shared_ptr<Media::WaveformBuffer> getWaveform() override;
  double getWaveformPosition(Render::RenderObject& context) override;
  bool isSupportedFile(const std::wstring& path) override;
  void updateItemState() override { updateTrackState(*this); }
  std::wstring getDisplayName() override;

  EffectItemNumber position;
  EffectItemNumber speed{this->items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemFile file;
  EffectItemInteger track{this->items, L"トラック", 0, 0, 0};
  EffectItemCheck loop{this->items, L"ループ再生", false};
};

class MovieLoad final : public FileInputEffect<MovieLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieLoad;
  MovieLoad();

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  void prepareVideo(Render::RenderObject& context) override;
  std::int32_t getTrackCount(std::int32_t mediaKind) override;
  bool notifyEvent(NotifyEvent& event) override;

  EffectItemInteger withAudio{items, L"音声付き", 0, 0, 1};
  EffectItemYUV yuv{items, L"YUV"};
};

class AudioLoad final : public FileInputEffect<AudioLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioLoad;
  AudioLoad();

  bool notifyEvent(NotifyEvent& event) override;
};

}  // namespace Effect
