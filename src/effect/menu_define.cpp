#include "effect/menu_define.h"

#include "effect/system_access.h"
#include "system/ini_file.h"
#include "system/text.h"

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

}  // namespace Menu
