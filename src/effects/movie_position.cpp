// Media time of the movie-like inputs: play range, integrated position over
// sections, loop and reverse wrap, speed factor, and the media information.
#include <algorithm>
#include <cmath>

#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effects/effect_mixins.h"
#include "effects/object_time.h"
#include "plugin/input_service.h"

namespace Effect {

namespace {

std::atomic<std::uint32_t> g_generation{1};

}  // namespace

std::uint32_t currentMediaGeneration() { return g_generation.load(std::memory_order_acquire); }

void advanceMediaGeneration() {
  // 0 stands for "never read"; skip it when the counter wraps.
  if (g_generation.fetch_add(1) + 1 == 0) g_generation.fetch_add(1);
}

void usePlayableRange(EffectItemNumber& position) {
  if (defaultMovieRange != nullptr) position.setMovement(defaultMovieRange);
  position.movementListEditor = [](std::vector<MovementDefine*>& movements) {
    if (EffectService* registry = EffectService::Get()) movements.push_back(&registry->findMovement(L"再生範囲"));
  };
}

std::wstring InputMovieEffect::getMediaPath() const { return fileItem != nullptr ? fileItem->path : std::wstring(); }

namespace {

template <typename T>
void storeIfDifferent(T& field, T value) {
  if (field != value) field = value;
}

}  // namespace

InputMovieEffect::MediaInfo InputMovieEffect::currentMediaInfo() const {
  return {length, frameRate, trackCount, hasVideoMedia, hasAudioMedia, isYuy2, isYc48};
}

void InputMovieEffect::storeMediaInfo(const MediaInfo& info) {
  storeIfDifferent(length, info.length);
  storeIfDifferent(frameRate, info.frameRate);
  storeIfDifferent(trackCount, info.trackCount);
  storeIfDifferent(hasVideoMedia, info.hasVideoMedia);
  storeIfDifferent(hasAudioMedia, info.hasAudioMedia);
  storeIfDifferent(isYuy2, info.isYuy2);
  storeIfDifferent(isYc48, info.isYc48);
}

bool InputMovieEffect::updateMediaInfo() {
  const std::lock_guard lock(mediaInfoMutex);
  const std::uint32_t current = currentMediaGeneration();
  if (generation == current) return mediaKind == kMediaAudio ? hasAudioMedia : hasVideoMedia;
  generation = current;
  auto* input = Plugin::InputService::Get();
  const std::wstring path = getMediaPath();
  std::shared_ptr<Plugin::InputFile> file =
      input != nullptr && !path.empty() ? input->getInputFile(path, mediaKind) : nullptr;
  MediaInfo info = currentMediaInfo();
  if (!file) {
    info.hasVideoMedia = info.hasAudioMedia = info.isYuy2 = info.isYc48 = false;
    storeMediaInfo(info);
    return false;
  }
  info.hasVideoMedia = (file->flags & Plugin::InputFile::kVideo) != 0;
  info.hasAudioMedia = (file->flags & Plugin::InputFile::kAudio) != 0;
  info.isYuy2 = info.hasVideoMedia && file->pixelFormat == 107;
  info.isYc48 = info.hasVideoMedia && file->pixelFormat == 13;
  if ((file->flags & Plugin::InputFile::kMultiTrack) != 0) {
    info.trackCount = mediaKind == kMediaAudio ? file->audioTrackCount
                                               : std::max(file->videoTrackCount, file->audioTrackCount);
  } else {
    info.trackCount = 0;
  }
  if (mediaKind == kMediaAudio) {
    info.length = file->samplingRate > 0 ? static_cast<double>(file->audioSampleCount) / file->samplingRate : 0.0;
    info.frameRate = 0;
  } else {
    info.length = file->rate > 0 ? static_cast<double>(file->frameCount) * file->scale / file->rate : 0.0;
    info.frameRate = file->scale > 0 ? static_cast<double>(file->rate) / file->scale : 0.0;
  }
  storeMediaInfo(info);
  return mediaKind == kMediaAudio ? info.hasAudioMedia : info.hasVideoMedia;
}

void InputMovieEffect::noteUnreadMedia() const {
  if (fileItem == nullptr || fileItem->path.empty()) return;
  if (auto* input = Plugin::InputService::Get()) input->noteUnreadable(fileItem->path, mediaKind);
}

bool InputMovieEffect::isTimedPosition() const {
  return positionItem->movement == defaultNoMove || positionItem->movement == defaultMovieRange;
}

bool InputMovieEffect::isReversePlay() const { return speedItem->getPointValue(0) < 0 && isTimedPosition(); }

InputMovieEffect::PlayRange InputMovieEffect::getPlayRange() const {
  if (positionItem->movement != defaultMovieRange) return {0, length};
  const double r0 = positionItem->getPointValue(0);
  const double r1 = positionItem->getPointValue(1);  // clamped: r0 with one value
  PlayRange range;
  range.lo = r0 > length ? length : (r0 < 0 ? 0 : r0);
  range.hi = r1 > 0 && r1 <= length ? std::max(r1, range.lo) : length;
  return range;
}

double InputMovieEffect::getIntegratedPosition(double x, const ObjectTiming& object, std::int32_t rate,
                                               std::int32_t scale) const {
  const double perFrame = rate > 0 ? static_cast<double>(scale) / rate : 0.0;
  const double p0 = positionItem->getPointValue(0);
  if (speedItem->movement == defaultNoMove) return p0 + (x - object.start) * perFrame * speedItem->getPointValue(0) / 100;
  const auto& b = object.boundaries;
  const auto n = static_cast<std::int32_t>(b.size());
  const auto frame = static_cast<std::int32_t>(std::trunc(x)) - object.start;
  const auto c = static_cast<std::int32_t>(std::upper_bound(b.begin(), b.end(), frame) - b.begin());
  double p = p0;
  for (std::int32_t i = 0; i < c; ++i) {
    const std::int32_t sectionLength = n == 0 ? object.end - object.start
                                       : i == 0 ? b[0]
                                       : i < n  ? b[i] - b[i - 1]
                                                : object.end - b[n - 1] - object.start;
    p += speedItem->getPointValue(i) / 100 * sectionLength * perFrame;
  }
  const double sectionStart = c == 0 ? object.start : object.start + b[c - 1];
  return p + speedItem->getPointValue(c) / 100 * (x - sectionStart) * perFrame;
}

double InputMovieEffect::wrapPosition(double p, const PlayRange& range) const {
  const bool reverse = isReversePlay();
  const double span = range.hi - range.lo;
  if (loopItem != nullptr && loopItem->value) {
    if (span <= 0) return range.lo;
    const double a = std::fmod(p - range.lo, span);
    p = range.lo + a;
    if (reverse && a > 0) p -= span;
    if (!reverse && a < 0) p += span;
  }
  // Reverse play starts at the end of the range.
  if (reverse) p += span;
  return p;
}

double InputMovieEffect::sourcePosition(const Render::RenderObject& context) const {
  if (isTimedPosition()) {
    const double x = context.framePosition + context.frameOffset;
    return getIntegratedPosition(x, *context.object, context.scene->rate, context.scene->scale);
  }
  return static_cast<float>(positionItem->getValue(context));
}

double InputMovieEffect::getVideoPosition(const Render::RenderObject& context) const {
  const PlayRange range = getPlayRange();
  const double p = wrapPosition(sourcePosition(context), range);
  // A scene change may play past the end of the range.
  const double limit = context.frameOffset <= 0 || !isTimedPosition() ? range.hi : length;
  return p > limit ? limit : std::max(p, range.lo);
}

double InputMovieEffect::getAudioPosition(const Render::RenderObject& context) const {
  const PlayRange range = getPlayRange();
  const double p = wrapPosition(sourcePosition(context), range);
  return range.lo <= p && p < range.hi ? p : length + 1;
}

double InputMovieEffect::getSpeedFactor(const Render::RenderObject& context) const {
  const std::int32_t k = context.section.index;
  double f = speedItem->getPointValue(k) / 100;
  if (!isTimedPosition() && positionItem->getPointValue(k + 1) < positionItem->getPointValue(k)) f = -f;
  return f;
}

double InputMovieEffect::getElapsedMediaTime(const Render::RenderObject& context) const {
  return std::fabs(speedItem->getPointValue(context.section.index) / 100) *
         (context.framePosition - context.object->start) * secondsPerFrame(context);
}

std::int32_t InputMovieEffect::getTrack() const {
  if (trackCount <= 1 || trackItem == nullptr) return 0;
  return std::clamp(trackItem->value, 0, trackCount - 1);
}

double InputMovieEffect::secondsToFrameNumber(double seconds, bool amount) {
  if (!updateMediaInfo() || frameRate == 0) return seconds;
  return static_cast<double>(std::lround(seconds * frameRate)) + (amount ? 0 : 1);
}

double InputMovieEffect::frameNumberToSeconds(double number, bool amount) {
  if (!updateMediaInfo() || frameRate == 0) return number;
  return (number - (amount ? 0 : 1)) / frameRate;
}

void InputMultiTrackMovieEffect::updateTrackState() {
  if (trackItem == nullptr) return;
  const bool several = updateMediaInfo() && trackCount > 1;
  trackItem->maximum = several ? trackCount - 1 : 0;
  trackItem->enabled = several;
}

}  // namespace Effect
