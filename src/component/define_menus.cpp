#include "component/define_menus.h"

#include "effect/effect_service.h"
#include "media/direct2d_service.h"

namespace Component {

void fillFontMenu(Window::MenuBuilder& menu, const std::wstring& current,
                  const std::function<void(Media::FontDefine&)>& choose) {
  Media::Direct2DService* d2d = Media::Direct2DService::Get();
  if (d2d == nullptr) return;
  fillDefineMenu<Media::FontDefine>(menu, d2d->fontManager.getSortedFontList(), choose,
                                    [&current](const Media::FontDefine& font) { return font.name == current; });
}

void fillPresetColorMenu(Window::MenuBuilder& menu,
                         const std::function<void(Effect::PresetColorDefine&)>& choose) {
  Effect::EffectService* registry = Effect::EffectService::Get();
  if (registry == nullptr) return;
  fillDefineMenu<Effect::PresetColorDefine>(menu, registry->palettes.getPresetColorList(), choose);
}

}  // namespace Component
