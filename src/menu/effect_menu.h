#pragma once
// Pop-up menus of the registry's menu defines: effects and aliases (new
// objects, added filters, switched inputs and outputs, the effects of the
// same label), movements, preset colours and fonts. Each fills a menu the
// caller has just made: hidden defines are left out, the defines come in
// their "order", each goes under the sub-menus its "label" names (parts
// separated by "\"; an empty part is a sub-menu with an empty title), and
// its item runs the define (or the caller's function) once chosen, owning
// copies of what it needs. The current choice, where a menu has one, is a
// checked radio item, and so is the top entry of the one-part sub-menu that
// holds it. User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "window/menu_builder.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
class PresetColorDefine;
}  // namespace Effect
namespace Media {
class FontDefine;
}

namespace Menu {

class MenuDefineBase;

// The sub-menus made while one menu is filled, by label prefix ("A", then
// "A\B").
using SubMenuCache = std::unordered_map<std::wstring, Window::MenuBuilder*>;

// The define's label, through the Effect table while translation is on.
std::wstring getDefineLabel(const MenuDefineBase& define);
// The menu an item of the label goes into, making the sub-menus it lacks.
Window::MenuBuilder& getLabelSubMenu(const std::wstring& label, Window::MenuBuilder& parent, SubMenuCache& cache);

// The object menu (200) or the filter-object menu (201): an item creates
// its object at the layer and frame.
void addEffectMenuItems(Window::MenuBuilder& menu, std::int32_t layer, std::int32_t frame, std::uint8_t kind);
// Inputs (1), outputs (2) or filters and effect aliases (201) of the media:
// an item adds its effect to the object, a filter right after the
// reference effect (or at the end without one). The object's input or
// output is the checked one.
void addEffectSelectMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                              std::uint8_t kind, std::uint8_t media, Effect::EffectBase* reference);
// The filters, inputs or controls (those of object type 3 or 5) whose raw
// label is the effect's own: a filter item puts its filter in the effect's
// place, an input or control item switches the object's. Throws "not found
// effect." for an effect the registry does not know.
void addSameLabelFilterMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                                 Effect::EffectBase& effect);
void addSameLabelInputMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                                Effect::EffectBase& effect);
void addSameLabelControlMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                                  Effect::EffectBase& effect);
// The movements the item may take (through its list editor): an item sets
// it with undo; the one in use is checked.
void addMovementMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                          Effect::EffectItemNumber& item);
void addPresetColorMenuItems(Window::MenuBuilder& menu, std::function<void(Effect::PresetColorDefine*)> choose);
// The font whose family name equals current exactly is checked.
void addFontMenuItems(Window::MenuBuilder& menu, std::function<void(Media::FontDefine*)> choose,
                      const std::wstring& current);

// The object's media for the filter menus: the first effect's object type,
// or the second effect's media when the first is an input of both.
std::uint8_t getObjectMedia(const Edit::Object& object);

}  // namespace Menu
