#pragma once
// The item kinds other than numbers: integers, checks, texts, strings,
// files, colours, choices, fonts, figures, masks, YUV settings, number groups
// and buttons.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/effect_item.h"
#include "effect/render_context.h"
#include "system/color.h"

namespace Effect {

class EffectItemNumber;

// Integer kinds: type 0 (with a row), 12 (layer range), 11 (scene id) and
// 200 (stored but never shown).
class EffectItemInteger : public ItemKindWithRow<EffectItemInteger, ItemControlKind::Integer> {
 public:
  EffectItemInteger(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value, std::int32_t minimum,
                    std::int32_t maximum, ItemType type = kItemInteger);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  // Type 0 has the integer row, type 12 the layer range; none without hasRow.
  std::optional<ItemControlKind> rowKind() const;

  std::int32_t value;
  std::int32_t defaultValue;
  std::int32_t minimum;
  std::int32_t maximum;
  const wchar_t* zeroLabel = nullptr;
  bool hasRow = true;
};

class EffectItemLayerRange : public ItemKind<EffectItemLayerRange, EffectItemInteger> {
 public:
  EffectItemLayerRange(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value, std::int32_t minimum,
                       std::int32_t maximum);
};

class EffectItemScene : public ItemKindWithRow<EffectItemScene, ItemControlKind::Scene, EffectItemInteger> {
 public:
  EffectItemScene(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value, std::int32_t minimum,
                  std::int32_t maximum);
};

class EffectItemCheck : public ItemKindWithRow<EffectItemCheck, ItemControlKind::Check> {
 public:
  EffectItemCheck(std::vector<EffectItem*>& items, std::wstring name, bool value, ItemType type = kItemCheck);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  std::optional<ItemControlKind> rowKind() const;

  bool value;
  bool hasRow = true;
};

// A check drawn as a toggle button on part of a row.
class EffectItemCheckButton
    : public ItemKindWithRow<EffectItemCheckButton, ItemControlKind::CheckButton, EffectItemCheck> {
 public:
  EffectItemCheckButton(std::vector<EffectItem*>& items, std::wstring name, bool value, float startFraction = 0.0f,
                        float endFraction = 1.0f);

  float startFraction;
  float endFraction;
};

// Multi-line text. Prefix and suffix lengths are non-zero only in undo
// snapshots, which keep just the part that differs.
class EffectItemText : public ItemKindWithRow<EffectItemText, ItemControlKind::Text> {
 public:
  EffectItemText(std::vector<EffectItem*>& items, std::wstring name, std::wstring value = {});
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName, bool current) override;
  // Cuts both texts down to the part where they differ.
  void trimToDifference(EffectItemText& other);

  std::wstring value;
  std::int32_t prefixLength = 0;
  std::int32_t suffixLength = 0;
};

// Backslashes doubled and line breaks written as backslash and "n".
std::string escapeText(const std::wstring& text);
std::wstring unescapeText(const std::string& text);

// Single-line string; types 100 and 101 hold script parameter values.
class EffectItemString : public ItemKindWithRow<EffectItemString, ItemControlKind::String> {
 public:
  EffectItemString(std::vector<EffectItem*>& items, std::wstring name, std::wstring value = {},
                   ItemType type = kItemString);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  std::wstring value;
};

class EffectItemFile : public ItemKindWithRow<EffectItemFile, ItemControlKind::File> {
 public:
  // The path's leading folder variable is expanded.
  EffectItemFile(std::vector<EffectItem*>& items, std::wstring name, const wchar_t* filter, std::wstring path = {},
                 const wchar_t* emptyLabel = nullptr);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  const wchar_t* filter;
  std::wstring path;
  const wchar_t* emptyLabel;
};

// Colour: type 7 is always set, type 14 may be left unset.
class EffectItemColor : public ItemKindWithRow<EffectItemColor, ItemControlKind::Color> {
 public:
  EffectItemColor(std::vector<EffectItem*>& items, std::wstring name, std::uint32_t rgb, ItemType type = kItemColor,
                  bool unset = false);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void fromNumberString(const std::string& text) override;
  void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName, bool current) override;
  // The colour at the context's frame, alpha 1; the unset flag does not
  // enter.
  System::RGBA getColor(const Render::RenderObject* context) const;

  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  bool unset;

 private:
  bool setFromInteger(const std::string& text);
};

class EffectItemSelect : public ItemKindWithRow<EffectItemSelect, ItemControlKind::Select> {
 public:
  // Choices shared by every item that uses one list.
  class SharedList {
   public:
    static std::shared_ptr<SharedList> create();
    // Keeps its own copy of the name.
    void add(std::int32_t value, const std::wstring& name);
    // The name must outlive the list. A value already present keeps its
    // first name; a name used twice maps to its smaller value.
    void insertName(std::int32_t value, const wchar_t* name);
    // Both throw std::out_of_range for a missing entry.
    std::int32_t getValue(const std::wstring& name) const;
    const wchar_t* getName(std::int32_t value) const;
    bool contains(const std::wstring& name) const;
    bool hasValue(std::int32_t value) const { return names_.count(value) != 0; }
    const std::map<std::int32_t, const wchar_t*>& getNames() const { return names_; }

   private:
    std::map<std::int32_t, const wchar_t*> names_;
    std::unordered_map<std::wstring, std::int32_t> values_;
    std::list<std::wstring> owned_;
  };

  EffectItemSelect(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                   std::shared_ptr<SharedList> list, ItemType type = kItemSelect);
  // A list of its own from (name, value) pairs.
  EffectItemSelect(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                   std::initializer_list<std::pair<const wchar_t*, std::int32_t>> choices, ItemType type = kItemSelect);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  // A value that is not listed is written in decimal with a warning, so
  // that one bad item cannot stop the save of a whole project, and such a
  // number reads back as that value.
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName, bool current) override;

  SharedList* list;
  std::shared_ptr<SharedList> listHolder;
  std::int32_t value;

 protected:
  // A legacy value of at most two digits selects that value, or the
  // smallest listed one when it is not listed; false for other texts.
  bool setLegacyNumber(const std::string& text);
  // A listed name selects its value; false for any other text.
  bool selectName(const std::string& text);
};

class EffectItemSelectButton
    : public ItemKindWithRow<EffectItemSelectButton, ItemControlKind::SelectButton, EffectItemSelect> {
 public:
  EffectItemSelectButton(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                         std::shared_ptr<SharedList> list, float startFraction = 0.0f, float endFraction = 1.0f);

  float startFraction;
  float endFraction;
};

// A font of the installed fonts. A family that is not installed keeps its
// name for the text form while the value points at the default font, which
// is what drawing then uses.
class EffectItemFontSelect
    : public ItemKindWithRow<EffectItemFontSelect, ItemControlKind::FontSelect, EffectItemSelect> {
 public:
  EffectItemFontSelect(std::vector<EffectItem*>& items, std::wstring name, const wchar_t* fontName = nullptr);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName, bool current) override;

  // The process-wide list of installed fonts, built on first use.
  static std::shared_ptr<SharedList> getFontList();
  // The value of the default font family, 0 when it is not installed.
  static std::int32_t getDefaultFontValue();

  std::wstring missingFamily;
};

// A listed choice or a file (choice -1).
class EffectItemComboFile : public EffectItem {
 public:
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void setMtoValue(const std::string& value, const std::wstring& key, const wchar_t* effectName,
                   bool current) override;
  std::shared_ptr<Component::EffectItemBaseControl> createControl(Window::WindowControlContainer& container,
                                                                  std::shared_ptr<EffectBase>& effect) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;
  // A value that is not listed selects the first entry; the path is cleared.
  void selectIndex(std::int32_t value);
  // The choice's name, or the file name part of the path.
  std::wstring getDisplayName() const;

  EffectItemSelect::SharedList* list;
  const wchar_t* filter;
  std::int32_t choice;
  std::wstring path;
  // A figure that this machine does not list (another machine's figure
  // file): written in place of the choice until another is chosen.
  std::wstring missingName;

 protected:
  EffectItemComboFile(std::vector<EffectItem*>& items, ItemType type, std::wstring name,
                      EffectItemSelect::SharedList* list, const wchar_t* filter, std::int32_t choice);
  EffectItemComboFile(const EffectItemComboFile&) = default;
};

class EffectItemFigureSelect : public ItemKind<EffectItemFigureSelect, EffectItemComboFile> {
 public:
  // Type 13 for the figure object, 17 for script parameters; the figure is
  // looked up by name (std::out_of_range when it is not listed), figure 1
  // when none is given.
  EffectItemFigureSelect(std::vector<EffectItem*>& items, std::wstring name, const wchar_t* figureName = nullptr,
                         ItemType type = kItemFigure);

  std::shared_ptr<EffectItemSelect::SharedList> figureList;
};

// Mask source: a listed figure, a scene, an image file or "*" and the name
// of a temporary buffer of the frame.
class EffectItemMaskSelect : public ItemKindWithRow<EffectItemMaskSelect, ItemControlKind::MaskSelect> {
 public:
  // fitToScene is the owning effect's check "シーンの長さを合わせる", or null.
  EffectItemMaskSelect(std::vector<EffectItem*>& items, std::wstring name, EffectItemCheck* fitToScene = nullptr);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  void selectIndex(std::int32_t value);
  void selectScene(std::int32_t sceneId);
  // A new GPU image of the mask, or none.
  std::shared_ptr<Media::ResourceBuffer> getMaskBuffer(const Render::RenderObject& context, std::int32_t width,
                                                       std::int32_t height) const;
  // Asks the caches to preload what getMaskBuffer will read.
  void prepareMask(const Render::RenderObject& context) const;
  // Seconds into the mask source at the context's frame.
  double getMaskTime(const Render::RenderObject& context) const;

  std::shared_ptr<EffectItemSelect::SharedList> figureList;
  std::int32_t figure = 1;
  std::int32_t scene = -1;
  std::wstring path;
  // As for the figure select: an unlisted figure, written in place of the
  // figure until another source is chosen.
  std::wstring missingName;
  EffectItemCheck* fitToScene;
};

// YUV colour space (0 automatic, i >= 1 the i-th table) and range (0
// limited, 1 full) of a movie input.
class EffectItemYUV : public ItemKind<EffectItemYUV> {
 public:
  EffectItemYUV(std::vector<EffectItem*>& items, std::wstring name);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  std::int32_t colorSpace = 0;
  std::int32_t range = 0;
};

// Number items (X, Y, Z) edited in one row, optionally sharing a movement.
class EffectItemNumberGroup : public ItemKind<EffectItemNumberGroup> {
 public:
  EffectItemNumberGroup(std::vector<EffectItem*>& items, std::wstring name, std::vector<EffectItemNumber*> members,
                        bool linked = false);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  // "[X,Y,Z]" from the (translated) member names.
  std::wstring getDisplayName() const;
  bool isEditableAtFrame(const Render::RenderObject& context) const;

  std::vector<EffectItemNumber*> members;
  bool linked;
};

class EffectItemButton : public ItemKindWithRow<EffectItemButton, ItemControlKind::Button> {
 public:
  using Click = std::function<void(Component::EffectItemBaseControl&)>;
  EffectItemButton(std::vector<EffectItem*>& items, std::wstring name, Click click, float startFraction = 0.0f,
                   float endFraction = 1.0f);
  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  Click click;
  float startFraction;
  float endFraction;
};

}  // namespace Effect
