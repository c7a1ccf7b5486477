#include "media/media_services.h"

#include <mutex>

#include "effect/neighbours.h"
#include "media/direct2d_service.h"
#include "media/drawing_resources.h"
#include "media/figure_list.h"
#include "media/gpu_image.h"
#include "media/image_buffer.h"

namespace Media {
namespace {

class FontEntry : public Effect::FontDefinition {
 public:
  explicit FontEntry(std::wstring name) : name_(std::move(name)) {}
  const std::wstring& getName() const override { return name_; }

 private:
  std::wstring name_;
};

class Services : public Effect::MediaServices {
 public:
  void getSortedFontList(std::vector<const Effect::FontDefinition*>& fonts) override {
    std::call_once(fontsOnce_, [this] {
      if (Direct2DService* d2d = Direct2DService::Get()) {
        for (const FontDefine* define : d2d->fontManager.getSortedFontList())
          fonts_.push_back(std::make_unique<FontEntry>(define->name));
      }
    });
    fonts.clear();
    for (const auto& font : fonts_) fonts.push_back(font.get());
  }

  std::shared_ptr<Effect::EffectItemSelect::SharedList> getFigureList() override {
    const Resource::FigureList* figures = drawingResources().figures;
    return figures != nullptr ? figures->names() : nullptr;
  }

  std::shared_ptr<ResourceBuffer> createFigureImage(std::int32_t figure, const std::shared_ptr<Effect::SceneTiming>&,
                                                    std::int32_t width, std::int32_t height, const System::RGBA& color,
                                                    float lineWidth, std::int32_t flag) override {
    const Resource::FigureList* figures = drawingResources().figures;
    if (figures == nullptr) return nullptr;
    // The scene record carries no frame size: the background takes the
    // requested size.
    const Resource::FrameSize frame{static_cast<std::uint32_t>(std::max(0, width)),
                                    static_cast<std::uint32_t>(std::max(0, height))};
    return figures->createFigureImage(figure, frame, width, height, color, lineWidth, flag != 0);
  }

  std::shared_ptr<ResourceBuffer> cloneImage(const ResourceBuffer& image) override {
    if (!image.texture) return nullptr;
    auto copy = std::make_shared<ResourceBuffer>(image.width, image.height, image.format);
    Direct3DService::Get()->context->copyResource(*copy->texture, *image.texture);
    return copy;
  }

  std::shared_ptr<ResourceBuffer> createFromImage(const ImageBuffer& image) override {
    Direct3DService* d3d = Direct3DService::Get();
    // Images already in the working format upload as they are; the other
    // formats need the conversion passes.
    if (d3d == nullptr || image.format != static_cast<std::uint32_t>(d3d->pixelFormat) || image.width == 0 ||
        image.height == 0) {
      return nullptr;
    }
    const Gpu::SubresourceData initial{image.data(), image.pitch, image.pixels.size()};
    return std::make_shared<ResourceBuffer>(image.width, image.height, d3d->pixelFormat, &initial);
  }

  const std::vector<std::wstring>& getYuvTableNames() override {
    static const std::vector<std::wstring> none;
    return none;
  }

 private:
  std::once_flag fontsOnce_;
  std::vector<std::unique_ptr<FontEntry>> fonts_;
};

std::unique_ptr<Services> g_services;

}  // namespace

void installMediaServices() {
  g_services = std::make_unique<Services>();
  Effect::neighbours().media = g_services.get();
}

void removeMediaServices() {
  if (Effect::neighbours().media == g_services.get()) Effect::neighbours().media = nullptr;
  g_services.reset();
}

}  // namespace Media
