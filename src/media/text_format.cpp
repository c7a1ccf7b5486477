#include "media/text_format.h"

#include <cmath>

#include "media/direct2d_service.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/setting_values.h"

namespace Resource {
namespace {

const char* const kFormatKeys[TextFormatList::Count] = {"Control",     "",         "EditControl", "LayerObject",
                                                        "PreviewTime", "TimeGauge", "LevelMeter",  "Footer",
                                                        "TextEdit",    "Log"};

std::wstring defaultFamily() {
  return Setting::defaultFontFamily.empty() ? std::wstring(L"Yu Gothic UI") : Setting::defaultFontFamily;
}

std::vector<System::IniFile::VALUE> styleFont(const char* key) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) throw System::makeException("Resource::TextFormat::createFromStyle", "setting service not ready.");
  return settings->fontSection.getValue(key).split(',');
}

DWrite::Factory& writeFactory() { return *Media::Direct2DService::Get()->writeFactory; }

}  // namespace

TextFormat::TextFormat(Media::ComResource<DWrite::TextFormat>::Generator generator) : format(std::move(generator)) {}

TextFormat::~TextFormat() {
  trimmingSign.reset();
  format.reset();
}

std::shared_ptr<DWrite::TextFormat> TextFormat::create(const std::wstring& family, float size) {
  constexpr const char* kPlace = "Resource::TextFormat::create";
  std::shared_ptr<DWrite::TextFormat> made;
  const std::shared_ptr<DWrite::Font> font = Media::Direct2DService::Get()->fontManager.getFont(family, false, false);
  System::checkHresult(writeFactory().createTextFormat(family, *font, size, &made),
                       "Direct2DService::Get().writeFactory->CreateTextFormat", kPlace);
  System::checkHresult(made->setWordWrapping(DWrite::WordWrapping::NoWrap), "format->SetWordWrapping", kPlace);
  return made;
}

std::shared_ptr<DWrite::TextFormat> TextFormat::createFromStyle(const char* key) {
  const std::vector<System::IniFile::VALUE> parts = styleFont(key);
  const float size = parts[0].toFloat();
  return create(parts.size() > 1 ? parts[1].toString() : defaultFamily(), size);
}

DWrite::TextFormat& TextFormat::get() {
  return *format.createResource("Media::ComResource<struct IDWriteTextFormat>::createResource");
}

float TextFormat::getHeight() {
  if (height == 0) {
    TextLayout empty;
    empty.layout.reset(TextLayout::create(get(), L""));
    height = empty.getMetrics().height;
  }
  return height;
}

std::wstring TextFormat::getName() {
  std::wstring name;
  System::checkHresult(get().getFontFamilyName(&name), "get()->GetFontFamilyName", "Resource::TextFormat::getName");
  return name;
}

DWrite::InlineObject* TextFormat::getTrimmingSign() {
  if (!trimmingSign) {
    get();  // the format first
    System::checkHresult(writeFactory().createEllipsisTrimmingSign(format.get(), &trimmingSign),
                         "Direct2DService::Get().writeFactory->CreateEllipsisTrimmingSign",
                         "Resource::TextFormat::getTrimmingSign");
  }
  return trimmingSign.get();
}

std::shared_ptr<DWrite::TextLayout> TextLayout::create(DWrite::TextFormat& format, const std::wstring& text,
                                                       std::size_t length) {
  std::shared_ptr<DWrite::TextLayout> made;
  const std::wstring used = length == 0 ? text.substr(0, text.find(L'\0')) : text.substr(0, length);
  System::checkHresult(writeFactory().createTextLayout(used, format, 65536.0f, 65536.0f, &made),
                       "Direct2DService::Get().writeFactory->CreateTextLayout", "Resource::TextLayout::create");
  return made;
}

namespace {

DWrite::TextMetrics measure(Media::ComResource<DWrite::TextLayout>& layout, const char* place) {
  DWrite::TextMetrics metrics;
  System::checkHresult(
      layout.createResource("Media::ComResource<struct IDWriteTextLayout>::createResource")->getMetrics(&metrics),
      "get()->GetMetrics", place);
  return metrics;
}

}  // namespace

DWrite::TextMetrics TextLayout::getMetrics() { return measure(layout, "Resource::TextLayout::getMetrics"); }

TextLayout::Size TextLayout::getSize() {
  const DWrite::TextMetrics metrics = measure(layout, "Resource::TextLayout::getSize");
  return {static_cast<std::int32_t>(std::ceil(metrics.width)), static_cast<std::int32_t>(std::ceil(metrics.height))};
}

TextFormatList::TextFormatList() {
  for (std::size_t i = 0; i < Count; ++i) {
    if (i == Small) {
      formats[i].format.setGenerator([this](std::shared_ptr<DWrite::TextFormat>* out) {
        TextFormat& control = formats[Control];
        *out = TextFormat::create(control.getName(), control.get().getFontSize() * 0.8f);
      });
    } else {
      const char* key = kFormatKeys[i];
      formats[i].format.setGenerator(
          [key](std::shared_ptr<DWrite::TextFormat>* out) { *out = TextFormat::createFromStyle(key); });
    }
  }
}

GdiFontList::GdiFontList() {
  const std::vector<System::IniFile::VALUE> parts = styleFont("Control");
  const float size = parts[0].toFloat();
  const std::wstring face = parts.size() > 1 ? parts[1].toString() : defaultFamily();
  normal = {face, -static_cast<std::int32_t>(std::trunc(size)), 400};
  bold = {face, -static_cast<std::int32_t>(std::trunc(size)), 700};
}

}  // namespace Resource
