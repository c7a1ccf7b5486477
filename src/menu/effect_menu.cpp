#include "menu/effect_menu.h"

#include <algorithm>
#include <vector>

#include "edit/edit_command.h"
#include "edit/object.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "effect/media_fit.h"
#include "effect/menu_define.h"
#include "effect/number_item.h"
#include "effect/palette.h"
#include "media/direct2d_service.h"
#include "media/font_manager.h"

namespace Menu {

namespace {

Effect::EffectService& registry() {
  Effect::EffectService* service = Effect::EffectService::Get();
  if (service == nullptr) throw System::makeException("Menu::registry", "not found effect.");
  return *service;
}

// A label of one part names a sub-menu that is an entry of the top menu.
bool isOnePart(const std::wstring& label) { return !label.empty() && label.find(L'\\') == std::wstring::npos; }

// Fills the menu with the defines that are not hidden, under their labels;
// current marks the chosen one (and its one-part sub-menu's entry).
template <typename Define>
void fillDefines(Window::MenuBuilder& menu, const std::vector<Define*>& defines,
                 const std::function<std::function<void()>(Define*)>& command,
                 const std::function<bool(Define*)>& current = {}) {
  SubMenuCache cache;
  for (Define* define : defines) {
    if (define->hide != 0) continue;
    const std::wstring label = getDefineLabel(*define);
    Window::MenuBuilder& target = getLabelSubMenu(label, menu, cache);
    const bool chosen = current && current(define);
    Window::MenuBuilder::ItemState state;
    state.checked = state.radio = chosen;
    target.insertItem(define->getDisplayName(), command(define), state);
    if (chosen && isOnePart(label)) menu.checkSubMenuEntry(target);
  }
}

// The same-label menus: every define of the kind that suits the effect's
// media and shares its own define's raw label, as radio items directly in
// the menu.
void fillSameLabel(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object, Effect::EffectBase& effect,
                   std::uint8_t kind, bool replace) {
  Effect::EffectService& effects = registry();
  const std::wstring label = effects.findEffect(effect.name).label;
  Effect::EffectBase* reference = replace ? &effect : nullptr;
  for (Effect::EffectMenuDefine* define : effects.getEffectMenuList(kind, effect.media, 0)) {
    if (define->hide != 0 || define->label != label) continue;
    if (kind == Effect::kControl && define->getObjectType() != 3 && define->getObjectType() != 5) continue;
    Window::MenuBuilder::ItemState state;
    state.radio = true;
    state.checked = define->isSameEffect(effect);
    menu.insertItem(define->getDisplayName(),
                    [define, object, reference, replace] { define->addToObject(object, reference, replace); }, state);
  }
}

// The object's input effect (its first, when an input), or its output
// (the second, then).
Effect::EffectBase* switchedEffect(const Edit::Object& object, std::uint8_t kind) {
  if (object.effects.empty() || object.effects.front()->kind != Effect::kInput) return nullptr;
  if (kind == Effect::kInput) return object.effects.front().get();
  if (kind == Effect::kOutput && object.effects.size() > 1) return object.effects[1].get();
  return nullptr;
}

}  // namespace

std::wstring getDefineLabel(const MenuDefineBase& define) { return getLabelText(define.label); }

Window::MenuBuilder& getLabelSubMenu(const std::wstring& label, Window::MenuBuilder& parent, SubMenuCache& cache) {
  if (label.empty()) return parent;
  Window::MenuBuilder* current = &parent;
  std::wstring prefix;
  std::size_t begin = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = label.find(L'\\', begin);
    const std::wstring part = label.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    prefix += first ? part : L"\\" + part;
    auto [at, added] = cache.try_emplace(prefix, nullptr);
    if (added) at->second = &current->insertSubMenu(part);
    current = at->second;
    if (end == std::wstring::npos) return *current;
    begin = end + 1;
  }
}

void addEffectMenuItems(Window::MenuBuilder& menu, std::int32_t layer, std::int32_t frame, std::uint8_t kind) {
  fillDefines<Effect::EffectMenuDefine>(menu, registry().getEffectMenuList(kind, 0, 0), [layer, frame](auto* define) {
    return [define, layer, frame] { define->createObject(layer, frame); };
  });
}

void addEffectSelectMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                              std::uint8_t kind, std::uint8_t media, Effect::EffectBase* reference) {
  const Effect::EffectBase* switched = object ? switchedEffect(*object, kind) : nullptr;
  fillDefines<Effect::EffectMenuDefine>(
      menu, registry().getEffectMenuList(kind, media, 0),
      [object, reference](auto* define) {
        return [define, object, reference] { define->addToObject(object, reference, false); };
      },
      [switched](auto* define) { return switched != nullptr && define->isSameEffect(*switched); });
}

void addSameLabelFilterMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                                 Effect::EffectBase& effect) {
  fillSameLabel(menu, object, effect, Effect::kFilter, true);
}

void addSameLabelInputMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                                Effect::EffectBase& effect) {
  fillSameLabel(menu, object, effect, Effect::kInput, false);
}

void addSameLabelControlMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                                  Effect::EffectBase& effect) {
  fillSameLabel(menu, object, effect, Effect::kControl, false);
}

void addMovementMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                          Effect::EffectItemNumber& item) {
  Effect::EffectItemNumber* target = &item;
  fillDefines<Effect::MovementDefine>(
      menu, registry().getMovementMenuList(item.movementListEditor),
      [object, target](auto* define) {
        return [object, target, name = define->getName()] { Edit::EditCommand::setMovement(object, *target, name); };
      },
      [target](auto* define) { return define->movement.get() == target->movement; });
}

void addPresetColorMenuItems(Window::MenuBuilder& menu, std::function<void(Effect::PresetColorDefine*)> choose) {
  fillDefines<Effect::PresetColorDefine>(menu, registry().palettes.getPresetColorList(), [choose](auto* define) {
    return [choose, define] { choose(define); };
  });
}

void addFontMenuItems(Window::MenuBuilder& menu, std::function<void(Media::FontDefine*)> choose,
                      const std::wstring& current) {
  Media::Direct2DService* d2d = Media::Direct2DService::Get();
  if (d2d == nullptr) return;
  fillDefines<Media::FontDefine>(
      menu, d2d->fontManager.getFontList(),
      [choose](auto* define) { return [choose, define] { choose(define); }; },
      [&current](auto* define) { return define->getName() == current; });
}

std::uint8_t getObjectMedia(const Edit::Object& object) {
  if (object.effects.empty()) return 0;
  const Effect::EffectBase& first = *object.effects.front();
  if (first.kind == Effect::kInput && first.objectType == Effect::kVideoAudio && object.effects.size() > 1)
    return object.effects[1]->media;
  return first.objectType;
}

}  // namespace Menu
