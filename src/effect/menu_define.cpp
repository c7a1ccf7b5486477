#include "effect/menu_define.h"

#include "effect/system_access.h"
#include "system/ini_file.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Menu {

MenuDefineBase::MenuDefineBase(const char* group, const std::wstring& name, std::int32_t id,
                               const std::wstring& labelDefault, bool visible)
    : key(std::string(group) + "." + System::toUtf8(name)),
      id(id),
      section_(key.c_str()),
      labelKey_(section_, "label", &label, labelDefault),
      orderKey_(section_, "order", &order, id),
      hideKey_(section_, "hide", &hide, visible ? 0 : 1),
      store_(Effect::Access::mainIniFile()) {
  if (store_ != nullptr) {
    section_.load(*store_);
  } else {
    labelKey_.reset();
    orderKey_.reset();
    hideKey_.reset();
  }
}

MenuDefineBase::~MenuDefineBase() {
  if (store_ != nullptr) section_.save(*store_);
}

std::wstring MenuDefineBase::getDisplayName() const { return getName(); }

std::wstring getLabelText(const std::wstring& label) {
  return Translate::translate(Translate::Table::Effect, label.c_str());
}

std::wstring findLabelByText(const std::wstring& text, const std::vector<std::wstring>& labels) {
  for (const std::wstring& label : labels)
    if (label == text) return label;
  for (const std::wstring& label : labels)
    if (getLabelText(label) == text) return label;
  return text;
}

}  // namespace Menu
