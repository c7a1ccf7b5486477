#include "window/brush_set.h"

#include "media/image_service.h"
#include "media/stroke_styles.h"
#include "system/exception.h"

namespace Window {

using K = WindowBrushSet::Kind;

const std::array<WindowBrushSet::Definition, WindowBrushSet::Count> WindowBrushSet::kDefinitions = {{
    {"Background", K::Solid},
    {"WindowBorder", K::Solid},
    {"WindowSeparator", K::Solid},
    {"Grouping", K::Solid},
    {"GroupingHover", K::Solid},
    {"GroupingSelect", K::Solid},
    {"Border", K::Solid},
    {"BorderFocus", K::Solid},
    {"BorderSelect", K::Solid},
    {"Border", K::HalfAlpha},
    {"Footer", K::Solid},
    {"FooterProgress", K::Entry0},
    {"FooterProgress", K::Entry1},
    {"TitleHeader", K::Solid},
    {"Text", K::Solid},
    {"TextDisable", K::Solid},
    {"TextSelect", K::Solid},
    {"ButtonBody", K::Solid},
    {"ButtonBodyHover", K::Solid},
    {"ButtonBodyPress", K::Solid},
    {"ButtonBodyDisable", K::Solid},
    {"ButtonBodySelect", K::Solid},
    {"SliderCursor", K::Solid},
    {"TrackBarRange", K::Solid},
    {"ZoomGauge", K::Solid},
    {"ZoomGaugeHover", K::Solid},
    {"ZoomGaugeOff", K::Solid},
    {"ZoomGaugeOffHover", K::Solid},
    {"Layer", K::Solid},
    {"LayerHeader", K::Solid},
    {"LayerHover", K::Solid},
    {"LayerDisable", K::Solid},
    {"LayerRange", K::Solid},
    {"LayerRangeFrame", K::Solid},
    {"ObjectVideo", K::Gradient},
    {"ObjectVideoSelect", K::Solid},
    {"ObjectVideoFilter", K::Gradient},
    {"ObjectVideoFilterSelect", K::Solid},
    {"ObjectAudio", K::Gradient},
    {"ObjectAudioSelect", K::Solid},
    {"ObjectAudioFilter", K::Gradient},
    {"ObjectAudioFilterSelect", K::Solid},
    {"ObjectControl", K::Gradient},
    {"ObjectControlSelect", K::Solid},
    {"ObjectAudio", K::Fade},
    {"ClippingObject", K::Fade},
    {"ClippingObjectMask", K::Solid},
    {"ObjectHover", K::Solid},
    {"ObjectSection", K::Solid},
    {"ObjectWaveform", K::Entry0},
    {"ObjectWaveform", K::Entry1},
    {"FrameRangeSelect", K::Solid},
    {"FrameRangeOutside", K::Solid},
    {"FrameCursor", K::Solid},
    {"FrameCursorWide", K::Solid},
    {"PlayerCursor", K::Solid},
    {"GuideLine", K::Solid},
    {"GridLine", K::Solid},
    {"Anchor", K::Solid},
    {"AnchorLine", K::Solid},
    {"AnchorIn", K::Solid},
    {"AnchorOut", K::Solid},
    {"AnchorSelect", K::Solid},
    {"AnchorHover", K::Solid},
    {"AnchorEdge", K::Solid},
    {"HandleX", K::Solid},
    {"HandleY", K::Solid},
    {"HandleZ", K::Solid},
    {"HandleXHover", K::Solid},
    {"HandleYHover", K::Solid},
    {"HandleZHover", K::Solid},
    {"OutsideDisplay", K::Solid},
    {"LevelMeterRed", K::Entry0},
    {"LevelMeterRed", K::Entry1},
    {"LevelMeterYellow", K::Entry0},
    {"LevelMeterYellow", K::Entry1},
    {"LevelMeterGreen", K::Entry0},
    {"LevelMeterGreen", K::Entry1},
}};

const std::array<std::uint32_t, WindowBitmapSet::Count> WindowBitmapSet::kResourceIds = {
    136, 138, 137, 133, 134, 141, 142, 149, 144, 145, 147, 148, 152, 153, 150, 151, 154, 155, 156, 157, 159, 160,
};

namespace {

constexpr const char* kBrushPlace = "Media::ComResource<struct ID2D1Brush>::createResource";
constexpr const char* kBitmapPlace = "Media::ComResource<struct ID2D1Bitmap>::createResource";

D2d::RenderTarget& targetOf(D2d::RenderTarget* target, const char* place) {
  if (target == nullptr) throw System::makeException(place, "render target not ready.");
  return *target;
}

std::shared_ptr<D2d::Brush> makeBrush(D2d::RenderTarget& target, const WindowBrushSet::Definition& definition) {
  using Resource::ColorBrush;
  using Resource::GradientBrush;
  switch (definition.kind) {
    case K::Solid: return ColorBrush::createFromStyle(target, definition.key);
    case K::Entry0: return ColorBrush::createFromStyleIndex(target, definition.key, 0);
    case K::Entry1: return ColorBrush::createFromStyleIndex(target, definition.key, 1);
    case K::Gradient: return GradientBrush::createFromStyle(target, definition.key);
    case K::Fade: return GradientBrush::createFromStyleAlpha(target, definition.key, 0.0f);
    case K::HalfAlpha: {
      auto brush = ColorBrush::createFromStyle(target, definition.key);
      brush->color.a *= 0.5f;
      return brush;
    }
  }
  return {};
}

template <typename T, std::size_t N>
std::size_t countMade(const std::array<Media::ComResource<T>, N>& entries) {
  std::size_t count = 0;
  for (const auto& entry : entries) count += entry.get() ? 1 : 0;
  return count;
}

}  // namespace

WindowBrushSet::WindowBrushSet() {
  for (std::size_t i = 0; i < Count; ++i) {
    entries_[i].setGenerator([this, i](std::shared_ptr<D2d::Brush>* brush) {
      *brush = makeBrush(targetOf(target, "Window::WindowBrushSet"), kDefinitions[i]);
    });
  }
}

D2d::Brush& WindowBrushSet::get(std::size_t index) { return *entries_.at(index).createResource(kBrushPlace); }

D2d::LinearGradientBrush& WindowBrushSet::gradient(std::size_t index) {
  return dynamic_cast<D2d::LinearGradientBrush&>(get(index));
}

std::size_t WindowBrushSet::createdCount() const { return countMade(entries_); }

void WindowBrushSet::releaseResources() {
  for (auto& entry : entries_) entry.reset();
}

WindowBitmapSet::WindowBitmapSet() {
  for (std::size_t i = 0; i < Count; ++i) {
    entries_[i].setGenerator([this, i](std::shared_ptr<D2d::Bitmap>* bitmap) {
      Media::ImageService* images = Media::ImageService::Get();
      if (images == nullptr) throw System::makeException("Window::WindowBitmapSet", "image service not ready.");
      *bitmap = images->loadFromResource(kResourceIds[i], targetOf(target, "Window::WindowBitmapSet"));
    });
  }
}

D2d::Bitmap& WindowBitmapSet::get(std::size_t index) { return *entries_.at(index).createResource(kBitmapPlace); }

std::size_t WindowBitmapSet::createdCount() const { return countMade(entries_); }

void WindowBitmapSet::releaseResources() {
  for (auto& entry : entries_) entry.reset();
}

}  // namespace Window
