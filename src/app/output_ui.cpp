#include "app/output_ui.h"

#include <optional>

#include "dialog/dialog_items.h"
#include "dialog/input_dialogs.h"
#include "dialog/message_box.h"
#include "dialog/settings_dialogs.h"
#include "platform/audio/sound_file.h"
#include "platform/ui/message_box.h"
#include "plugin/avi_writer.h"
#include "plugin/image_writers.h"
#include "plugin/output_plugin.h"
#include "platform/ui/menu.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/notice.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/menu.h"
#include "window/tooltip.h"
#include "window/window_footer.h"
#include "window/window_service.h"

namespace App {
namespace {

// An output plugin's settings beside the save dialog's own controls.
class PluginStrip final : public Dialog::FileDialogTemplate {
 public:
  explicit PluginStrip(Plugin::OutputPlugin& plugin) : plugin_(plugin) {}
  std::wstring settingButtonText() override { return Translate::translate(Translate::Table::Dialog, L"設定"); }
  std::wstring settingText() override { return plugin_.getSettingText(); }
  void command() override { plugin_.onCommand(Plugin::OutputPlugin::kSettingButton); }

 private:
  Plugin::OutputPlugin& plugin_;
};

class OutputWindowUi final : public Plugin::OutputUi {
 public:
  bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                          Plugin::OutputPlugin* plugin, bool defaultExtension, bool overwritePrompt,
                          const std::wstring& folder) override {
    std::optional<PluginStrip> strip;
    if (plugin != nullptr) strip.emplace(*plugin);
    return Dialog::showSaveFileDialog(path, filter, title, strip ? &*strip : nullptr, defaultExtension,
                                      overwritePrompt ? Platform::Ui::OFN_OVERWRITEPROMPT : 0, folder);
  }
  bool confirm(const std::wstring& text, const std::wstring& title) override {
    return Dialog::askBox(text, title, Platform::Ui::MB_OKCANCEL | Platform::Ui::MB_ICONWARNING) ==
           Platform::Ui::IDOK;
  }
  // Told: an export's end may come while another box or a question is open.
  void showExclamation(const std::wstring& text, const std::wstring& title) override {
    System::Notice::tell({System::Notice::Box::Kind::Warning, text, title, nullptr, {}});
  }
  bool editAviSetting(std::wstring& videoType, std::wstring& audioType) override {
    return Dialog::AviFileSaveDialog(Plugin::AviFileSave::kName).open(nullptr, videoType, audioType);
  }
  bool choosePopupItem(const std::vector<std::wstring>& items, std::int32_t& checked) override {
    Window::PopupMenu popup;
    std::int32_t chosen = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Window::MenuBuilder::ItemState state;
      state.checked = static_cast<std::int32_t>(i) == checked;
      state.radio = true;
      popup.insertItem(items[i], [&chosen, i] { chosen = static_cast<std::int32_t>(i); }, state);
    }
    popup.show();
    if (chosen < 0) return false;
    checked = chosen;
    return true;
  }
  bool inputInteger(const std::wstring& title, const std::wstring& label, std::int32_t& value, std::int32_t minimum,
                    std::int32_t maximum) override {
    Dialog::InputIntegerDialog dialog(title.c_str());
    Dialog::DialogItemInteger* row = dialog.addInteger(label.c_str(), value, minimum, maximum);
    if (!dialog.create(0)) return false;
    value = row->value;
    return true;
  }
  bool editImageSaveSetting(std::int32_t& transparent, std::int32_t& quality) override {
    Dialog::ImageSaveSettingDialog dialog(Plugin::SequentialFileSave::kName);
    Dialog::DialogItemListBox* alpha = dialog.addListBox(L"PNG透明色", transparent);
    alpha->addItem(L"なし");
    alpha->addItem(L"あり");
    Dialog::DialogItemInteger* jpeg = dialog.addInteger(L"JPEG品質", quality, 1, 100);
    if (!dialog.create(0)) return false;
    transparent = alpha->selectedIndex;
    quality = jpeg->value;
    return true;
  }
  void setStatus(const std::wstring& title, const std::wstring& detail, float progress) override {
    if (Window::WindowService* windows = Window::WindowService::Get())
      windows->getFooter()->setStatus(title.c_str(), detail.c_str(), progress);
  }
  void setActivity(std::int32_t step) override {
    if (Window::WindowService* windows = Window::WindowService::Get()) windows->getFooter()->setActivity(step);
  }
  // The five top-level menus of the main menu, by position.
  void enableMenus(bool enabled) override {
    Window::WindowService* windows = Window::WindowService::Get();
    if (windows == nullptr || windows->window == nullptr) return;
    Platform::Ui::HMENU bar = Platform::Ui::getMenu(windows->window);
    if (bar == nullptr) return;
    const Platform::Ui::UINT state = enabled ? Platform::Ui::MF_ENABLED : Platform::Ui::MF_GRAYED;
    for (Platform::Ui::UINT i = 0; i < 5; ++i) Platform::Ui::enableMenuItem(bar, i, Platform::Ui::MF_BYPOSITION | state);
    Platform::Ui::drawMenuBar(windows->window);
  }
  void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) override {
    Window::WindowService::addWaitHandle(handle, std::move(callback));
  }
  void removeWaitHandle(Platform::HANDLE handle) override { Window::WindowService::removeWaitHandle(handle); }
  void showCompletionNotice(const std::wstring& title, const std::wstring& text, const std::wstring& sound) override {
    Window::NotifyIcon::show(title, text);
    if (!sound.empty() && !Platform::Audio::playSoundFile(System::nativePath(sound).c_str())) {
      throw System::makeException("Plugin::OutputService::outputFileEnd", "PlaySound() failed.",
                                  System::toUtf8(sound).c_str());
    }
  }
};

}  // namespace

Plugin::OutputUi* outputWindowUi() {
  static OutputWindowUi ui;
  return &ui;
}

}  // namespace App
