// The image, figure, frame-buffer, audio-buffer and previous-object inputs.
#include "effects/simple_inputs.h"

#include <cmath>
#include <optional>

#include "edit/edit_service.h"
#include "edit/project_dialogs.h"
#include "edit/scene.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "media/audio_buffer.h"
#include "media/figure_list.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/svg_document.h"
#include "plugin/input_service.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/string_util.h"
#include "system/translate_service.h"

namespace Effect {

namespace {

// A custom figure that does not load, named with why.
void postUnsupportedFigure(const std::wstring& path) {
  const wchar_t* why = System::File::whyNoFile(path);
  Edit::postError(L"このファイルには対応していません",
                  System::displayPath(path) + L"\n" +
                      Translate::translate(Translate::Table::Message, why != nullptr ? why : L"SVGファイルとして読み込めません"));
}

// A path split as "^(.+?)([0-9]+)(\.[^.]+)$" splits it: the shortest
// non-empty prefix, the last run of digits before the extension, and the
// extension with its dot.
struct NumberedName {
  std::wstring prefix;
  std::wstring digits;
  std::wstring suffix;
};

std::optional<NumberedName> splitNumberedName(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || dot + 1 == path.size()) return std::nullopt;
  std::size_t start = dot;
  while (start > 0 && path[start - 1] >= L'0' && path[start - 1] <= L'9') --start;
  if (start == 0) start = 1;  // the prefix takes at least one character
  if (start >= dot) return std::nullopt;
  return NumberedName{path.substr(0, start), path.substr(start, dot - start), path.substr(dot)};
}

// The decimal value of a digit run; none when it does not fit 32 bits.
std::optional<std::int32_t> parseNumber(const std::wstring& digits) {
  std::int64_t value = 0;
  for (wchar_t c : digits) {
    value = value * 10 + (c - L'0');
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::shared_ptr<Plugin::InputFile> openVideo(const std::wstring& path) {
  auto* input = Plugin::InputService::Get();
  return input != nullptr && !path.empty() ? input->getInputFile(path, Plugin::InputService::kVideo) : nullptr;
}

}  // namespace

// --- image file

ImageLoad::ImageLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") { file.notify = sequence.notify = true; }

void ImageLoad::markUnbuilt() {
  std::lock_guard lock(sequenceMutex_);
  sequence_.built = false;
}

void ImageLoad::scanSequenceFiles() {
  sequence_ = SequenceList{};
  sequence_.built = true;
  if (!sequence.value) return;
  const std::optional<NumberedName> chosen = splitNumberedName(file.path);
  if (!chosen) return;
  const std::optional<std::int32_t> firstNumber = parseNumber(chosen->digits);
  if (!firstNumber) return;
  SequenceList found;
  found.built = true;
  found.prefix = chosen->prefix;
  found.suffix = chosen->suffix;
  found.first = found.last = *firstNumber;
  std::wstring pattern = chosen->prefix + L"*" + chosen->suffix;
  System::FileName::expandVariable(pattern);
  const std::wstring prefixName = System::FileName::getFileName(chosen->prefix);
  for (const System::FileEntry& entry : System::File::findFiles(pattern, System::FileName::getDirectory(pattern))) {
    const std::optional<NumberedName> name = splitNumberedName(entry.path);
    // The wildcard also finds other names ("img_old3.png" beside
    // "img0012.png"): only the chosen name's own numbers belong to it.
    if (!name || System::FileName::getFileName(name->prefix) != prefixName || name->suffix != chosen->suffix) continue;
    const std::optional<std::int32_t> n = parseNumber(name->digits);
    if (!n) return;  // one number too large spoils the whole list
    if (*n < found.first) continue;
    found.last = std::max(found.last, *n);
    found.digits.try_emplace(*n, name->digits);
  }
  sequence_ = std::move(found);
}

std::wstring ImageLoad::getImagePath(const Render::RenderObject& context) {
  if (!sequence.value) return file.path;
  std::lock_guard lock(sequenceMutex_);
  if (!sequence_.built) scanSequenceFiles();
  if (sequence_.digits.empty()) return file.path;
  std::int32_t wanted = 0;
  if (number.movement == defaultNoMove && number.getPointValue(0) == 0) {
    wanted = context.frame - (context.object ? context.object->start : 0);
  } else {
    wanted = roundToInt32(number.getValue(context));
  }
  wanted = std::clamp(wanted, sequence_.first, sequence_.last);
  for (std::int32_t n = wanted; n >= sequence_.first; --n) {
    const auto found = sequence_.digits.find(n);
    if (found != sequence_.digits.end()) return sequence_.prefix + found->second + sequence_.suffix;
  }
  return file.path;
}

std::unique_ptr<Media::ResourceBuffer> ImageLoad::inputVideo(Render::RenderObject& context) {
  if (file.path.empty() || getCacheService() == nullptr) return nullptr;
  return getCacheService()->vramCache.getResourceCopy(getImagePath(context));
}

void ImageLoad::prepareVideo(Render::RenderObject& context) {
  if (file.path.empty() || getCacheService() == nullptr) return;
  const std::wstring path = getImagePath(context);
  Cache::CacheService& caches = *getCacheService();
  if (!caches.vramCache.isEnabled() || !caches.vramCache.holds(path)) caches.imageCache.preloadImage(path);
}

std::wstring ImageLoad::getFileInformation() const {
  std::shared_ptr<Plugin::InputFile> opened = openVideo(file.path);
  if (!opened) return file.path;
  std::wstring text = System::formatString(L"%s\nImage: %d x %d \n", file.path.c_str(), opened->width, opened->height);
  text += L"Plugin: ";
  if (opened->plugin != nullptr) text += opened->plugin->getName();
  return text;
}

bool ImageLoad::notifyEvent(NotifyEvent& event) {
  switch (event.code) {
    case kNotifyItemChanged:
      markUnbuilt();
      if (event.item == &sequence) {
        if (event.section != nullptr) {
          // "表示番号" follows the check.
          event.section->settingsRebuild = true;
          event.section->timeWindow = true;
          event.section->colorWindow = true;
          event.section->textWindow = true;
        }
        return true;
      }
      if (file.path.empty()) return false;
      if (openVideo(file.path)) return true;
      postUnsupportedFile(file.path, Plugin::InputService::kVideo);
      file.setFilePath(std::wstring());
      return false;
    case kNotifyFileDropped:
      markUnbuilt();
      if (event.path != nullptr) file.setFilePath(event.path);
      return true;
    case kNotifyShowInformation: {
      if (file.path.empty()) return false;
      if (auto show = neighbours().showPathTooltip) show(getFileInformation());
      return true;
    }
    default:
      return false;
  }
}

bool ImageLoad::isSupportedFile(const std::wstring& path) { return openVideo(path) != nullptr; }

void ImageLoad::updateItemState() { number.enabled = sequence.value; }

std::wstring ImageLoad::getDisplayName() {
  return file.path.empty() ? EffectBase::getDisplayName() : System::FileName::getFileName(file.path);
}

// --- figure

std::unique_ptr<Media::ResourceBuffer> FigureLoad::inputVideo(Render::RenderObject& context) {
  const auto s = static_cast<float>(size.getValue(context));
  const auto a = static_cast<float>(aspect.getValue(context));
  const float w = a > 0 ? s * ((100 - a) * 0.01f) : s;
  const float h = a < 0 ? (a + 100) * 0.01f * s : s;
  if (w < 1 || h < 1) return nullptr;
  const auto W = static_cast<std::int32_t>(std::ceil(w));
  const auto H = static_cast<std::int32_t>(std::ceil(h));
  const System::RGBA rgba = color.getColor(&context);
  if (figure.choice == -1) {
    return Media::SvgDocument::createResourceBuffer(figure.path, static_cast<std::uint32_t>(W),
                                                    static_cast<std::uint32_t>(H), rgba);
  }
  const Resource::FigureList* figures = Media::neighbours().drawing.figures;
  if (figures == nullptr) return nullptr;
  // The background fills the scene's frame.
  Resource::FrameSize frame{static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H)};
  if (context.scene) {
    // Every render walks an Edit::Scene.
    const auto& scene = static_cast<const Edit::Scene&>(*context.scene);
    frame.width = static_cast<std::uint32_t>(std::max(scene.width, 0));
    frame.height = static_cast<std::uint32_t>(std::max(scene.height, 0));
  }
  return figures->createFigureImage(figure.choice, frame, W, H, rgba, static_cast<float>(lineWidth.getValue(context)),
                                    roundCorners.value);
}

bool FigureLoad::notifyEvent(NotifyEvent& event) {
  switch (event.code) {
    case kNotifyFileDropped:
      if (event.path != nullptr && event.path[0] != 0) figure.setFilePath(event.path);
      return true;
    case kNotifyItemChanged:
      if (figure.choice == -1 && !Media::SvgDocument::canLoadFile(figure.path)) {
        postUnsupportedFigure(figure.path);
        figure.choice = 1;  // "円"
        figure.path.clear();
        return false;
      }
      return true;
    default:
      return false;
  }
}

bool FigureLoad::isSupportedFile(const std::wstring& path) { return Media::isSvgFile(path); }

// --- frame buffer, audio buffer, previous object

std::unique_ptr<Media::ResourceBuffer> FrameLoad::inputVideo(Render::RenderObject& context) {
  Media::RenderBuffer* target = context.frameTarget;
  if (target == nullptr || !target->texture) return nullptr;
  auto image = target->toResourceBuffer(keepAlpha.value);
  if (clear.value) {
    if (!target->renderTargetView) target->createRenderTargetView();
    const float transparent[4] = {0, 0, 0, 0};
    target->service->context->clearRenderTargetView(*target->renderTargetView, transparent);
  }
  return image;
}

std::unique_ptr<Media::AudioBuffer> AudioBufferLoad::inputAudio(Render::RenderAudioObject& context) {
  if (context.destination == nullptr) return nullptr;
  auto copy = context.destination->clone();
  if (clear.value) context.destination->clear();
  return copy;
}

std::unique_ptr<Media::ResourceBuffer> BeforeObjectLoad::inputVideo(Render::RenderObject& context) {
  // Only a frame of the video worker keeps the image of its objects.
  if (context.tempBuffers == nullptr || neighbours().render == nullptr) return nullptr;
  return neighbours().render->takeKeptImage();
}

}  // namespace Effect
