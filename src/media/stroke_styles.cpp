#include "media/stroke_styles.h"

#include "media/direct2d_service.h"
#include "system/exception.h"
#include "system/setting_service.h"

namespace Resource {
namespace {

using Platform::HRESULT;

struct StyleEntry {
  D2d::StrokeStyleProperties properties;
  std::vector<float> dashes;
  const char* place;
};

const StyleEntry& entry(std::size_t index) {
  using D2d::CapStyle;
  using D2d::DashStyle;
  using D2d::LineJoin;
  static const StyleEntry entries[4] = {
      {{CapStyle::Flat, CapStyle::Flat, CapStyle::Flat, LineJoin::Miter, 10.0f, DashStyle::Custom, 0.0f},
       {3.0f, 3.0f},
       "Resource::StrokeStyleList::{ctor}::<lambda_1>::operator ()"},
      {{CapStyle::Flat, CapStyle::Flat, CapStyle::Flat, LineJoin::Miter, 10.0f, DashStyle::Dash, 0.0f},
       {},
       "Resource::StrokeStyleList::{ctor}::<lambda_2>::operator ()"},
      {{CapStyle::Round, CapStyle::Round, CapStyle::Round, LineJoin::Round, 1.0f, DashStyle::Solid, 0.0f},
       {},
       "Resource::StrokeStyleList::{ctor}::<lambda_3>::operator ()"},
      {{CapStyle::Flat, CapStyle::Flat, CapStyle::Flat, LineJoin::Bevel, 1.0f, DashStyle::Solid, 0.0f},
       {},
       "Resource::StrokeStyleList::{ctor}::<lambda_4>::operator ()"},
  };
  return entries[index];
}

System::IniFile::VALUE& styleColor(const char* key) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) throw System::makeException("Resource::ColorBrush::createFromStyle", "setting service not ready.");
  return settings->colorSection.getValue(key);
}

}  // namespace

StrokeStyleList::StrokeStyleList() {
  for (std::size_t i = 0; i < styles.size(); ++i) {
    styles[i].setGenerator([i](std::shared_ptr<D2d::StrokeStyle>* style) {
      const StyleEntry& e = entry(i);
      const HRESULT hr = Media::Direct2DService::Get()->factory->createStrokeStyle(
          e.properties, e.dashes.empty() ? nullptr : e.dashes.data(), static_cast<std::uint32_t>(e.dashes.size()), style);
      System::checkHresult(hr, "Direct2DService::Get().factory->CreateStrokeStyle", e.place);
    });
  }
}

D2d::StrokeStyle* StrokeStyleList::get(std::size_t index) {
  return styles.at(index).createResource("Media::ComResource<struct ID2D1StrokeStyle>::createResource").get();
}

std::shared_ptr<D2d::SolidColorBrush> ColorBrush::create(D2d::RenderTarget& target, const System::RGBA& color) {
  std::shared_ptr<D2d::SolidColorBrush> brush;
  const HRESULT hr = target.createSolidColorBrush({color.r, color.g, color.b, color.a}, &brush);
  System::checkHresult(hr, "target->CreateSolidColorBrush", "Resource::ColorBrush::create");
  return brush;
}

std::shared_ptr<D2d::SolidColorBrush> ColorBrush::createFromStyle(D2d::RenderTarget& target, const char* key) {
  return create(target, styleColor(key).toRGBA());
}

std::shared_ptr<D2d::SolidColorBrush> ColorBrush::createFromStyleIndex(D2d::RenderTarget& target, const char* key,
                                                                      std::size_t n) {
  const std::vector<System::IniFile::VALUE> colors = styleColor(key).split(',');
  return create(target, colors[std::min(n, colors.size() - 1)].toRGBA());
}

std::shared_ptr<D2d::LinearGradientBrush> GradientBrush::create(D2d::RenderTarget& target, const System::RGBA& start,
                                                                const System::RGBA& end) {
  constexpr const char* kPlace = "Resource::GradientBrush::create";
  const D2d::GradientStop stops[2] = {{0.0f, {start.r, start.g, start.b, start.a}}, {1.0f, {end.r, end.g, end.b, end.a}}};
  std::shared_ptr<D2d::GradientStopCollection> collection;
  HRESULT hr = target.createGradientStopCollection(stops, 2, D2d::Gamma::Gamma2_2, D2d::ExtendMode::Clamp, &collection);
  System::checkHresult(hr, "target->CreateGradientStopCollection", kPlace);
  std::shared_ptr<D2d::LinearGradientBrush> brush;
  hr = target.createLinearGradientBrush({0, 0}, {0, 0}, collection, &brush);
  System::checkHresult(hr, "target->CreateLinearGradientBrush", kPlace);
  return brush;
}

std::shared_ptr<D2d::LinearGradientBrush> GradientBrush::createFromStyle(D2d::RenderTarget& target, const char* key) {
  const std::vector<System::IniFile::VALUE> colors = styleColor(key).split(',');
  return create(target, colors.front().toRGBA(), colors.back().toRGBA());
}

std::shared_ptr<D2d::LinearGradientBrush> GradientBrush::createFromStyleAlpha(D2d::RenderTarget& target,
                                                                              const char* key, float factor) {
  const std::vector<System::IniFile::VALUE> colors = styleColor(key).split(',');
  const System::RGBA last = colors.back().toRGBA();
  return create(target, last, {last.r, last.g, last.b, last.a * factor});
}

}  // namespace Resource
