#pragma once
// The effect item base: one parameter of an effect with a type code, a name
// that is also its key in files, a text form and an editor row.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "system/exception.h"

namespace Window {
class WindowControlContainer;
}
namespace Component {
class EffectItemBaseControl;
}

namespace Effect {

class EffectBase;

// Type codes of the item kinds.
enum ItemType : std::uint8_t {
  kItemInteger = 0,
  kItemNumber = 1,
  kItemCheck = 2,
  kItemCheckButton = 3,
  kItemText = 4,
  kItemString = 5,
  kItemFile = 6,
  kItemColor = 7,
  kItemSelect = 8,
  kItemSelectButton = 9,
  kItemMovieNumber = 10,
  kItemScene = 11,
  kItemLayerRange = 12,
  kItemFigure = 13,
  kItemColorOptional = 14,
  kItemMaskSelect = 15,
  kItemFontSelect = 16,
  kItemScriptFigure = 17,
  kItemButton = 18,
  kItemYUV = 19,
  kItemNumberGroup = 20,
  kItemScriptParam = 100,
  kItemScriptParam2 = 101,
  kItemHiddenInteger = 200,
};

class EffectItem {
 public:
  // Appends the item to its effect's item vector, which does not own it.
  EffectItem(std::vector<EffectItem*>& items, ItemType type, std::wstring name);
  virtual ~EffectItem();

  // The other item is always of the same kind: callers pair the items of
  // two instances of one effect class, position by position.
  virtual void copyValue(const EffectItem& other) = 0;
  virtual bool equals(const EffectItem& other) const = 0;
  virtual std::unique_ptr<EffectItem> clone() const = 0;
  virtual std::string toString() const = 0;
  virtual void fromString(const std::string& text) = 0;
  virtual void fromNumberString(const std::string& text);
  // A value of the legacy object file; current says the value is already in
  // the current text form.
  virtual void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName,
                           bool current);
  // The editor row of the settings window, empty when the item has none.
  virtual std::shared_ptr<Component::EffectItemBaseControl> createControl(Window::WindowControlContainer& container,
                                                                          std::shared_ptr<EffectBase>& effect);
  // The item's file path, or null when the kind has none.
  virtual const std::wstring* getFilePath() const;
  virtual void setFilePath(const std::wstring& path);
  // How many values the item keeps on an object of so many section points:
  // one, or one a point where its movement moves it.
  virtual std::size_t valueCount(std::int32_t pointCount) const;

  // Checked conversion to a kind.
  template <typename T>
  T& to() {
    if (auto* item = dynamic_cast<T*>(this)) return *item;
    throw System::makeException("Effect::EffectItem::to", "invalid effect item type.");
  }
  template <typename T>
  const T& to() const {
    return const_cast<EffectItem*>(this)->to<T>();
  }

  ItemType type;
  std::wstring name;
  bool notify = false;
  // An effect's updateItemState turns it off where the item does not
  // apply: a number or check item then has no settings row, the row of
  // any other kind is greyed and takes no input.
  bool enabled = true;

 protected:
  // For clones: copies name, type and notify flag without joining any effect.
  EffectItem(const EffectItem& other) = default;
  EffectItem& operator=(const EffectItem&) = delete;
};

// The rows of the settings window that items ask for.
enum class ItemControlKind {
  Integer,
  LayerRange,
  Scene,
  Check,
  CheckButton,
  Text,
  String,
  File,
  Color,
  Select,
  SelectButton,
  FontSelect,
  ComboFile,
  MaskSelect,
  Number,
  Button,
};

// Asks the installed factory (neighbours.h) for a row; empty without one.
std::shared_ptr<Component::EffectItemBaseControl> makeControl(ItemControlKind kind,
                                                              Window::WindowControlContainer& container,
                                                              std::shared_ptr<EffectBase>& effect, EffectItem& item);

// Supplies an item kind's clone(): a copy of Derived. Base is the kind it
// refines.
template <typename Derived, typename Base = EffectItem>
class ItemKind : public Base {
 public:
  using Base::Base;
  std::unique_ptr<EffectItem> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// The same for a kind with an editor row: createControl() asks for the row
// that Derived's rowKind() names, Row unless the kind declares its own
// rowKind() (a row that depends on the item's values); none for nullopt.
template <typename Derived, ItemControlKind Row, typename Base = EffectItem>
class ItemKindWithRow : public ItemKind<Derived, Base> {
 public:
  using ItemKind<Derived, Base>::ItemKind;
  std::shared_ptr<Component::EffectItemBaseControl> createControl(Window::WindowControlContainer& container,
                                                                  std::shared_ptr<EffectBase>& effect) override {
    const std::optional<ItemControlKind> kind = static_cast<const Derived&>(*this).rowKind();
    return kind ? makeControl(*kind, container, effect, *this) : nullptr;
  }
  std::optional<ItemControlKind> rowKind() const { return Row; }
};

}  // namespace Effect
