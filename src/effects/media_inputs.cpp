// The movie and audio file inputs: pictures and sound through the caches,
// length fitting and media alignment on edits, and the information tooltip.
#include "effects/media_inputs.h"

#include <cmath>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/neighbours.h"
#include "edit/project_dialogs.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "plugin/input_service.h"
#include "system/file_name.h"
#include "system/string_util.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace Effect {

namespace {

// Speeds below 10 % leave the length alone.
constexpr double kMinimumFitSpeed = 0.09999989718198776;

std::shared_ptr<Edit::Object> placedObject(const NotifyEvent& event) {
  if (event.section == nullptr || event.object == nullptr) return nullptr;
  const auto& record = event.section->getScene().getLayerObjectList(event.object->layer);
  const auto& found = record.findObjectAtFrame(event.object->start);
  return found.get() == event.object ? found : nullptr;
}

void markChanged(Edit::UpdateSection& section, bool layers) {
  section.layersChanged = section.layersChanged || layers;
  section.rowsRefresh = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.objectListeners = true;
}

void setPositionValues(EffectItemNumber& position, double a, double b) {
  position.setValue(a, 0);
  if (position.movement == defaultMovieRange) position.setValue(b, 1);
}

const wchar_t* pixelFormatName(std::int32_t format) {
  switch (format) {
    case 10: return L"RGBA64bit(HF64)";
    case 11: return L"RGBA64bit(PA64)";
    case 13: return L"YC48";
    case 87: return L"RGB32bit";
    case 88: return L"RGB24bit";
    case 107: return L"YUY2";
    default: return L"";
  }
}

}  // namespace

// --- length fitting and alignment

bool InputMovieEffect::canFitLength() const {
  return isTimedPosition() && speedItem->movement == defaultNoMove && !(loopItem != nullptr && loopItem->value);
}

void setObjectLength(const NotifyEvent& event, std::int32_t frames, bool fromStart, bool undo, bool marks) {
  std::shared_ptr<Edit::Object> object = placedObject(event);
  if (!object) return;
  if (undo) {
    event.section->recordUndo();
    if (auto* service = Undo::UndoService::Get()) service->pushObjectUndoUpdate(object);
  }
  if (marks) markChanged(*event.section, true);
  event.section->getScene().setObjectLength(*object, frames, fromStart);
}

bool InputMovieEffect::fitObjectLength(const NotifyEvent& event, bool newFile) {
  if (!canFitLength() || event.object == nullptr || !event.object->boundaries.empty() || !updateMediaInfo()) {
    return false;
  }
  const PlayRange range = getPlayRange();
  double c = positionItem->movement == defaultNoMove ? positionItem->getPointValue(0) : range.lo;
  double b = range.hi;
  if (newFile) {
    setPositionValues(*positionItem, 0, length);
    b = length;
    c = 0;
  }
  const double s = speedItem->getPointValue(0) / 100;
  if (std::fabs(s) <= kMinimumFitSpeed) return false;
  const auto& scene = event.section->getScene();
  const double perSecond = scene.scale > 0 ? static_cast<double>(scene.rate) / scene.scale : 0.0;
  const std::int32_t frames = std::max(1, roundToInt32(std::fabs((b - c) / s) * perSecond));
  // Edge moves only shorten.
  if (!newFile && frames >= event.object->end - event.object->start + 1) return false;
  const bool dropped = event.code == kNotifyFileDropped;
  const bool edge = event.code == kNotifyStartMoved || event.code == kNotifyEndMoved;
  // After a start-edge drag the end stays and the start moves.
  setObjectLength(event, frames, event.code == kNotifyStartMoved, !dropped && !edge, !dropped);
  return true;
}

bool InputMovieEffect::fitObjectLengthToSpeed(const NotifyEvent& event) {
  if (!canFitLength() || event.object == nullptr || !event.object->boundaries.empty() || !updateMediaInfo()) {
    return false;
  }
  const double s = speedItem->getPointValue(0) / 100;
  if (std::fabs(s) <= kMinimumFitSpeed) return false;
  const PlayRange range = getPlayRange();
  const auto& scene = event.section->getScene();
  const double perSecond = scene.scale > 0 ? static_cast<double>(scene.rate) / scene.scale : 0.0;
  const std::int32_t frames = std::max(1, roundToInt32(std::fabs((range.hi - range.lo) / s) * perSecond));
  setObjectLength(event, frames, false, true, true);
  return true;
}

bool InputMovieEffect::keepMediaAligned(const NotifyEvent& event) {
  if (!canFitLength() || event.object == nullptr || event.section == nullptr || !updateMediaInfo()) return false;
  const bool range = positionItem->movement == defaultMovieRange;
  const bool edge = event.code == kNotifyStartMoved || event.code == kNotifyEndMoved;
  auto* edit = Edit::EditService::Get();
  if (range && edge && edit != nullptr && edit->fixedMovieTimeRange != 0) return false;

  const Edit::Object& now = *event.object;
  ObjectTiming old{now.start, now.end, now.boundaries};
  if (event.code == kNotifyTimingReplaced) {
    if (event.timing == nullptr) return false;
    old = *event.timing;
  } else if (event.code == kNotifyStartMoved) {
    old.start = event.value;
  } else if (event.code == kNotifyEndMoved) {
    old.end = event.value;
  } else {
    return false;
  }
  const auto& scene = event.section->getScene();
  const auto oldPosition = [&](double x) { return getIntegratedPosition(x, old, scene.rate, scene.scale); };
  const PlayRange playRange = getPlayRange();
  const double d0 = range ? playRange.lo : positionItem->getPointValue(0);
  double a = d0;
  double b = playRange.hi;
  const bool startChanged = old.start != now.start;
  const bool endChanged = old.end != now.end;
  if (speedItem->getPointValue(0) >= 0) {
    if (startChanged) a = oldPosition(now.start);
    if (endChanged) b = oldPosition(now.end + 1);
  } else {
    if (endChanged) a = oldPosition(now.end + 1) + playRange.hi - d0;
    if (startChanged) b = oldPosition(now.start) + playRange.hi - a;
  }
  if (event.code != kNotifyTimingReplaced) {
    event.section->recordUndo();
    if (auto* service = Undo::UndoService::Get()) service->pushEffectUndoUpdate(event.effect);
  }
  markChanged(*event.section, false);
  const double start = std::clamp(a, 0.0, length);
  setPositionValues(*positionItem, start, std::clamp(b, start, length));
  if (edge) fitObjectLength(event, false);
  return true;
}

// --- information and events

std::wstring InputMovieEffect::getMediaInformation() const {
  const std::wstring path = getMediaPath();
  auto* input = Plugin::InputService::Get();
  std::shared_ptr<Plugin::InputFile> file = input != nullptr ? input->getInputFile(path, mediaKind) : nullptr;
  if (!file) return path;
  const bool video = (file->flags & Plugin::InputFile::kVideo) != 0;
  const bool audio = (file->flags & Plugin::InputFile::kAudio) != 0;
  const double seconds = mediaKind == kMediaAudio
                             ? (file->samplingRate > 0 ? static_cast<double>(file->audioSampleCount) / file->samplingRate : 0)
                             : (file->rate > 0 ? static_cast<double>(file->frameCount) * file->scale / file->rate : 0);
  wchar_t time[System::kTimeBufferSize];
  System::formatTime(time, seconds);
  std::wstring text = System::formatString(L"%s\nTotalTime: %s\n", path.c_str(), time);
  if (video) {
    auto* ui = Edit::neighbours().ui;
    const auto rate = static_cast<std::int32_t>(file->rate);
    const auto scale = static_cast<std::int32_t>(file->scale);
    const double fps = ui != nullptr ? ui->frameRateToValue(rate, scale) : (scale != 0 ? double(rate) / scale : 0);
    const std::string decimal = System::formatDecimal(fps);
    text += System::formatString(L"Video: %d x %d / %sfps / %s\n", file->width, file->height,
                                 std::wstring(decimal.begin(), decimal.end()).c_str(),
                                 pixelFormatName(file->pixelFormat));
  }
  if (audio) {
    const std::string khz = System::formatDecimal(file->samplingRate / 1000.0);
    const wchar_t* tag = file->audioFormatTag == 1 ? L"PCM" : file->audioFormatTag == 3 ? L"PCM(float)" : L"";
    text += System::formatString(L"Audio: %skhz / %dch / %s%dbit\n", std::wstring(khz.begin(), khz.end()).c_str(),
                                 file->channels, tag, file->bitsPerSample);
  }
  if (file->plugin != nullptr) {
    text += L"Plugin: ";
    text += Translate::translate(Translate::Table::Menu, file->plugin->getName().c_str());
  }
  return text;
}

bool InputMovieEffect::showMediaInformation() const {
  if (fileItem == nullptr || fileItem->path.empty()) return false;
  auto show = neighbours().showPathTooltip;
  if (show == nullptr) return false;
  show(getMediaInformation());
  return true;
}

bool InputMovieEffect::notifyMediaEvent(NotifyEvent& event) {
  switch (event.code) {
    case kNotifyItemChanged:
      if (event.item == speedItem) return fitObjectLengthToSpeed(event);
      if (event.item == trackItem) {
        generation = 0;
        return !getMediaPath().empty() && updateMediaInfo();
      }
      if (event.item == fileItem && fileItem != nullptr) {
        generation = 0;
        if (fileItem->path.empty()) return false;
        if (updateMediaInfo()) {
          fitObjectLength(event, true);
          return true;
        }
        postUnsupportedFile(fileItem->path, mediaKind);
        fileItem->setFilePath(std::wstring());
        return false;
      }
      return false;
    case kNotifyFileDropped:
      generation = 0;
      if (fileItem != nullptr && event.path != nullptr) fileItem->setFilePath(event.path);
      fitObjectLength(event, true);
      return true;
    case kNotifyTimingReplaced:
    case kNotifyStartMoved:
    case kNotifyEndMoved:
      return keepMediaAligned(event);
    case kNotifyShowInformation:
      return showMediaInformation();
    default:
      return false;
  }
}

// --- sound and names

std::unique_ptr<Media::AudioBuffer> InputMovieEffect::readMediaAudio(Cache::CacheService* caches,
                                                                     Render::RenderAudioObject& context) {
  if (!updateMediaInfo()) {
    noteUnreadMedia();
    return nullptr;
  }
  if (!hasAudioMedia || caches == nullptr) return nullptr;
  const double p = getAudioPosition(context);
  if (p >= length || context.sampleRate <= 0) return nullptr;
  return caches->audioCache.getAudio(getMediaPath(), getTrack(), context.sampleOffset,
                                     static_cast<std::uint32_t>(context.sampleRate),
                                     static_cast<std::uint32_t>(std::max(0, context.sampleCount)),
                                     p - getElapsedMediaTime(context), getSpeedFactor(context));
}

void InputMovieEffect::preloadMediaAudio(Cache::CacheService* caches, Render::RenderAudioObject& context) {
  if (!updateMediaInfo() || !hasAudioMedia || caches == nullptr) return;
  const double p = getAudioPosition(context);
  if (p >= length || context.sampleRate <= 0) return;
  caches->audioCache.preloadAudio(getMediaPath(), getTrack(), context.sampleOffset,
                                  static_cast<std::uint32_t>(context.sampleRate), context.sampleCount,
                                  p - getElapsedMediaTime(context), getSpeedFactor(context));
}

std::wstring fileDisplayName(EffectBase& effect, const std::wstring& path) {
  if (path.empty()) return effect.EffectBase::getDisplayName();
  return System::FileName::getFileName(path);
}

// --- the inputs

template <typename T>
FileInputEffect<T>::FileInputEffect(EffectMedia media, std::uint8_t objectType, MediaKind kind, ItemType positionType,
                                    const wchar_t* filter)
    : BuiltinEffectBase<T>(kInput, media, objectType, L""),
      position(this->items, L"再生位置", 0, 0, 100000, 0.001, positionType),
      file(this->items, L"ファイル", filter) {
  positionItem = &position;
  speedItem = &speed;
  fileItem = &file;
  loopItem = &loop;
  trackItem = &track;
  mediaKind = kind;
  usePlayableRange(position);
  speed.notify = true;
  file.notify = true;
  track.notify = true;
  track.enabled = false;
}

template <typename T>
std::unique_ptr<Media::AudioBuffer> FileInputEffect<T>::inputAudio(Render::RenderAudioObject& context) {
  return readMediaAudio(getCacheService(), context);
}

template <typename T>
void FileInputEffect<T>::prepareAudio(Render::RenderAudioObject& context) {
  preloadMediaAudio(getCacheService(), context);
}

template <typename T>
std::shared_ptr<Media::WaveformBuffer> FileInputEffect<T>::getWaveform() {
  if (!updateMediaInfo() || !hasAudioMedia || getCacheService() == nullptr) return nullptr;
  return getCacheService()->waveformCache.getWaveform(file.path, getTrack());
}

template <typename T>
double FileInputEffect<T>::getWaveformPosition(Render::RenderObject& context) {
  return static_cast<float>(getAudioPosition(context) * 128);
}

template <typename T>
bool FileInputEffect<T>::isSupportedFile(const std::wstring& path) {
  auto* input = Plugin::InputService::Get();
  return input != nullptr && input->getInputFile(path, mediaKind) != nullptr;
}

template <typename T>
std::wstring FileInputEffect<T>::getDisplayName() {
  return fileDisplayName(*this, file.path);
}

MovieLoad::MovieLoad() : FileInputEffect(kVideoAudio, kVideoAudio, kMediaVideo, kItemMovieNumber, L"VideoFile") {}

std::unique_ptr<Media::ResourceBuffer> MovieLoad::inputVideo(Render::RenderObject& context) {
  if (!updateMediaInfo()) {
    noteUnreadMedia();
    return nullptr;
  }
  if (getCacheService() == nullptr) return nullptr;
  std::shared_ptr<Media::ImageBuffer> frame =
      getCacheService()->imageCache.getMovieFrame(file.path, getTrack(), getVideoPosition(context));
  if (!frame) return nullptr;
  auto image = std::make_unique<Media::ResourceBuffer>();
  image->createFromImage(*frame, Media::YuvOption{yuv.colorSpace, yuv.range});
  return image;
}

void MovieLoad::prepareVideo(Render::RenderObject& context) {
  if (!updateMediaInfo() || getCacheService() == nullptr) return;
  getCacheService()->imageCache.preloadMovieFrame(file.path, getTrack(), getVideoPosition(context));
}

std::int32_t MovieLoad::getTrackCount(std::int32_t kind) {
  if (kind == 0) return file.path.empty() ? 0 : withAudio.value;
  if (kind != 1 || !updateMediaInfo() || !hasAudioMedia) return 0;
  auto* input = Plugin::InputService::Get();
  std::shared_ptr<Plugin::InputFile> opened = input != nullptr ? input->getInputFile(file.path, kMediaVideo) : nullptr;
  return opened && (opened->flags & Plugin::InputFile::kAudio) != 0 ? opened->audioTrackCount : 0;
}

bool MovieLoad::notifyEvent(NotifyEvent& event) {
  if (event.code == kNotifyAudioSeparated) {
    updateMediaInfo();
    track.value = event.value;
    return false;
  }
  const bool fileChanged = event.code == kNotifyFileDropped || (event.code == kNotifyItemChanged && event.item == &file);
  if (fileChanged && event.code == kNotifyItemChanged && event.section != nullptr) {
    // The YUV button depends on the file.
    event.section->settingsRebuild = true;
    event.section->timeWindow = true;
    event.section->colorWindow = true;
    event.section->textWindow = true;
  }
  const bool result = notifyMediaEvent(event);
  if (fileChanged) withAudio.value = generation == currentMediaGeneration() && hasAudioMedia ? 1 : 0;
  return result;
}

namespace {

// The focused object's first effect when it is a movie input.
std::pair<std::shared_ptr<Edit::Object>, std::shared_ptr<EffectBase>> focusedMovie() {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr) return {};
  std::shared_ptr<Edit::Object> object = edit->getCurrentScene()->focusObject;
  if (!object || object->effects.empty() || dynamic_cast<MovieLoad*>(object->effects.front().get()) == nullptr)
    return {};
  return {object, object->effects.front()};
}

// One undoable change of the focused movie input's YUV item.
void changeFocusedYuv(const std::function<void(EffectItemYUV&)>& change) {
  auto [object, effect] = focusedMovie();
  if (!effect) return;
  Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
  section.recordUndo();
  if (auto* undo = Undo::UndoService::Get()) undo->pushEffectUndoUpdate(effect);
  change(static_cast<MovieLoad&>(*effect).yuv);
  section.timeWindow = section.objectListeners = true;
  section.target = object;
}

}  // namespace

void MovieLoad::initSettingControl(Component::EffectSetting& panel) {
  FileInputEffect::initSettingControl(panel);
  ItemControlFactory* rows = neighbours().controls;
  if (rows == nullptr) return;
  if (rows->displayPositionByFrame()) {
    rows->setNumberDisplay(
        panel, position, [this](const double& seconds, const bool& end) { return secondsToFrameNumber(seconds, end); },
        [this](const double& number, const bool& end) { return frameNumberToSeconds(number, end); }, 1);
  }
  if (!updateMediaInfo() || !hasVideoMedia || !(isYuy2 || isYc48)) return;
  auto [object, effect] = focusedMovie();
  if (effect.get() != this || object->effects.size() < 2) return;
  const EffectMedia next = object->effects[1]->media;
  if (next != kVideo && next != kVideoAudio) return;
  rows->addFileRowIcon(panel, file, L"YUVの設定", [this] {
    if (ItemControlFactory* shown = neighbours().controls) shown->showPopupMenu(getYuvMenu());
  });
}

std::vector<MenuEntry> MovieLoad::getYuvMenu() {
  MenuEntry spaces{L"YUV色空間"};
  std::vector<std::wstring> names{L"自動"};
  if (MediaServices* media = neighbours().media) {
    const std::vector<std::wstring>& tables = media->getYuvTableNames();
    names.insert(names.end(), tables.begin(), tables.end());
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto number = static_cast<std::int32_t>(i);
    spaces.subMenu.push_back({names[i], [number] { changeFocusedYuv([number](EffectItemYUV& y) { y.colorSpace = number; }); },
                              number == yuv.colorSpace});
  }
  MenuEntry ranges{L"YUVレンジ"};
  ranges.enabled = !isYc48;
  for (std::int32_t range : {0, 1}) {
    ranges.subMenu.push_back({range == 0 ? L"Limited" : L"Full",
                              [range] { changeFocusedYuv([range](EffectItemYUV& y) { y.range = range; }); },
                              range == yuv.range});
  }
  return {spaces, ranges};
}

AudioLoad::AudioLoad() : FileInputEffect(kAudio, kAudio, kMediaAudio, kItemNumber, L"AudioFile") {}

bool AudioLoad::notifyEvent(NotifyEvent& event) {
  if (event.code == kNotifyAudioSeparated) return false;
  return notifyMediaEvent(event);
}

template class FileInputEffect<MovieLoad>;
template class FileInputEffect<AudioLoad>;

}  // namespace Effect
