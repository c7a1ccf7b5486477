#pragma once
// The installed font families, listed once when the Direct2D service starts:
// one menu entry per Win32 family name, each bound to its first upright
// face, and the lookup of a face by name, weight and slant.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/menu_define.h"
#include "platform/d2d/dwrite.h"

namespace Media {

// FNV-1a 64 over the UTF-16 bytes of a wide name.
struct WideNameHash {
  std::size_t operator()(const std::wstring& name) const;
};

class FontDefine : public Menu::MenuDefineBase {
 public:
  FontDefine(const std::wstring& name, std::int32_t id, bool localized, std::shared_ptr<Platform::DWrite::Font> font);
  std::wstring getName() const override { return name; }

  const std::wstring name;
  const std::shared_ptr<Platform::DWrite::Font> font;
};

class FontManager {
 public:
  void registerFont(Platform::DWrite::Factory& writeFactory);
  // An unknown name gives the default family (or the collection's first).
  std::shared_ptr<Platform::DWrite::Font> getFont(const std::wstring& name, bool bold, bool italic) const;
  // By "order", ascending.
  std::vector<FontDefine*> getFontList() const;
  // By name, as the user reads them.
  std::vector<FontDefine*> getSortedFontList() const;
  const FontDefine* find(const std::wstring& name) const;

 private:
  std::unordered_map<std::wstring, std::unique_ptr<FontDefine>, WideNameHash> fonts_;
  std::int32_t counter_ = 0;
};

// The weight asked of a registered face's family for bold: 200 heavier,
// within 1 to 999.
int boldWeightOf(int weight);

}  // namespace Media
