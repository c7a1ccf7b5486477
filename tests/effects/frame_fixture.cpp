#include "frame_fixture.h"

#include <chrono>
#include <future>

#include "effect/effect_items.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "effects/builtin_effects.h"
#include "filter_fixture.h"
#include "media/direct2d_service.h"
#include "media/image_service.h"
#include "media/media_services.h"
#include "media/gpu_image.h"

namespace EffectsTesting {

namespace {

constexpr auto kBound = std::chrono::seconds(60);

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

constexpr Effect::BuiltinEffect kEffects[] = {
    row<PictureInput>(),           row<Effect::VideoOutput>(),   row<Effect::SimpleOutput>(),
    row<Effect::GroupControl>(),   row<Effect::CameraControl>(), row<Effect::ParticleOutput>(),
    row<Effect::ImageLoop>(),      row<Effect::TempDraw>(),      row<Effect::ObjectDivide>(),
    row<Effect::PartEffect>(),     row<Effect::SceneChange>(),   row<Effect::BokashiFilter>(),
    row<Effect::BlurFilter>(),     row<Effect::LineClipFilter>(), row<SolidFilter>(),
    row<Effect::CameraLight>(),    row<Effect::CameraLightAmbient>(), row<Effect::CameraLightBloom>(),
    row<Effect::CameraOption>(),   row<Effect::MaterialSetting>(), row<Effect::ResizeFilter>(),
};

std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

Effect::EffectItem& itemNamed(Effect::EffectBase& effect, const wchar_t* name) {
  for (Effect::EffectItem* item : effect.items)
    if (item->name == name) return *item;
  throw std::runtime_error("no such item");
}

}  // namespace

Picture solidPicture(std::int32_t width, std::int32_t height, const std::array<float, 4>& rgba) {
  Picture p{width, height, {}};
  for (std::int32_t i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
  return p;
}

PictureInput::PictureInput() : EffectBase(kName, Effect::kInput, Effect::kVideo) { objectType = 1; }

std::unique_ptr<Media::ResourceBuffer> PictureInput::inputVideo(Render::RenderObject&) {
  auto image = std::make_unique<Media::ResourceBuffer>(picture.width, picture.height);
  MediaTesting::MediaGpuTest::fill(*image->texture, picture.rgba);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> SolidFilter::filterVideo(Render::RenderObject&,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (image && image->texture) image->clear(kColour.data());
  return image;
}

void FrameTest::SetUp() {
  services_.emplace(&effects);
  services_->startWorker();
}

void FrameTest::TearDown() {
  services_.reset();
  // A task that throws is logged by its worker and leaves its frame unfinished.
  for (const auto& entry : log_.ofType("ERROR")) ADD_FAILURE() << entry.tag << ": " << entry.message;
  MediaGpuTest::TearDown();
}

void FrameTest::resetScene(std::int32_t width, std::int32_t height) {
  width_ = width, height_ = height;
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  section.getScene().clearAll();
  section.getScene().width = width;
  section.getScene().height = height;
}

std::shared_ptr<Edit::Object> FrameTest::addPicture(const Picture& picture, std::int32_t layer,
                                                    const wchar_t* output) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  auto object = section.getScene().createObject(PictureInput::kName, layer, 0, 99);
  dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
  if (output != nullptr) object->effects.at(1) = Effect::EffectService::Get()->createEffect(output);
  return object;
}

std::shared_ptr<Edit::Object> FrameTest::addControl(const wchar_t* name, std::int32_t layer) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  return section.getScene().createObject(name, layer, 0, 99);
}

Picture FrameTest::render(Render::RenderTaskType type, std::int32_t frame) {
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto result = done->get_future();
  worker().requestRenderingFrame(type, frame, [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
    done->set_value(pixels(*target.texture));
  });
  if (result.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "no frame";
    return {};
  }
  return {width_, height_, result.get()};
}

namespace {
struct DrawingServices {
  DrawingLists lists;
  Media::MediaServiceEntry media;
  System::Installer installed{Effect::neighbours().media, static_cast<Effect::MediaServices*>(&media)};
};
std::optional<DrawingServices> g_drawingServices;
}  // namespace

void DrawingFrameTest::SetUpTestSuite() {
  // Start-up order: imaging, Direct2D, Direct3D.
  System::acquire<Media::ImageService>();
  System::acquire<Media::Direct2DService>();
  MediaGpuTest::SetUpTestSuite();
  g_drawingServices.emplace();
}

void DrawingFrameTest::TearDownTestSuite() {
  g_drawingServices.reset();
  MediaGpuTest::TearDownTestSuite();
  System::release<Media::Direct2DService>();
  System::release<Media::ImageService>();
}

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value) {
  itemNamed(effect, name).to<Effect::EffectItemNumber>().setValue(value, 0);
}

void setSelect(Effect::EffectBase& effect, const wchar_t* name, std::int32_t value) {
  itemNamed(effect, name).to<Effect::EffectItemSelect>().value = value;
}

}  // namespace EffectsTesting
