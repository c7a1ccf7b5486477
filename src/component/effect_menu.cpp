#include "component/effect_menu.h"

#include <map>
#include <string>

#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/string_util.h"

namespace Component {

std::uint8_t getObjectMedia(const Edit::Object& object) {
  if (object.effects.empty()) return 0;
  const Effect::EffectBase& first = *object.effects.front();
  if (first.kind == Effect::kInput && first.objectType == Effect::kVideoAudio && object.effects.size() > 1) {
    return object.effects[1]->media;
  }
  return first.objectType;
}

void addFilterMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                        Effect::EffectBase* reference) {
  Effect::EffectService* registry = Effect::EffectService::Get();
  if (registry == nullptr || !object) return;
  // Each label path's sub-menu, made on first use.
  std::map<std::wstring, Window::MenuBuilder*> folders;
  const auto folder = [&](const std::wstring& label) -> Window::MenuBuilder& {
    Window::MenuBuilder* current = &menu;
    std::wstring path;
    for (const std::wstring& part : System::splitWide(label, L'\\')) {
      if (part.empty()) continue;
      path += L'\\' + part;
      auto [at, added] = folders.emplace(path, nullptr);
      if (added) at->second = &current->insertSubMenu(part);
      current = at->second;
    }
    return *current;
  };
  for (Effect::EffectMenuDefine* define : registry->getEffectMenuList(201, getObjectMedia(*object), 0)) {
    if (define->hide != 0) continue;
    folder(define->label).insertItem(
        define->getDisplayName(), [define, object, reference] { define->addToObject(object, reference, false); }, {});
  }
}

}  // namespace Component
