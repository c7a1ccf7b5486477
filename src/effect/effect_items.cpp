#include "effect/effect_items.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "effect/system_access.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Effect {

namespace {

// One byte from two hexadecimal digits; anything else is rejected.
int hexByte(const std::string& text, std::size_t pos) {
  std::size_t used = 0;
  const std::string pair = text.substr(pos, 2);
  const int value = std::stoi(pair, &used, 16);
  if (used != 2 || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') throw std::invalid_argument("hexByte");
  return value;
}

// A 16-bit unit written as its low byte's two digits, then its high byte's.
std::uint16_t hexUnitLowFirst(const std::string& text, std::size_t pos) {
  return static_cast<std::uint16_t>(hexByte(text, pos) | (hexByte(text, pos + 2) << 8));
}

// The name of a listed choice; a value that is not listed is written in
// decimal and logged, so that one stale choice cannot fail a whole save.
std::string choiceText(const EffectItemSelect::SharedList& list, std::int32_t value, const std::wstring& itemName) {
  const auto& names = list.getNames();
  const auto it = names.find(value);
  if (it != names.end()) return System::toUtf8(it->second);
  System::Log::warnW("Effect::EffectItem::toString", L"effect item choice not listed. [%s](%d)", itemName.c_str(),
                     value);
  return std::to_string(value);
}

// A legacy value of at most two characters that is a decimal integer.
bool legacyChoiceNumber(const std::string& text, int& number) {
  return text.size() <= 2 && System::parseInt(text, number);
}

std::int32_t firstValue(const EffectItemSelect::SharedList& list, std::int32_t fallback) {
  const auto& names = list.getNames();
  return names.empty() ? fallback : names.begin()->first;
}

std::wstring expanded(std::wstring path) {
  Access::expandVariable(path);
  return path;
}

std::wstring scenePath(std::int32_t sceneId) { return L"*" + std::to_wstring(sceneId); }

}  // namespace

// Integer kinds.

EffectItemInteger::EffectItemInteger(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                                     std::int32_t minimum, std::int32_t maximum, ItemType type)
    : ItemKindWithRow(items, type, std::move(name)),
      value(value),
      defaultValue(value),
      minimum(minimum),
      maximum(maximum) {}

void EffectItemInteger::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemInteger>();
  value = source.value;
  defaultValue = source.defaultValue;
  minimum = source.minimum;
  maximum = source.maximum;
}

bool EffectItemInteger::equals(const EffectItem& other) const { return value == other.to<EffectItemInteger>().value; }

std::string EffectItemInteger::toString() const { return std::to_string(value); }

void EffectItemInteger::fromString(const std::string& text) { value = std::stoi(text); }

std::optional<ItemControlKind> EffectItemInteger::rowKind() const {
  if (!hasRow) return std::nullopt;
  if (type == kItemLayerRange) return ItemControlKind::LayerRange;
  if (type == kItemInteger) return ItemControlKind::Integer;
  return std::nullopt;
}

EffectItemLayerRange::EffectItemLayerRange(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                                           std::int32_t minimum, std::int32_t maximum)
    : ItemKind(items, std::move(name), value, minimum, maximum, kItemLayerRange) {}

EffectItemScene::EffectItemScene(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                                 std::int32_t minimum, std::int32_t maximum)
    : ItemKindWithRow(items, std::move(name), value, minimum, maximum, kItemScene) {}

// Checks.

EffectItemCheck::EffectItemCheck(std::vector<EffectItem*>& items, std::wstring name, bool value, ItemType type)
    : ItemKindWithRow(items, type, std::move(name)), value(value) {}

void EffectItemCheck::copyValue(const EffectItem& other) { value = other.to<EffectItemCheck>().value; }

bool EffectItemCheck::equals(const EffectItem& other) const { return value == other.to<EffectItemCheck>().value; }

std::string EffectItemCheck::toString() const { return value ? "1" : "0"; }

void EffectItemCheck::fromString(const std::string& text) { value = std::stoi(text) != 0; }

std::optional<ItemControlKind> EffectItemCheck::rowKind() const {
  if (!hasRow || !enabled) return std::nullopt;
  return ItemControlKind::Check;
}

EffectItemCheckButton::EffectItemCheckButton(std::vector<EffectItem*>& items, std::wstring name, bool value,
                                             float startFraction, float endFraction)
    : ItemKindWithRow(items, std::move(name), value, kItemCheckButton),
      startFraction(startFraction),
      endFraction(endFraction) {}

// Texts.

std::string escapeText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\\') {
      out += L"\\\\";
    } else if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L"\\n";
    } else {
      out.push_back(c);
    }
  }
  return System::toUtf8(out);
}

std::wstring unescapeText(const std::string& text) {
  const std::wstring wide = System::toWide(text);
  std::wstring out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\\' && i + 1 < wide.size()) {
      if (wide[i + 1] == L'\\') {
        out.push_back(L'\\');
        ++i;
        continue;
      }
      if (wide[i + 1] == L'n') {
        out.push_back(L'\n');
        ++i;
        continue;
      }
    }
    out.push_back(wide[i]);
  }
  return out;
}

EffectItemText::EffectItemText(std::vector<EffectItem*>& items, std::wstring name, std::wstring value)
    : ItemKindWithRow(items, kItemText, std::move(name)), value(std::move(value)) {}

void EffectItemText::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemText>();
  if (source.prefixLength == 0 && source.suffixLength == 0) {
    value = source.value;
    prefixLength = 0;
    suffixLength = 0;
    return;
  }
  // Rebuild around the snapshot's middle; the kept parts never reach past
  // the current text.
  const std::size_t size = value.size();
  const std::size_t prefix = std::min<std::size_t>(std::max(source.prefixLength, 0), size);
  const std::size_t suffix = std::min<std::size_t>(std::max(source.suffixLength, 0), size - prefix);
  value = value.substr(0, prefix) + source.value + value.substr(size - suffix);
}

bool EffectItemText::equals(const EffectItem& other) const { return value == other.to<EffectItemText>().value; }

std::string EffectItemText::toString() const { return escapeText(value); }

void EffectItemText::fromString(const std::string& text) { value = unescapeText(text); }

void EffectItemText::setMtoValue(const std::string& text, const std::wstring& key, const wchar_t*, bool) {
  if (key != L"text") {
    fromString(text);
    return;
  }
  std::u16string units;
  for (std::size_t pos = 0; pos + 4 <= text.size(); pos += 4) {
    const std::uint16_t unit = hexUnitLowFirst(text, pos);
    if (unit == 0) break;
    units.push_back(static_cast<char16_t>(unit));
  }
  value = System::fromUtf16(units);
}

void EffectItemText::trimToDifference(EffectItemText& other) {
  std::wstring& a = value;
  std::wstring& b = other.value;
  if (a == b) return;
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  a = a.substr(prefix, a.size() - prefix - suffix);
  b = b.substr(prefix, b.size() - prefix - suffix);
  prefixLength = other.prefixLength = static_cast<std::int32_t>(prefix);
  suffixLength = other.suffixLength = static_cast<std::int32_t>(suffix);
}

// Strings and files.

EffectItemString::EffectItemString(std::vector<EffectItem*>& items, std::wstring name, std::wstring value,
                                   ItemType type)
    : ItemKindWithRow(items, type, std::move(name)), value(std::move(value)) {}

void EffectItemString::copyValue(const EffectItem& other) { value = other.to<EffectItemString>().value; }

bool EffectItemString::equals(const EffectItem& other) const { return value == other.to<EffectItemString>().value; }

std::string EffectItemString::toString() const { return System::toUtf8(value); }

void EffectItemString::fromString(const std::string& text) { value = System::toWide(text); }

EffectItemFile::EffectItemFile(std::vector<EffectItem*>& items, std::wstring name, const wchar_t* filter,
                               std::wstring path, const wchar_t* emptyLabel)
    : ItemKindWithRow(items, kItemFile, std::move(name)),
      filter(filter),
      path(expanded(std::move(path))),
      emptyLabel(emptyLabel) {}

void EffectItemFile::copyValue(const EffectItem& other) { path = other.to<EffectItemFile>().path; }

bool EffectItemFile::equals(const EffectItem& other) const { return path == other.to<EffectItemFile>().path; }

std::string EffectItemFile::toString() const { return System::toStoredPath(path); }

void EffectItemFile::fromString(const std::string& text) { path = expanded(System::fromStoredPath(text)); }

const std::wstring* EffectItemFile::getFilePath() const { return &path; }

void EffectItemFile::setFilePath(const std::wstring& newPath) { path = expanded(newPath); }

// Colours.

EffectItemColor::EffectItemColor(std::vector<EffectItem*>& items, std::wstring name, std::uint32_t rgb, ItemType type,
                                 bool unset)
    : ItemKindWithRow(items, type, std::move(name)),
      red(static_cast<std::uint8_t>(rgb >> 16)),
      green(static_cast<std::uint8_t>(rgb >> 8)),
      blue(static_cast<std::uint8_t>(rgb)),
      unset(unset) {}

void EffectItemColor::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemColor>();
  red = source.red;
  green = source.green;
  blue = source.blue;
  unset = source.unset;
}

bool EffectItemColor::equals(const EffectItem& other) const {
  const auto& source = other.to<EffectItemColor>();
  return red == source.red && green == source.green && blue == source.blue && unset == source.unset;
}

std::string EffectItemColor::toString() const {
  if (unset) return {};
  return System::colorToHex(red, green, blue);
}

void EffectItemColor::fromString(const std::string& text) {
  if (text.empty()) {
    unset = true;
    return;
  }
  std::uint8_t bytes[3] = {red, green, blue};
  System::parseColorBytes(text, bytes);
  red = bytes[0];
  green = bytes[1];
  blue = bytes[2];
  unset = false;
}

bool EffectItemColor::setFromInteger(const std::string& text) {
  long long number = 0;
  if (!System::parseInt64(text, number)) return false;
  red = static_cast<std::uint8_t>(number >> 16);
  green = static_cast<std::uint8_t>(number >> 8);
  blue = static_cast<std::uint8_t>(number);
  unset = false;
  return true;
}

void EffectItemColor::fromNumberString(const std::string& text) {
  if (!setFromInteger(text)) fromString(text);
}

void EffectItemColor::setMtoValue(const std::string& text, const std::wstring& key, const wchar_t*, bool current) {
  if (key.starts_with(L"no_")) {
    if (std::stoi(text) > 0) {
      red = green = blue = 0;
      unset = true;
    }
    return;
  }
  if (key.starts_with(L"color_yc")) {
    if (text.size() != 12) return;
    const float y = static_cast<std::int16_t>(hexUnitLowFirst(text, 0));
    const float cb = static_cast<std::int16_t>(hexUnitLowFirst(text, 4));
    const float cr = static_cast<std::int16_t>(hexUnitLowFirst(text, 8));
    auto toByte = [](float channel) {
      const long rounded = std::lround(channel * (255.0f / 4096.0f));
      return static_cast<std::uint8_t>(std::clamp<long>(rounded, 0, 255));
    };
    red = toByte(y + 1.402f * cr);
    green = toByte(y - 0.344f * cb - 0.714f * cr);
    blue = toByte(y + 1.722f * cb);
    return;
  }
  if (current && setFromInteger(text)) return;
  std::uint8_t bytes[3] = {red, green, blue};
  System::parseColorBytes(text, bytes);
  red = bytes[0];
  green = bytes[1];
  blue = bytes[2];
  unset = false;
}

System::RGBA EffectItemColor::getColor(const Render::RenderObject* context) const {
  System::Bytes3 bytes{red, green, blue};
  if (context != nullptr && context->extendedColor && neighbours().colors != nullptr) {
    bytes = neighbours().colors->getItemColor(*context, *this);
  }
  return {bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, 1.0f};
}

// Shared choice lists.

std::shared_ptr<EffectItemSelect::SharedList> EffectItemSelect::SharedList::create() {
  return std::make_shared<SharedList>();
}

void EffectItemSelect::SharedList::add(std::int32_t value, const std::wstring& name) {
  owned_.push_back(name);
  insertName(value, owned_.back().c_str());
}

void EffectItemSelect::SharedList::insertName(std::int32_t value, const wchar_t* name) {
  if (!names_.emplace(value, name).second) return;
  // Every other name is indexed already, so only this one can be missing;
  // a name already indexed keeps its value.
  values_.emplace(name, value);
}

std::int32_t EffectItemSelect::SharedList::getValue(const std::wstring& name) const { return values_.at(name); }

const wchar_t* EffectItemSelect::SharedList::getName(std::int32_t value) const { return names_.at(value); }

bool EffectItemSelect::SharedList::contains(const std::wstring& name) const { return values_.count(name) != 0; }

// Choices.

EffectItemSelect::EffectItemSelect(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                                   std::shared_ptr<SharedList> list, ItemType type)
    : ItemKindWithRow(items, type, std::move(name)), list(list.get()), listHolder(std::move(list)), value(value) {}

EffectItemSelect::EffectItemSelect(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                                   std::initializer_list<std::pair<const wchar_t*, std::int32_t>> choices,
                                   ItemType type)
    : EffectItemSelect(items, std::move(name), value, SharedList::create(), type) {
  for (const auto& [choice, choiceValue] : choices) list->insertName(choiceValue, choice);
}

void EffectItemSelect::copyValue(const EffectItem& other) { value = other.to<EffectItemSelect>().value; }

bool EffectItemSelect::equals(const EffectItem& other) const { return value == other.to<EffectItemSelect>().value; }

std::string EffectItemSelect::toString() const { return choiceText(*list, value, name); }

bool EffectItemSelect::selectName(const std::string& text) {
  const std::wstring choice = System::toWide(text);
  if (!list->contains(choice)) return false;
  value = list->getValue(choice);
  return true;
}

void EffectItemSelect::fromString(const std::string& text) {
  if (selectName(text)) return;
  int number = 0;
  if (System::parseInt(text, number)) value = number;
}

bool EffectItemSelect::setLegacyNumber(const std::string& text) {
  int number = 0;
  if (!legacyChoiceNumber(text, number)) return false;
  value = list->hasValue(number) ? number : firstValue(*list, value);
  return true;
}

void EffectItemSelect::setMtoValue(const std::string& text, const std::wstring&, const wchar_t*, bool) {
  // Legacy files know longer numbers as no value at all.
  if (!setLegacyNumber(text)) selectName(text);
}

EffectItemSelectButton::EffectItemSelectButton(std::vector<EffectItem*>& items, std::wstring name, std::int32_t value,
                                               std::shared_ptr<SharedList> list, float startFraction, float endFraction)
    : ItemKindWithRow(items, std::move(name), value, std::move(list), kItemSelectButton),
      startFraction(startFraction),
      endFraction(endFraction) {}

// Fonts.

namespace {
struct FontList {
  std::shared_ptr<EffectItemSelect::SharedList> list;
  std::int32_t defaultValue = 0;
};

FontList& fontList() {
  static FontList fonts;
  if (fonts.list != nullptr) return fonts;
  auto* media = neighbours().media;
  if (media == nullptr) return fonts;
  std::vector<const FontDefinition*> sorted;
  media->getSortedFontList(sorted);
  fonts.list = EffectItemSelect::SharedList::create();
  const std::wstring family = Access::defaultFontFamily();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const auto position = static_cast<std::int32_t>(i);
    fonts.list->add(position, sorted[i]->getName());
    if (sorted[i]->getName() == family && fonts.defaultValue == 0) fonts.defaultValue = position;
  }
  return fonts;
}
}  // namespace

std::shared_ptr<EffectItemSelect::SharedList> EffectItemFontSelect::getFontList() {
  auto& fonts = fontList();
  return fonts.list != nullptr ? fonts.list : SharedList::create();
}

std::int32_t EffectItemFontSelect::getDefaultFontValue() { return fontList().defaultValue; }

EffectItemFontSelect::EffectItemFontSelect(std::vector<EffectItem*>& items, std::wstring name, const wchar_t* fontName)
    : ItemKindWithRow(items, std::move(name), getDefaultFontValue(), getFontList(), kItemFontSelect) {
  if (fontName == nullptr) return;
  if (list->contains(fontName)) {
    value = list->getValue(fontName);
  } else {
    missingFamily = fontName;
  }
}

void EffectItemFontSelect::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemFontSelect>();
  value = source.value;
  missingFamily = source.missingFamily;
}

bool EffectItemFontSelect::equals(const EffectItem& other) const {
  const auto& source = other.to<EffectItemFontSelect>();
  return value == source.value && missingFamily == source.missingFamily;
}

std::string EffectItemFontSelect::toString() const {
  if (!missingFamily.empty()) return System::toUtf8(missingFamily);
  return EffectItemSelect::toString();
}

// A family that is not installed here keeps its name, so that a project
// from another machine is saved with the font it asked for; it draws with
// the current family meanwhile. A number is a value written without a
// family (no fonts installed), read back as for every choice.
void EffectItemFontSelect::fromString(const std::string& text) {
  int number = 0;
  if (!list->contains(System::toWide(text)) && !System::parseInt(text, number)) {
    if (!text.empty()) missingFamily = System::toWide(text);
    return;
  }
  EffectItemSelect::fromString(text);
  missingFamily.clear();
}

void EffectItemFontSelect::setMtoValue(const std::string& text, const std::wstring&, const wchar_t*, bool) {
  if (setLegacyNumber(text)) {
    missingFamily.clear();
  } else {
    fromString(text);
  }
}

// Choice or file.

EffectItemComboFile::EffectItemComboFile(std::vector<EffectItem*>& items, ItemType type, std::wstring name,
                                         EffectItemSelect::SharedList* list, const wchar_t* filter, std::int32_t choice)
    : EffectItem(items, type, std::move(name)), list(list), filter(filter), choice(choice) {}

void EffectItemComboFile::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemComboFile>();
  choice = source.choice;
  path = source.path;
  missingName = source.missingName;
}

bool EffectItemComboFile::equals(const EffectItem& other) const {
  const auto& source = other.to<EffectItemComboFile>();
  return choice == source.choice && path == source.path && missingName == source.missingName;
}

// A file's path, or a choice's name, which is valid UTF-8 and reads the same.
std::string EffectItemComboFile::toString() const {
  if (choice == -1) return System::toStoredPath(path);
  if (!missingName.empty()) return System::toStoredPath(missingName);
  return choiceText(*list, choice, name);
}

void EffectItemComboFile::fromString(const std::string& text) {
  const std::wstring wide = System::fromStoredPath(text);
  if (list->contains(wide)) {
    selectIndex(list->getValue(wide));
  } else if (wide.find(L'.') != std::wstring::npos) {
    path = expanded(wide);
    choice = -1;
  } else if (!wide.empty()) {
    missingName = wide;
  }
}

void EffectItemComboFile::setMtoValue(const std::string& text, const std::wstring&, const wchar_t*, bool) {
  int number = 0;
  if (legacyChoiceNumber(text, number)) {
    selectIndex(number);
  } else {
    fromString(text);
  }
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItemComboFile::createControl(
    Window::WindowControlContainer& container, std::shared_ptr<EffectBase>& effect) {
  return makeControl(ItemControlKind::ComboFile, container, effect, *this);
}

const std::wstring* EffectItemComboFile::getFilePath() const { return &path; }

void EffectItemComboFile::setFilePath(const std::wstring& newPath) {
  if (newPath.empty()) return;
  path = expanded(newPath);
  choice = -1;
  missingName.clear();
}

void EffectItemComboFile::selectIndex(std::int32_t value) {
  path.clear();
  missingName.clear();
  choice = list->hasValue(value) ? value : firstValue(*list, choice);
}

std::wstring EffectItemComboFile::getDisplayName() const {
  if (choice >= 0) {
    const auto& names = list->getNames();
    const auto it = names.find(choice);
    return it != names.end() ? Access::translateEffect(it->second) : std::wstring();
  }
  return System::FileName::getFileName(path);
}

namespace {
std::shared_ptr<EffectItemSelect::SharedList> figureListOfResources() {
  auto* media = neighbours().media;
  auto list = media != nullptr ? media->getFigureList() : nullptr;
  return list != nullptr ? list : EffectItemSelect::SharedList::create();
}
}  // namespace

EffectItemFigureSelect::EffectItemFigureSelect(std::vector<EffectItem*>& items, std::wstring name,
                                               const wchar_t* figureName, ItemType type)
    : ItemKind(items, type, std::move(name), nullptr, L"SvgFile (*.svg)", 1), figureList(figureListOfResources()) {
  list = figureList.get();
  if (figureName != nullptr) choice = list->getValue(figureName);
}

// Masks.

EffectItemMaskSelect::EffectItemMaskSelect(std::vector<EffectItem*>& items, std::wstring name,
                                           EffectItemCheck* fitToScene)
    : ItemKindWithRow(items, kItemMaskSelect, std::move(name)),
      figureList(figureListOfResources()),
      fitToScene(fitToScene) {}

void EffectItemMaskSelect::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemMaskSelect>();
  figure = source.figure;
  scene = source.scene;
  path = source.path;
  missingName = source.missingName;
}

bool EffectItemMaskSelect::equals(const EffectItem& other) const {
  const auto& source = other.to<EffectItemMaskSelect>();
  return figure == source.figure && scene == source.scene && path == source.path &&
         missingName == source.missingName;
}

std::string EffectItemMaskSelect::toString() const {
  if (figure == -1 && scene == -1) return System::toStoredPath(path);
  if (scene == -1) return !missingName.empty() ? System::toStoredPath(missingName) : choiceText(*figureList, figure, name);
  auto* scenes = neighbours().scenes;
  return scenes != nullptr ? System::toUtf8(scenes->getSceneName(scene)) : std::string();
}

void EffectItemMaskSelect::fromString(const std::string& text) {
  const std::wstring wide = System::fromStoredPath(text);
  if (figureList->contains(wide)) {
    selectIndex(figureList->getValue(wide));
    return;
  }
  auto* scenes = neighbours().scenes;
  const std::int32_t sceneId = scenes != nullptr ? scenes->findSceneByName(wide) : -1;
  if (sceneId >= 0) {
    selectScene(sceneId);
  } else if (wide.find(L'.') != std::wstring::npos || wide.starts_with(L"*")) {
    path = expanded(wide);
    figure = -1;
    scene = -1;
    missingName.clear();
  } else if (!wide.empty() && scene == -1 && figure >= 0) {
    missingName = wide;
  }
}

const std::wstring* EffectItemMaskSelect::getFilePath() const { return &path; }

void EffectItemMaskSelect::setFilePath(const std::wstring& newPath) {
  if (newPath.empty()) return;
  path = expanded(newPath);
  figure = -1;
  scene = -1;
  missingName.clear();
}

void EffectItemMaskSelect::selectIndex(std::int32_t value) {
  missingName.clear();
  figure = figureList->hasValue(value) ? value : firstValue(*figureList, figure);
  scene = -1;
  path.clear();
}

void EffectItemMaskSelect::selectScene(std::int32_t sceneId) {
  missingName.clear();
  auto* scenes = neighbours().scenes;
  SceneServices::SceneLength length;
  if (scenes != nullptr && scenes->getSceneLength(sceneId, length)) {
    scene = sceneId;
    figure = -1;
  } else {
    figure = firstValue(*figureList, figure);
    scene = -1;
  }
  path.clear();
}

double EffectItemMaskSelect::getMaskTime(const Render::RenderObject& context) const {
  if (context.scene == nullptr || context.object == nullptr || context.scene->rate == 0) return 0;
  const auto& current = *context.scene;
  const auto& object = *context.object;
  double time = (context.framePosition - object.start) * current.scale / current.rate;
  auto* scenes = neighbours().scenes;
  SceneServices::SceneLength length;
  if (scene >= 0 && fitToScene != nullptr && fitToScene->value && scenes != nullptr &&
      scenes->getSceneLength(scene, length)) {
    const double sceneSeconds = length.rate != 0 ? (length.lastFrame + 1.0) * length.scale / length.rate : 0;
    const double objectSeconds = (object.end - object.start + 1.0) * current.scale / current.rate;
    time = objectSeconds > 0 ? sceneSeconds * time / objectSeconds : 0;
  }
  return time;
}

std::shared_ptr<Media::ResourceBuffer> EffectItemMaskSelect::getMaskBuffer(const Render::RenderObject& context,
                                                                           std::int32_t width,
                                                                           std::int32_t height) const {
  auto* media = neighbours().media;
  auto* cache = neighbours().cache;
  if (media == nullptr) return {};
  if (figure >= 0 && scene == -1) {
    return media->createFigureImage(figure, context.scene, width, height, {1, 1, 1, 1}, 65536.0f, 0);
  }
  if (figure == -1 && scene == -1) {
    if (path.starts_with(L"*")) {
      if (context.tempBuffers == nullptr) return {};
      const auto buffer = context.tempBuffers->find(System::toUtf8(path.substr(1)));
      return buffer != nullptr ? media->cloneImage(*buffer) : nullptr;
    }
    if (path.empty() || cache == nullptr) return {};
    const auto image = cache->getImage(path);
    return image != nullptr ? media->createFromImage(*image) : nullptr;
  }
  if (scene > 0 && cache != nullptr) {
    const auto image = cache->getMovieFrame(scenePath(scene), 0, getMaskTime(context));
    return image != nullptr ? media->createFromImage(*image) : nullptr;
  }
  return {};
}

void EffectItemMaskSelect::prepareMask(const Render::RenderObject& context) const {
  auto* cache = neighbours().cache;
  if (cache == nullptr) return;
  if (figure == -1 && scene == -1) {
    if (!path.empty() && !path.starts_with(L"*")) cache->preloadImage(path);
  } else if (scene > 0) {
    cache->preloadMovieFrame(scenePath(scene), 0, getMaskTime(context));
  }
}

// YUV.

EffectItemYUV::EffectItemYUV(std::vector<EffectItem*>& items, std::wstring name)
    : ItemKind(items, kItemYUV, std::move(name)) {}

void EffectItemYUV::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemYUV>();
  colorSpace = source.colorSpace;
  range = source.range;
}

bool EffectItemYUV::equals(const EffectItem& other) const {
  const auto& source = other.to<EffectItemYUV>();
  return colorSpace == source.colorSpace && range == source.range;
}

namespace {
const std::vector<std::wstring>& yuvTableNames() {
  static const std::vector<std::wstring> none;
  auto* media = neighbours().media;
  return media != nullptr ? media->getYuvTableNames() : none;
}
}  // namespace

std::string EffectItemYUV::toString() const {
  if (colorSpace == 0 && range == 0) return {};
  std::wstring text;
  if (colorSpace != 0) {
    const auto& names = yuvTableNames();
    const bool listed = colorSpace >= 1 && static_cast<std::size_t>(colorSpace) <= names.size();
    text = listed ? names[colorSpace - 1] : L"自動";
  }
  if (range != 0) text += L"," + std::to_wstring(range);
  return System::toUtf8(text);
}

void EffectItemYUV::fromString(const std::string& text) {
  colorSpace = 0;
  range = 0;
  if (text.empty()) return;
  try {
    const auto pieces = System::splitComma(text);
    const std::wstring spaceName = System::toWide(pieces[0]);
    const auto& names = yuvTableNames();
    const auto it = std::find(names.begin(), names.end(), spaceName);
    if (!spaceName.empty() && it != names.end()) colorSpace = static_cast<std::int32_t>(it - names.begin()) + 1;
    if (pieces.size() > 1) range = std::stoi(pieces[1]);
  } catch (const std::exception&) {
    // What was read so far stays.
  }
}

// Number groups.

EffectItemNumberGroup::EffectItemNumberGroup(std::vector<EffectItem*>& items, std::wstring name,
                                             std::vector<EffectItemNumber*> members, bool linked)
    : ItemKind(items, kItemNumberGroup, std::move(name)), members(std::move(members)), linked(linked) {
  for (auto* member : this->members) member->group = this;
}

void EffectItemNumberGroup::copyValue(const EffectItem& other) { linked = other.to<EffectItemNumberGroup>().linked; }

bool EffectItemNumberGroup::equals(const EffectItem& other) const {
  return linked == other.to<EffectItemNumberGroup>().linked;
}

std::string EffectItemNumberGroup::toString() const { return linked ? "1" : "0"; }

void EffectItemNumberGroup::fromString(const std::string& text) { linked = std::stoi(text) != 0; }

std::wstring EffectItemNumberGroup::getDisplayName() const {
  std::vector<std::wstring> names;
  for (const auto* member : members) names.push_back(Access::translateEffect(member->name));
  if (names.empty()) return L"[]";
  return System::join(std::vector<std::wstring>(names.begin() + 1, names.end()), L"[" + names.front(), L',') + L"]";
}

// Buttons.

EffectItemButton::EffectItemButton(std::vector<EffectItem*>& items, std::wstring name, Click click, float startFraction,
                                   float endFraction)
    : ItemKindWithRow(items, kItemButton, std::move(name)),
      click(std::move(click)),
      startFraction(startFraction),
      endFraction(endFraction) {}

void EffectItemButton::copyValue(const EffectItem& other) {
  const auto& source = other.to<EffectItemButton>();
  startFraction = source.startFraction;
  endFraction = source.endFraction;
}

bool EffectItemButton::equals(const EffectItem&) const { return true; }

std::string EffectItemButton::toString() const { return {}; }

void EffectItemButton::fromString(const std::string&) {}

}  // namespace Effect
