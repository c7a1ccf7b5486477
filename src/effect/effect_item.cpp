#include "effect/effect_item.h"

#include "effect/neighbours.h"

namespace Effect {

EffectItem::EffectItem(std::vector<EffectItem*>& items, ItemType type, std::wstring name)
    : type(type), name(std::move(name)) {
  items.push_back(this);
}

EffectItem::~EffectItem() = default;

void EffectItem::fromNumberString(const std::string& text) { fromString(text); }

void EffectItem::setMtoValue(const std::string& value, const std::wstring&, const wchar_t*, bool) {
  fromString(value);
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItem::createControl(Window::WindowControlContainer&,
                                                                            std::shared_ptr<EffectBase>&) {
  return {};
}

const std::wstring* EffectItem::getFilePath() const { return nullptr; }

std::size_t EffectItem::valueCount(std::int32_t) const { return 1; }

void EffectItem::setFilePath(const std::wstring&) {
  throw System::makeException("Effect::EffectItem::setFilePath", "not implement.");
}

std::shared_ptr<Component::EffectItemBaseControl> makeControl(ItemControlKind kind,
                                                              Window::WindowControlContainer& container,
                                                              std::shared_ptr<EffectBase>& effect, EffectItem& item) {
  ItemControlFactory* factory = neighbours().controls;
  if (factory == nullptr) return {};
  return factory->createControl(kind, container, effect, item);
}

}  // namespace Effect
