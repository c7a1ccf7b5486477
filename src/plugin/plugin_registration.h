#pragma once
// One registration step of the input and output services: construct the
// plugin, log it (by the name the menus show), append it and load its
// section with the registration index as its default priority or order. A
// failure is shown as "failed to register <kind> plugin. [<type>]" with the
// exception's text, and the plugin is dropped; registration goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "system/log.h"
#include "system/notice.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Plugin {

template <typename P>
void registerStep(std::vector<std::shared_ptr<P>>& plugins, std::int32_t& registeredCount, const char* kind,
                  const char* tag, const char* typeName, const std::function<std::shared_ptr<P>()>& make) {
  try {
    std::shared_ptr<P> plugin = make();
    // The name as the menus show it.
    System::Log::infoW(tag, L"register %s plugin [%s]", System::toWide(kind).c_str(),
                       Translate::translate(Translate::Table::Menu, plugin->getName().c_str()));
    plugins.push_back(plugin);
    try {
      plugin->loadSetting(registeredCount);
    } catch (...) {
      plugins.pop_back();
      throw;
    }
    ++registeredCount;
  } catch (const std::exception& e) {
    System::Notice::showError(
        System::toWide(System::format("failed to register %s plugin. [%s]\n\n%s", kind, typeName, e.what())));
  }
}

}  // namespace Plugin
