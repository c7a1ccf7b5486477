#include "render/movie_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "media/xaudio2_service.h"
#include "render/audio_worker.h"
#include "render/neighbours.h"
#include "render/render_worker.h"
#include "system/event_service.h"
#include "system/log.h"
#include "system/memory_budget.h"
#include "system/setting_service.h"

namespace Render {

namespace {

constexpr double kPreRoll = 0.333;       // s before the start time at play
constexpr double kFillPreRoll = 600.0;   // the same while the look-ahead fills first
constexpr double kEndMargin = 0.05;      // s past the end time before playback ends
constexpr double kUnderrunDelay = 1.0;   // s of clock before the sound resumes
constexpr double kMaxSoundWait = 1.0;    // s the clock waits at most for the sound's lead
// A frame due within half a tick is nearer this tick than the next one.
constexpr double kShowAhead = MoviePlayer::kTimerPeriod / 2000.0;
constexpr std::size_t kMaxVoiceBuffers = 64;
constexpr std::int32_t kMaxVoiceBytes = 3840000;
constexpr auto kPlaybackKey = static_cast<std::int32_t>(RenderTaskType::Playback);

std::int64_t steadyCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

MoviePlayer::MoviePlayer(RenderVideoWorker& video, RenderAudioWorker& audio)
    : video_(video),
      audio_(audio),
      editService_(Edit::EditService::Get()),
      eventService_(Event::EventService::Get()),
      xaudio_(Media::XAudio2Service::Get()),
      counter_{&steadyCounter, std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num},
      self_(std::make_shared<MoviePlayer*>(this)) {
  if (System::IniFile* ini = Setting::getMainIniFile()) config_.load(*ini);
  if (eventService_ != nullptr) {
    // The lists keep their listeners for good: these do nothing once the
    // player is gone.
    const std::weak_ptr<MoviePlayer*> weak = self_;
    eventService_->onChangeScene.add([weak](int) {
      if (const auto player = weak.lock()) (*player)->stop(false);
    });
    eventService_->onUpdateObject.add([weak](Event::ObjectRef) {
      if (const auto player = weak.lock()) (*player)->stop(false);
    });
  }
  installed_.install(Edit::neighbours().player, static_cast<Edit::PlayerServices*>(this));
}

MoviePlayer::~MoviePlayer() {
  installed_.remove();
  self_.reset();
  try {
    stop(false);
    // Renders still running call back into this player.
    video_.getRequestThread().flush();
    audio_.getRequestThread().flush();
  } catch (const std::exception& e) {
    System::Log::error("Render::MoviePlayer::~MoviePlayer", "%s", e.what());
  }
  if (System::IniFile* ini = Setting::getMainIniFile()) config_.save(*ini);
}

// The clock.

void MoviePlayer::setCounter(Counter counter) {
  if (isPlaying() || !counter.read || counter.frequency <= 0) return;
  counter_ = std::move(counter);
}

double MoviePlayer::getClock() const {
  return static_cast<double>(counter_.read() - base_.load()) / static_cast<double>(counter_.frequency);
}

void MoviePlayer::setClock(double seconds) {
  base_ = counter_.read() - static_cast<std::int64_t>(static_cast<double>(counter_.frequency) * seconds);
}

double MoviePlayer::timeOf(std::int64_t frame) const {
  return static_cast<double>(frame) * scale_ / rate_;
}

std::int32_t MoviePlayer::frameAt(double seconds) const {
  return static_cast<std::int32_t>(std::lround(seconds * rate_ / scale_));
}

bool MoviePlayer::isPlaying() const { return scene_ && scene_->playing; }

// Starting and stopping.

void MoviePlayer::play(bool fillBufferFirst) {
  if (editService_ == nullptr) return;
  const std::shared_ptr<Edit::Scene> scene = editService_->getCurrentScene();
  if (!scene || scene->playing || scene->rate <= 0 || scene->scale <= 0) return;
  scene_ = scene;
  rate_ = scene->rate;
  scale_ = scene->scale;
  startFrame_ = scene->currentFrame;
  nextVideoFrame_ = nextAudioFrame_ = startFrame_;
  endFrame_ = scene->lastFrame;
  startTime_ = soundStartTime_ = timeOf(startFrame_);
  endTime_ = timeOf(endFrame_);
  const double buffer = std::max(bufferTime, 0) / 1000.0;
  const auto lookAhead = [&](double seconds) { return std::max(frameAt(seconds), 2); };
  // The frames looked ahead are the scene's size in RGBA8 each: at most an
  // eighth of the memory limit, however long the buffer.
  const std::uint64_t frameBytes = std::uint64_t{4} * std::max(scene->width, 1) * std::max(scene->height, 1);
  const auto fitting = static_cast<std::int32_t>(std::min<std::uint64_t>(System::MemoryBudget::getLimit() / 8 / frameBytes, 1 << 20));
  videoLookAhead_ = std::max(std::min(frameAt(buffer), fitting), 2);
  audioLookAhead_ = lookAhead(std::max(buffer, 1.0));
  soundLead_ = std::min(videoLookAhead_, audioLookAhead_);
  firstSoundStart_ = true;
  holdLimit_.reset();
  droppedFrames_ = 0;
  shownFrame_.reset();
  // A render of the last playback may have queued a record after its stop.
  levelMeter_.clear();
  levelMeter_.init(rate_, scale_);
  if (xaudio_ != nullptr) {
    xaudio_->createPlayer(static_cast<std::uint32_t>(std::max(scene->audioRate, 0)));
    xaudio_->setVolume(volume);
  }
  setClock(startTime_ - (fillBufferFirst ? kFillPreRoll : kPreRoll));
  video_.playingFrame = 0;
  timer_.setInterval(kTimerPeriod);
  PlayerWindow* window = neighbours().window;
  if (window != nullptr) window->addWaitHandle(timer_.getHandle(), [this] { onTimer(); });
  scene->playingFrame = startFrame_;
  scene->playing = true;
  if (eventService_ != nullptr) eventService_->onChangePlayState(true);
  if (window != nullptr) window->setPlayingCursor(true);
}

void MoviePlayer::stop(bool returnToStart) {
  const std::shared_ptr<Edit::Scene> scene = scene_;
  if (!scene || !scene->playing) return;
  // First: callbacks that run from now on do nothing.
  scene->playing = false;
  PlayerWindow* window = neighbours().window;
  if (window != nullptr) window->removeWaitHandle(timer_.getHandle());
  timer_.clear();
  if (xaudio_ != nullptr) xaudio_->stop();
  // A render that runs on completes on its own; its result, of an older
  // generation, is not taken. Waiting for it would hold the loop.
  video_.getRequestThread().removeTask(kPlaybackKey);
  audio_.getRequestThread().removeTask(kPlaybackKey);
  {
    std::lock_guard lock(frameMutex_);
    ++videoGeneration_;
    frameQueue_.clear();
  }
  {
    std::lock_guard lock(audioMutex_);
    ++audioGeneration_;
    audioQueue_.clear();
  }
  levelMeter_.clear();
  if (xaudio_ != nullptr) xaudio_->clearBuffer();
  if (eventService_ != nullptr) eventService_->onChangePlayState(false);
  if (editService_ != nullptr) editService_->setCurrentFrame(returnToStart ? scene->currentFrame : scene->playingFrame.load());
  if (window != nullptr) window->setPlayingCursor(false);
}

void MoviePlayer::onTimer() {
  presentFrames();
  submitAudio();
  if (isPlaying() && getClock() > endTime_ + kEndMargin) {
    scene_->playingFrame = endFrame_;
    stop(false);
  }
}

// Pictures.

void MoviePlayer::presentFrames() {
  if (!isPlaying()) return;
  requestFrames();
  showFrames();
}

void MoviePlayer::requestFrames() {
  std::lock_guard lock(frameMutex_);
  if (nextVideoFrame_ > endFrame_) {
    rebaseClock();
    return;
  }
  if (frameQueue_.size() >= static_cast<std::size_t>(videoLookAhead_)) rebaseClock();
  const std::int64_t wanted = std::int64_t{videoLookAhead_} - static_cast<std::int64_t>(frameQueue_.size()) -
                              static_cast<std::int64_t>(video_.getRequestThread().getTaskCount());
  const std::shared_ptr<Edit::Scene> scene = scene_;
  const std::uint32_t generation = videoGeneration_;
  for (std::int64_t i = 0; i < std::min<std::int64_t>(wanted, kMaxStepsPerTick) && nextVideoFrame_ <= endFrame_; ++i) {
    video_.requestRenderingFrame(
        RenderTaskType::Playback, static_cast<std::int32_t>(nextVideoFrame_),
        [this, scene, generation](std::int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
          onFrameRendered(*scene, generation, frame, buffer);
        });
    ++nextVideoFrame_;
  }
}

void MoviePlayer::showFrames() {
  for (int pass = 0; pass < kMaxStepsPerTick && isPlaying(); ++pass) {
    std::unique_lock lock(frameMutex_);
    if (frameQueue_.empty()) return;
    const std::int32_t frame = frameQueue_.front().frame;
    const double now = getClock();
    const double due = timeOf(frame);
    if (due > now + kShowAhead) return;
    auto entry = std::make_unique<FrameEntry>(std::move(frameQueue_.front()));
    frameQueue_.pop_front();
    // Late by its whole period with a newer frame waiting: dropped.
    const bool drop = due <= now && now > timeOf(std::int64_t{frame} + 1) && !frameQueue_.empty();
    scene_->playingFrame = frame;
    lock.unlock();
    if (drop) {
      ++droppedFrames_;
      keepSpareImage(std::move(entry));
      continue;
    }
    // Shown outside the lock, so a listener that stops playback cannot
    // wait for a render callback that waits for the lock.
    std::swap(shownFrame_, entry);
    keepSpareImage(std::move(entry));
    if (eventService_ != nullptr) eventService_->onRenderVideo(RenderTaskType::Playback, frame);
  }
}

std::unique_ptr<Media::ReadbackImage> MoviePlayer::takeSpareImage() {
  std::lock_guard lock(spareMutex_);
  if (spareImages_.empty()) return std::make_unique<Media::ReadbackImage>();
  auto image = std::move(spareImages_.back());
  spareImages_.pop_back();
  return image;
}

void MoviePlayer::keepSpareImage(std::unique_ptr<FrameEntry> entry) {
  constexpr std::size_t kSpares = 3;
  if (!entry || !entry->image) return;
  std::lock_guard lock(spareMutex_);
  if (spareImages_.size() < kSpares) spareImages_.push_back(std::move(entry->image));
}

// With the frame mutex held: an idle pipeline lets the clock jump to the
// start time at once.
void MoviePlayer::rebaseClock() {
  if (getClock() < startTime_ && video_.getRequestThread().getTaskCount() == 0 &&
      audio_.getRequestThread().getTaskCount() == 0) {
    setClock(startTime_);
  }
}

void MoviePlayer::onFrameRendered(Edit::Scene& scene, std::uint32_t generation, std::int32_t frame,
                                  Media::RenderBuffer& buffer) {
  if (!scene.playing || generation != videoGeneration_) return;
  // Read back before the lock: the tick must not wait for the copy.
  FrameEntry entry{frame, takeSpareImage()};
  entry.image->copyFrom(buffer);
  std::lock_guard lock(frameMutex_);
  if (!scene.playing || generation != videoGeneration_) return;
  const std::int32_t clockFrame = frameAt(getClock());
  video_.playingFrame = clockFrame;
  if (std::int64_t{frame} + 1 < clockFrame && !frameQueue_.empty()) return;
  frameQueue_.push_back(std::move(entry));
}

// Sound.

void MoviePlayer::submitAudio() {
  if (!isPlaying()) return;
  requestAudio();
  if (xaudio_ == nullptr || xaudio_->sourceVoice == nullptr) return;
  std::lock_guard lock(audioMutex_);
  if (!xaudio_->isPlaying()) {
    if (!soundReady()) return;
    feedVoice();
    xaudio_->play();
    firstSoundStart_ = false;
    return;
  }
  feedVoice();
}

void MoviePlayer::requestAudio() {
  if (!isPlaying()) return;
  if (xaudio_ != nullptr && xaudio_->isPlaying() && voiceRanDry()) recoverUnderrun();
  std::lock_guard lock(audioMutex_);
  if (nextAudioFrame_ > endFrame_) return;
  const std::int64_t wanted = std::int64_t{audioLookAhead_} - static_cast<std::int64_t>(audioQueue_.size()) -
                              static_cast<std::int64_t>(audio_.getRequestThread().getTaskCount());
  const std::shared_ptr<Edit::Scene> scene = scene_;
  const std::uint32_t generation = audioGeneration_;
  for (std::int64_t i = 0; i < std::min<std::int64_t>(wanted, kMaxStepsPerTick) && nextAudioFrame_ <= endFrame_; ++i) {
    audio_.requestRenderingAudio(RenderTaskType::Playback, static_cast<std::int32_t>(nextAudioFrame_),
                                 [this, scene, generation](std::int32_t frame, Media::AudioBuffer& samples) {
                                   onAudioRendered(*scene, generation, frame, samples);
                                 });
    ++nextAudioFrame_;
  }
}

bool MoviePlayer::voiceRanDry() {
  {
    // Once every frame's sound is in the voice, an empty voice has ended.
    std::lock_guard lock(audioMutex_);
    if (nextAudioFrame_ > endFrame_ && audioQueue_.empty()) return false;
  }
  if (xaudio_->sourceVoice == nullptr) return true;
  Platform::Audio::VoiceState state;
  xaudio_->sourceVoice->getState(&state, Platform::Audio::kVoiceNoSamplesPlayed);
  return state.buffersQueued == 0;
}

void MoviePlayer::recoverUnderrun() {
  xaudio_->stop();
  xaudio_->clearBuffer();
  audio_.getRequestThread().removeTask(kPlaybackKey);
  std::lock_guard lock(audioMutex_);
  ++audioGeneration_;
  audioQueue_.clear();
  soundStartTime_ = getClock() + kUnderrunDelay;
  nextAudioFrame_ = frameAt(soundStartTime_);
  levelMeter_.clear();
}

// With the audio mutex held, while the voice waits: true when the sound can
// start now. Sound of frames the clock has passed is skipped, so the sound
// starts in step with the picture; the lead must be queued, so the voice
// never starts empty and runs dry at once. At the start of playback the
// clock waits for the lead (for a second at most).
bool MoviePlayer::soundReady() {
  const double now = getClock();
  if (now < soundStartTime_) return false;
  const auto current = static_cast<std::int32_t>(std::floor(now * rate_ / scale_));
  while (!audioQueue_.empty() && audioQueue_.front().frame < current) audioQueue_.pop_front();
  if (current > endFrame_) return false;
  const std::int64_t leadEnd = std::min<std::int64_t>(std::int64_t{current} + soundLead_ - 1, endFrame_);
  if (!audioQueue_.empty() && audioQueue_.back().frame >= leadEnd) return true;
  if (firstSoundStart_) {
    const std::int64_t counter = counter_.read();
    if (!holdLimit_) holdLimit_ = counter + static_cast<std::int64_t>(counter_.frequency * kMaxSoundWait);
    if (counter < *holdLimit_) {
      setClock(startTime_);
    } else {
      firstSoundStart_ = false;
    }
  }
  return false;
}

// With the audio mutex held.
void MoviePlayer::feedVoice() {
  while (!audioQueue_.empty()) {
    xaudio_->releasePlayedBuffers();
    if (xaudio_->getBufferCount() >= kMaxVoiceBuffers || xaudio_->getQueuedBytes() >= kMaxVoiceBytes) break;
    std::unique_ptr<System::AlignedBuffer> samples = std::move(audioQueue_.front().samples);
    audioQueue_.pop_front();
    if (samples->size() > 0) xaudio_->submitBuffer(std::move(samples));
  }
}

void MoviePlayer::onAudioRendered(Edit::Scene& scene, std::uint32_t generation, std::int32_t frame,
                                  Media::AudioBuffer& buffer) {
  if (!scene.playing || generation != audioGeneration_) return;
  if (visibleLevelMeter != 0) levelMeter_.update(frame, buffer);
  Media::RawAudioBuffer raw;
  raw.formatTag = 3;
  raw.bitsPerSample = 32;
  raw.channels = 2;
  raw.blockAlign = 8;
  buffer.convertTo(raw);
  auto samples = std::make_unique<System::AlignedBuffer>(std::move(raw.bytes));
  std::lock_guard lock(audioMutex_);
  if (!scene.playing || generation != audioGeneration_) return;
  audioQueue_.push_back({frame, std::move(samples)});
}

}  // namespace Render
