#include "media/font_manager.h"

#include <algorithm>

#include "media/direct2d_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/setting_values.h"
#include "system/string_logical.h"
#include "system/text.h"

namespace Media {
namespace {

namespace DWrite = Platform::DWrite;
using Platform::HRESULT;

// The string of the user's locale, else the one the "en-us" lookup gives.
std::wstring pickName(const DWrite::LocalizedStrings& names, const std::wstring& userLocale, bool* localized,
                      const char* lengthCall, const char* stringCall, const char* place) {
  std::uint32_t index = 0;
  bool exists = false;
  if (!userLocale.empty()) names.findLocaleName(userLocale, &index, &exists);
  if (localized != nullptr) *localized = exists;
  if (!exists) names.findLocaleName(L"en-us", &index, &exists);
  std::uint32_t length = 0;
  System::checkHresult(names.getStringLength(index, &length), lengthCall, place);
  std::wstring text;
  System::checkHresult(names.getString(index, &text), stringCall, place);
  return text;
}

std::wstring defaultFamily() {
  return Setting::defaultFontFamily.empty() ? std::wstring(L"Yu Gothic UI") : Setting::defaultFontFamily;
}

}  // namespace

std::size_t WideNameHash::operator()(const std::wstring& name) const {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char16_t unit : System::toUtf16(name)) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= static_cast<std::uint8_t>(unit >> shift);
      hash *= 0x100000001b3ull;
    }
  }
  return static_cast<std::size_t>(hash);
}

FontDefine::FontDefine(const std::wstring& name, std::int32_t id, bool localized,
                       std::shared_ptr<Platform::DWrite::Font> font)
    : Menu::MenuDefineBase("Font", name, id, L"", localized), name(name), font(std::move(font)) {}

int boldWeightOf(int weight) { return std::clamp(weight + 200, 1, 999); }

void FontManager::registerFont(DWrite::Factory& writeFactory) {
  constexpr const char* kPlace = "Media::FontManager::registerFont";
  const std::wstring userLocale = DWrite::getUserDefaultLocaleName();
  std::shared_ptr<DWrite::FontCollection> collection;
  System::checkHresult(writeFactory.getSystemFontCollection(&collection, false),
                       "writeFactory->GetSystemFontCollection", kPlace);
  fonts_.reserve(collection->getFontFamilyCount());
  for (std::uint32_t f = 0; f < collection->getFontFamilyCount(); ++f) {
    try {
      std::shared_ptr<DWrite::FontFamily> family;
      System::checkHresult(collection->getFontFamily(f, &family), "collection->GetFontFamily", kPlace);
      std::shared_ptr<DWrite::LocalizedStrings> familyNames;
      System::checkHresult(family->getFamilyNames(&familyNames), "family->GetFamilyNames", kPlace);
      bool localized = false;
      const std::wstring familyName = pickName(*familyNames, userLocale, &localized, "familyNames->GetStringLength",
                                               "familyNames->GetString", kPlace);
      for (std::uint32_t i = 0; i < family->getFontCount(); ++i) {
        std::shared_ptr<DWrite::Font> font;
        System::checkHresult(family->getFont(i, &font), "family->GetFont", kPlace);
        if (font->getStyle() != DWrite::FontStyle::Normal) continue;
        std::shared_ptr<DWrite::LocalizedStrings> fontNames;
        bool exists = false;
        System::checkHresult(
            font->getInformationalStrings(DWrite::InformationalStringId::Win32FamilyNames, &fontNames, &exists),
            "font->GetInformationalStrings", kPlace);
        const std::wstring name = exists ? pickName(*fontNames, userLocale, nullptr, "fontNames->GetStringLength",
                                                    "fontNames->GetString", kPlace)
                                         : familyName;
        if (fonts_.count(name) != 0) continue;
        const std::int32_t id = counter_++;
        fonts_.emplace(name, std::make_unique<FontDefine>(name, id, localized, font));
        System::Log::infoW(kPlace, L"register font [%s]%c", name.c_str(), localized ? L'*' : L' ');
      }
    } catch (const std::exception&) {
      // One unreadable family does not end the list.
    }
  }
}

std::shared_ptr<DWrite::Font> FontManager::getFont(const std::wstring& name, bool bold, bool italic) const {
  constexpr const char* kPlace = "Media::FontManager::getFont";
  const auto found = fonts_.find(name);
  if (found != fonts_.end()) {
    const std::shared_ptr<DWrite::Font>& font = found->second->font;
    if (!bold && !italic) return font;
    std::shared_ptr<DWrite::FontFamily> family;
    System::checkHresult(font->getFontFamily(&family), "font->GetFontFamily", kPlace);
    const int weight = bold ? boldWeightOf(font->getWeight()) : font->getWeight();
    const DWrite::FontStyle style = italic ? DWrite::FontStyle::Italic : font->getStyle();
    std::shared_ptr<DWrite::Font> match;
    System::checkHresult(family->getFirstMatchingFont(weight, font->getStretch(), style, &match),
                         "family->GetFirstMatchingFont", kPlace);
    return match;
  }
  std::shared_ptr<DWrite::FontCollection> collection;
  System::checkHresult(Direct2DService::Get()->writeFactory->getSystemFontCollection(&collection, false),
                       "Direct2DService::Get().writeFactory->GetSystemFontCollection", kPlace);
  std::uint32_t index = 0;
  bool exists = false;
  System::checkHresult(collection->findFamilyName(defaultFamily(), &index, &exists), "collection->FindFamilyName",
                       kPlace);
  if (!exists) index = 0;
  std::shared_ptr<DWrite::FontFamily> family;
  System::checkHresult(collection->getFontFamily(index, &family), "collection->GetFontFamily", kPlace);
  std::shared_ptr<DWrite::Font> match;
  System::checkHresult(
      family->getFirstMatchingFont(bold ? 600 : 400, DWrite::FONT_STRETCH_NORMAL,
                                   italic ? DWrite::FontStyle::Italic : DWrite::FontStyle::Normal, &match),
      "family->GetFirstMatchingFont", kPlace);
  return match;
}

std::vector<FontDefine*> FontManager::getFontList() const {
  std::vector<FontDefine*> list;
  list.reserve(fonts_.size());
  for (const auto& entry : fonts_) list.push_back(entry.second.get());
  std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) { return Menu::menuOrderLess(a, b); });
  return list;
}

std::vector<FontDefine*> FontManager::getSortedFontList() const {
  std::vector<FontDefine*> list;
  list.reserve(fonts_.size());
  for (const auto& entry : fonts_) list.push_back(entry.second.get());
  std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) {
    const int order = System::compareStringLogical(a->name, b->name);
    return order != 0 ? order < 0 : a->name < b->name;
  });
  return list;
}

const FontDefine* FontManager::find(const std::wstring& name) const {
  const auto found = fonts_.find(name);
  return found != fonts_.end() ? found->second.get() : nullptr;
}

}  // namespace Media
