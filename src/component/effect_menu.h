#pragma once
// The menus of registry entries that the settings window offers: the
// filters (and effect aliases) that can be added to an object, placed
// under their label paths, in menu order, without the hidden ones.
#include <cstdint>
#include <memory>

#include "edit/object.h"
#include "window/menu_builder.h"

namespace Component {

// The object's media: the first effect's object type, or the second
// effect's media when the first is an input of video and audio.
std::uint8_t getObjectMedia(const Edit::Object& object);
// A chosen filter goes directly after the reference, or at the end.
void addFilterMenuItems(Window::MenuBuilder& menu, const std::shared_ptr<Edit::Object>& object,
                        Effect::EffectBase* reference);

}  // namespace Component
