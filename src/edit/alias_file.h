#pragma once
// Alias files: objects and effects the user saved under a name in
// "%Alias%" ("<name>.object", "<name>.effect"), put into any project again.
#include <cstdint>
#include <memory>
#include <string>

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;

namespace EditCommand {

// The object or objects of an object alias, or one new object with the
// effects of an effect alias, at a layer and start frame of the current
// scene. A failure is posted ("エイリアスの読み込みに失敗しました").
void loadObjectAlias(const std::wstring& path, std::int32_t layer, std::int32_t frame);
// Adds the effects of an effect alias to an object, after the anchor when
// given; with replace the anchor goes afterwards. Undoable as one step.
void loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path, Effect::EffectBase* anchor,
                     bool replace);
// Asks for a name and label and saves: the target objects of the current
// scene, the object of the settings window, or one effect. A failed write
// is shown ("エイリアスの保存に失敗しました"); the registry's alias list is
// rebuilt after every write.
void saveObjectAlias();
void saveSettingObjectAlias(const std::shared_ptr<Object>& object);
void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect);

}  // namespace EditCommand
}  // namespace Edit
