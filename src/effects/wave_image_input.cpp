#include "effects/wave_image_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/object.h"
#include "effect/neighbours.h"
#include "media/audio_buffer.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "plugin/input_service.h"
#include "system/file_name.h"
#include "undo/undo_service.h"

namespace Effect {

namespace {

// The layout of "constant0".
struct WaveConstant {
  float color[4];
  std::int32_t size[2];
  std::int32_t res[2];
  float pad[2];
  float vol;
  float unused;
};
static_assert(sizeof(WaveConstant) == 48);

// Values past this many samples are not drawn.
constexpr std::uint32_t kMaxWaveValues = 8000;
constexpr float kSpectrumScale = 0.00012207031f;  // 2^-13

}  // namespace

WaveImageInput::WaveImageInput() : BuiltinEffectBase(kInput, kVideo, kVideo, L"カスタムオブジェクト") {
  positionItem = &position;
  speedItem = &speed;
  fileItem = &file;
  mediaKind = kMediaAudio;
  speed.notify = file.notify = true;
  usePlayableRange(position);
  for (EffectItemInteger* item : {&columns, &rows, &columnSpace, &rowSpace}) item->zeroLabel = L"---";
  preset.click = [this](Component::EffectItemBaseControl&) { showPresetMenu(); };
}

void WaveImageInput::createResource() {
  if (Media::Direct3DService::Get() == nullptr) return;
  auto made = std::make_shared<CommonResource>();
  loadBuiltinShader(made->line, "wave_line");
  loadBuiltinShader(made->bars, "wave_bars");
  loadBuiltinShader(made->mirrorBars, "wave_mirror_bars");
  Media::ConstantBufferCommon::create(&made->constant, nullptr, sizeof(WaveConstant));
  common = std::move(made);
}

void WaveImageInput::shareResource(EffectBase& prototype) {
  if (auto* same = dynamic_cast<WaveImageInput*>(&prototype)) common = same->common;
}

// --- the samples

void WaveImageInput::prepareVideo(Render::RenderObject& context) {
  RenderServices* render = neighbours().render;
  if (render == nullptr) return;
  if (file.path.empty()) {
    render->orderSceneAudio(context);
    return;
  }
  if (!updateMediaInfo() || getCacheService() == nullptr) return;
  const double p = getAudioPosition(context);
  const Render::FrameSampleRange range = render->getFrameSampleRange(context);
  if (p >= length || range.rate <= 0) return;
  getCacheService()->audioCache.preloadAudio(file.path, 0, range.offset, static_cast<std::uint32_t>(range.rate),
                                             range.count, p - getElapsedMediaTime(context),
                                             getSpeedFactor(context));
}

std::unique_ptr<Media::AudioBuffer> WaveImageInput::takeSamples(Render::RenderObject& context) {
  RenderServices* render = neighbours().render;
  if (render == nullptr) return nullptr;
  if (file.path.empty()) return render->takeSceneAudio(context);
  if (!updateMediaInfo() || getCacheService() == nullptr) return nullptr;
  const double p = getAudioPosition(context);
  const Render::FrameSampleRange range = render->getFrameSampleRange(context);
  if (p >= length || range.rate <= 0) return nullptr;
  return getCacheService()->audioCache.getAudio(file.path, 0, range.offset, static_cast<std::uint32_t>(range.rate),
                                                static_cast<std::uint32_t>(std::max(0, range.count)),
                                                p - getElapsedMediaTime(context), getSpeedFactor(context));
}

std::unique_ptr<Media::ResourceBuffer> WaveImageInput::inputVideo(Render::RenderObject& context) {
  std::unique_ptr<Media::AudioBuffer> samples = takeSamples(context);
  if (!samples || samples->getSamples() == 0) return nullptr;
  // Made here when the registry did not make it (no device at registration).
  if (!common) createResource();
  if (!common) return nullptr;
  return spectrum.value ? drawSpectrum(context, *samples) : drawWaveform(context, *samples);
}

// --- drawing

std::unique_ptr<Media::ResourceBuffer> WaveImageInput::drawValues(Render::RenderObject& context,
                                                                  Media::PixelShader& shader, const float* values,
                                                                  std::uint32_t count, std::int32_t w,
                                                                  std::int32_t h, const std::int32_t res[2],
                                                                  float scale) {
  const Platform::Gpu::SubresourceData data{values, count * 4, count * 4};
  Media::ResourceBuffer valueTexture(count, 1, Platform::Gpu::FORMAT_R32_FLOAT, &data);
  const System::RGBA rgba = color.getColor(&context);
  WaveConstant constant{};
  constant.color[0] = rgba.r, constant.color[1] = rgba.g, constant.color[2] = rgba.b, constant.color[3] = rgba.a;
  constant.size[0] = w, constant.size[1] = h;
  constant.res[0] = res[0], constant.res[1] = res[1];
  constant.pad[0] = static_cast<float>(100 - columnSpace.value) * 0.005f;
  constant.pad[1] = static_cast<float>(100 - rowSpace.value) * 0.005f;
  constant.vol = static_cast<float>(volume.getValue(context)) * 0.01f * scale;
  Media::Direct3DService::Get()->context->updateSubresource(*common->constant, nullptr, &constant, 0, 0);
  auto image = std::make_unique<Media::ResourceBuffer>(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  shader.drawInputConstant(*image, valueTexture, &common->constant);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> WaveImageInput::drawWaveform(Render::RenderObject& context,
                                                                    const Media::AudioBuffer& samples) {
  // One value per sample: both channels summed.
  Media::RawAudioBuffer mono;
  samples.convertToMono(mono);
  const std::uint32_t count = std::min(mono.samples, kMaxWaveValues);
  const std::int32_t w = roundToInt32(width.getValue(context));
  const std::int32_t h = roundToInt32(height.getValue(context));
  const std::int32_t res[2] = {
      columns.value > 0 ? std::min(columns.value, static_cast<std::int32_t>(count)) : w,
      rows.value >= 1 && rows.value <= h ? rows.value : h,
  };
  return drawValues(context, common->line, reinterpret_cast<const float*>(mono.bytes.data()), count, w, h, res, 0.25f);
}

std::unique_ptr<Media::ResourceBuffer> WaveImageInput::drawSpectrum(Render::RenderObject& context,
                                                                    const Media::AudioBuffer& samples) {
  const std::int32_t w = roundToInt32(width.getValue(context));
  const std::int32_t h = roundToInt32(height.getValue(context));
  const std::int32_t bands = columns.value >= 1 && columns.value <= w ? columns.value : w;
  const std::vector<std::int16_t> levels = samples.getSpectrum(bands);
  const std::vector<float> values(levels.begin(), levels.end());
  const std::int32_t res[2] = {static_cast<std::int32_t>(values.size()), rows.value >= 1 && rows.value <= h ? rows.value : h};
  Media::PixelShader& shader = mirror.value ? common->mirrorBars : common->bars;
  return drawValues(context, shader, values.data(), static_cast<std::uint32_t>(values.size()), w, h, res,
                    kSpectrumScale);
}

// --- events and presets

bool WaveImageInput::notifyEvent(NotifyEvent& event) { return notifyMediaEvent(event); }

bool WaveImageInput::isSupportedFile(const std::wstring& path) {
  auto* input = Plugin::InputService::Get();
  return input != nullptr && input->getInputFile(path, Plugin::InputService::kAudio) != nullptr;
}

std::wstring WaveImageInput::getDisplayName() {
  if (file.path.empty()) return EffectBase::getDisplayName();
  return System::FileName::getFileName(file.path);
}

void WaveImageInput::showPresetMenu() {
  Edit::SettingWindow* setting = Edit::neighbours().setting;
  std::shared_ptr<Edit::Object> object = setting != nullptr ? setting->getObject() : nullptr;
  if (!object) return;
  Edit::commandUi().showPopupMenu([this, object](Edit::CommandMenu& menu) { insertPresetMenu(menu, object); });
}

void WaveImageInput::insertPresetMenu(Edit::CommandMenu& menu, const std::shared_ptr<Edit::Object>& object) {
  for (const Preset& entry : kPresets)
    menu.insertItem(entry.label, [this, &entry, object] { applyPreset(entry, object); }, true);
}

void WaveImageInput::applyPreset(const Preset& chosen, const std::shared_ptr<Edit::Object>& object) {
  auto* edit = Edit::EditService::Get();
  if (edit == nullptr || !object) return;
  std::shared_ptr<EffectBase> self;
  for (const auto& effect : object->effects)
    if (effect.get() == this) self = effect;
  if (!self) return;
  Edit::UpdateSection section = edit->beginUpdate();
  section.rowsRefresh = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.objectListeners = true;
  section.target = object;
  section.recordUndo();
  if (auto* undo = Undo::UndoService::Get()) undo->pushEffectUndoUpdate(self);
  columns.value = chosen.columns;
  rows.value = chosen.rows;
  columnSpace.value = chosen.columnSpace;
  rowSpace.value = chosen.rowSpace;
  spectrum.value = chosen.spectrum;
  mirror.value = chosen.mirror;
}

}  // namespace Effect
