#include "plugin/neighbours.h"

#include "system/log.h"
#include "system/notice.h"

namespace Plugin {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

OutputUi& outputUi() {
  static OutputUi headless;
  OutputUi* ui = neighbours().outputUi;
  return ui != nullptr ? *ui : headless;
}

bool OutputUi::showSaveFileDialog(std::wstring&, const std::wstring&, const std::wstring&, OutputPlugin*, bool, bool,
                                  const std::wstring&) {
  return false;
}

bool OutputUi::confirm(const std::wstring& text, const std::wstring& title) {
  System::Log::infoW("Plugin::OutputUi::confirm", L"[%s] %s (no)", title.c_str(), text.c_str());
  return false;
}

void OutputUi::showExclamation(const std::wstring& text, const std::wstring& title) {
  System::Notice::showWarning(text, title);
}

void OutputUi::setStatus(const std::wstring&, const std::wstring&, float) {}
void OutputUi::setActivity(std::int32_t) {}

void OutputUi::enableMenus(bool) {}

void OutputUi::addWaitHandle(Platform::HANDLE, std::function<void()>) {}

void OutputUi::removeWaitHandle(Platform::HANDLE) {}

void OutputUi::showCompletionNotice(const std::wstring& title, const std::wstring& text, const std::wstring&) {
  System::Log::infoW("Plugin::OutputUi::showCompletionNotice", L"%s\n%s", title.c_str(), text.c_str());
}

bool OutputUi::editAviSetting(std::wstring&, std::wstring&) { return false; }

bool OutputUi::choosePopupItem(const std::vector<std::wstring>&, std::int32_t&) { return false; }

bool OutputUi::inputInteger(const std::wstring&, const std::wstring&, std::int32_t&, std::int32_t, std::int32_t) {
  return false;
}

bool OutputUi::editImageSaveSetting(std::int32_t&, std::int32_t&) { return false; }

}  // namespace Plugin
