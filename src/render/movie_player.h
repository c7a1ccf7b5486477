#pragma once
// The movie player: plays the current scene in real time. A 12 ms periodic
// timer, waited on by the user-interface loop, drives every decision on
// that thread: each tick asks the video worker for playback frames ahead of
// the clock, shows the frames that are due (or drops those whose time has
// passed while a newer one waits), asks the audio worker for the sound
// ahead and feeds it to the sound voice. The render callbacks only queue
// what arrives.
//
// The clock reads a counter; it starts a third of a second before the
// start frame's time (or far before it when the look-ahead must fill
// first) and is moved to the start time once the workers are idle. The
// sound starts only with its lead queued: at the start of playback the
// clock waits for it; after the voice ran dry, the sound resumes a second
// later, from the frame the clock has reached then.
//
// play, stop and onTimer run on the user-interface thread and never wait
// for a render: a frame is shown at the tick nearest its due time, and stop
// leaves a running render to finish on its own, its result unused.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "edit/neighbours.h"
#include "render/level_meter.h"
#include "system/buffer.h"
#include "system/config.h"
#include "system/installer.h"
#include "system/sync.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Event {
class EventService;
}
namespace Media {
class AudioBuffer;
class ReadbackImage;
class RenderBuffer;
class XAudio2Service;
}  // namespace Media

namespace Render {

class RenderAudioWorker;
class RenderVideoWorker;

class MoviePlayer : public Edit::PlayerServices {
 public:
  struct FrameEntry {
    std::int32_t frame = 0;
    std::unique_ptr<Media::ReadbackImage> image;  // RGBA8
  };
  struct AudioEntry {
    std::int32_t frame = 0;
    std::unique_ptr<System::AlignedBuffer> samples;  // interleaved float stereo
  };
  // What the clock reads: a counter and its ticks per second.
  struct Counter {
    std::function<std::int64_t()> read;
    std::int64_t frequency = 1;
  };

  static constexpr std::uint32_t kTimerPeriod = 12;  // ms
  static constexpr int kMaxStepsPerTick = 4;

  MoviePlayer(RenderVideoWorker& video, RenderAudioWorker& audio);
  ~MoviePlayer() override;
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Nothing while the current scene plays.
  void play(bool fillBufferFirst);
  // Nothing while it does not. returnToStart leaves the current frame where
  // playback began, else it moves to the frame reached.
  void stop(bool returnToStart) override;
  // The timer's callback.
  void onTimer();

  bool isPlaying() const;
  // Seconds; the time of frame f is f × scale ÷ rate.
  double getClock() const;
  // The frame shown last: valid from a frame-shown call of type 2 until
  // the next one or the next play (a stop keeps it, also when a listener
  // stops playback during that call); null before.
  const FrameEntry* getShownFrame() const { return shownFrame_.get(); }
  // The meter of the sound played: a record per frame, taken off as the
  // frames are shown.
  LevelMeter& getLevelMeter() { return levelMeter_; }
  // Frames dropped since play.
  std::int32_t getDroppedFrames() const { return droppedFrames_; }
  // Replaces the performance counter (tests); while stopped only.
  void setCounter(Counter counter);

  // Section "Player".
  std::int32_t volume = 100;
  std::int32_t bufferTime = 500;  // ms of look-ahead, frames of at most an eighth of the memory limit
  std::int32_t visibleLevelMeter = 1;
  std::int32_t levelMeterOnlyPlayback = 0;
  std::int32_t levelMeterThresholdRed = -3;
  std::int32_t levelMeterThresholdYellow = -20;

 private:
  void presentFrames();
  void requestFrames();
  void showFrames();
  void rebaseClock();
  void requestAudio();
  bool voiceRanDry();
  void recoverUnderrun();
  void submitAudio();
  bool soundReady();
  void feedVoice();
  // On the workers; a result of an older generation than the queue's is
  // not taken.
  void onFrameRendered(Edit::Scene& scene, std::uint32_t generation, std::int32_t frame, Media::RenderBuffer& buffer);
  void onAudioRendered(Edit::Scene& scene, std::uint32_t generation, std::int32_t frame, Media::AudioBuffer& buffer);

  void setClock(double seconds);
  double timeOf(std::int64_t frame) const;
  std::int32_t frameAt(double seconds) const;

  RenderVideoWorker& video_;
  RenderAudioWorker& audio_;
  Edit::EditService* editService_;
  Event::EventService* eventService_;
  Media::XAudio2Service* xaudio_;

  System::Config config_{"Player"};
  System::Config::Int volumeKey_{config_, "Volume", &volume};
  System::Config::Int bufferTimeKey_{config_, "BufferTime", &bufferTime};
  System::Config::Int visibleLevelMeterKey_{config_, "VisibleLevelMeter", &visibleLevelMeter};
  System::Config::Int levelMeterOnlyPlaybackKey_{config_, "LevelMeterOnlyPlayback", &levelMeterOnlyPlayback};
  System::Config::Int thresholdRedKey_{config_, "LevelMeterThresholdRed", &levelMeterThresholdRed};
  System::Config::Int thresholdYellowKey_{config_, "LevelMeterThresholdYellow", &levelMeterThresholdYellow};

  // The scene that plays; set by play on the user-interface thread before
  // any request, so the workers' callbacks see it.
  std::shared_ptr<Edit::Scene> scene_;
  std::int32_t rate_ = 30;
  std::int32_t scale_ = 1;

  std::mutex frameMutex_;  // frame queue, next video frame
  std::mutex audioMutex_;  // audio queue, next audio frame, sound start time; before the meter's
  // Moved on by every stop (both) and by the voice running dry (sound).
  std::atomic<std::uint32_t> videoGeneration_{0};
  std::atomic<std::uint32_t> audioGeneration_{0};
  std::deque<FrameEntry> frameQueue_;
  std::deque<AudioEntry> audioQueue_;
  std::unique_ptr<FrameEntry> shownFrame_;
  // Read-back images of frames shown or dropped, kept for the next frames:
  // a new one would fault in a frame's worth of pages on every read-back.
  std::mutex spareMutex_;
  std::vector<std::unique_ptr<Media::ReadbackImage>> spareImages_;
  std::unique_ptr<Media::ReadbackImage> takeSpareImage();
  void keepSpareImage(std::unique_ptr<FrameEntry> entry);
  LevelMeter levelMeter_;

  std::int64_t nextVideoFrame_ = 0;
  std::int64_t nextAudioFrame_ = 0;
  std::int32_t startFrame_ = 0;
  std::int32_t endFrame_ = 0;
  double startTime_ = 0;
  double endTime_ = 0;
  // When the sound starts: the start time, moved on when the voice ran dry.
  double soundStartTime_ = 0;
  std::int32_t videoLookAhead_ = 2;
  std::int32_t audioLookAhead_ = 2;
  // The frames of sound queued before the voice starts.
  std::int32_t soundLead_ = 2;
  // The voice has not started yet in this playback, so the clock may wait
  // for the sound's lead, until this counter value at the latest.
  bool firstSoundStart_ = true;
  std::optional<std::int64_t> holdLimit_;
  std::int32_t droppedFrames_ = 0;

  Counter counter_;
  std::atomic<std::int64_t> base_{0};
  Sync::Timer timer_;
  // Lets the edit listeners outlive the player harmlessly.
  std::shared_ptr<MoviePlayer*> self_;
  System::Installer installed_;
};

}  // namespace Render
