#pragma once
// Plain bases that built-in effects take beside their effect base: the
// playback state of media inputs, which turns the items that hold their
// position, speed, loop and source into a media time for every frame and
// keeps the object's length in step with the media. Media is never read
// here: file information comes from the input service, frames and samples
// from the caches. Render operations run under the shared edit lock; events
// run on the user-interface thread inside update sections. (Outputs that
// mix sound take OutputAudioEffect from output_audio.h.)
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "effect/effect_base.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"

namespace Cache {
class CacheService;
}
namespace Media {
class AudioBuffer;
}

namespace Effect {

// The process-wide media generation: inputs read their media information
// again once it moves on (after the open-file cache was cleared).
std::uint32_t currentMediaGeneration();
void advanceMediaGeneration();

class InputMovieEffect {
 public:
  enum MediaKind : std::uint8_t { kMediaVideo = 1, kMediaAudio = 2 };
  struct PlayRange {
    double lo = 0;
    double hi = 0;
  };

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

  // Tells the render that goes without the file's media why it cannot be
  // read (system/left_out.h); for a failed updateMediaInfo.
  void noteUnreadMedia() const;
  // The media's sound for the context's frame through the audio cache, and
  // its preload; none past the play range or without sound.
  std::unique_ptr<Media::AudioBuffer> readMediaAudio(Cache::CacheService* caches, Render::RenderAudioObject& context);
  void preloadMediaAudio(Cache::CacheService* caches, Render::RenderAudioObject& context);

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
  // The concrete class points these at its own members.
  EffectItemNumber* positionItem = nullptr;
  EffectItemNumber* speedItem = nullptr;
  EffectItemFile* fileItem = nullptr;
  EffectItemScene* sceneItem = nullptr;
  EffectItemCheck* loopItem = nullptr;
  EffectItemInteger* trackItem = nullptr;
  MediaKind mediaKind = kMediaVideo;

 protected:
  // The media information as one value.
  struct MediaInfo {
    double length = 0;
    double frameRate = 0;
    std::int32_t trackCount = 0;
    bool hasVideoMedia = false;
    bool hasAudioMedia = false;
    bool isYuy2 = false;
    bool isYc48 = false;
  };
  MediaInfo currentMediaInfo() const;
  // Writes only the values that differ: the video and the audio render of
  // one object update it at the same time, and the other render's reads of
  // unchanged values must never meet a write. Callers hold mediaInfoMutex.
  void storeMediaInfo(const MediaInfo& info);
  std::mutex mediaInfoMutex;

  // "移動無し" or "再生範囲": the position follows the speed.
  bool isTimedPosition() const;
  bool isReversePlay() const;
  bool canFitLength() const;
  double sourcePosition(const Render::RenderObject& context) const;
};

// Adds the track choice of files with several tracks (trackItem).
class InputMultiTrackMovieEffect : public InputMovieEffect {
 public:
  // Range 0 .. count - 1 and enabled with several tracks, else fixed at 0.
  void updateTrackState();
};

// Sets the length in frames of the event's object as it is placed on its
// layer (nothing when it is not found there); moveStart keeps its end in
// place. undo records an object undo snapshot first; marks marks the update
// section for the layers, the settings rows, the time-control and colour
// windows and the object listeners.
void setObjectLength(const NotifyEvent& event, std::int32_t frames, bool moveStart, bool undo, bool marks);

// The file's name without its folder; the effect's own name while the path
// is empty.
std::wstring fileDisplayName(EffectBase& effect, const std::wstring& path);

// The playback position starts with the playable-range movement, which only
// a position's movement menu offers.
void usePlayableRange(EffectItemNumber& position);

}  // namespace Effect
