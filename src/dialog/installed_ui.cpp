#include "dialog/installed_ui.h"

#include "dialog/dialog_items.h"
#include "dialog/input_dialogs.h"
#include "dialog/message_box.h"
#include "dialog/settings_dialogs.h"
#include "edit/scene.h"
#include "platform/ui/message_box.h"
#include "platform/ui/input.h"
#include "render/render_service.h"
#include "system/text.h"
#include "window/command_menu.h"
#include "window/tooltip.h"
#include "window/window_footer.h"
#include "window/window_mouse.h"
#include "window/window_service.h"

namespace Dialog {

void showExceptionBox(const std::string& text) {
  showBox(System::toWide(text), System::toWide(kExceptionTitle), Platform::Ui::MB_ICONERROR);
}
void showErrorBox(const std::wstring& text) { showBox(text, kProgramTitle, Platform::Ui::MB_ICONERROR); }
void showWarningBox(const std::wstring& text, const std::wstring& caption) {
  showBox(text, caption, Platform::Ui::MB_ICONWARNING);
}
void showInformationBox(const std::wstring& text) { showBox(text, kProgramTitle, Platform::Ui::MB_ICONINFORMATION); }
void showStatusNote(const std::wstring& text) {
  Window::WindowService* windows = Window::WindowService::Get();
  if (windows != nullptr && windows->getFooter() != nullptr) windows->getFooter()->setNote(text);
}

bool confirmTrustModule(const std::wstring& fileText) { return ConfirmTrustModule().open(fileText); }

namespace {

class CommandDialogs : public Edit::CommandUi {
 public:
  bool showConfirm(const std::wstring& text) override { return Dialog::showConfirm(text); }
  std::optional<std::wstring> inputString(const std::wstring& title, const std::wstring& text) override {
    InputStringDialog dialog(title.c_str());
    DialogItemText* row = dialog.addNameField(text, false);
    if (!dialog.create(0)) return std::nullopt;
    return row->value;
  }
  bool editSceneSetting(const std::wstring& title, Edit::SceneSetting& values, bool withName) override {
    SceneDialog dialog(title.c_str());
    return dialog.open(withName ? &values.name : nullptr, &values.width, &values.height, &values.rate, &values.scale,
                       &values.audioRate);
  }
  std::optional<std::int32_t> inputFrameLength(const std::wstring& title, std::int32_t frames,
                                               const Edit::Scene& scene) override {
    FrameLengthDialog dialog(title.c_str(), scene.rate, scene.scale);
    if (title == L"指定時間に移動") dialog.mode = 2;
    return dialog.open(frames);
  }
  double frameRateToValue(std::int32_t rate, std::int32_t scale) override {
    return Dialog::frameRateToValue(rate, scale);
  }
  std::optional<double> inputNumber(const std::wstring& title, const std::wstring& label, double value,
                                    double minimum, double maximum) override {
    InputNumberDialog dialog(title.c_str());
    DialogItemNumber* row = dialog.addNumber(label.c_str(), value, minimum, maximum);
    if (!dialog.create(0)) return std::nullopt;
    return row->value;
  }
  bool isControlKeyDown() override { return Platform::Ui::isKeyDown(0x11); }
  bool isMouseCaptured() override {
    const Window::WindowMouseService* mouse = Window::WindowMouseService::Get();
    return mouse != nullptr && mouse->captured != nullptr;
  }
  void endPress() override {
    if (Window::WindowMouseService* mouse = Window::WindowMouseService::Get(); mouse != nullptr && mouse->captured != nullptr)
      mouse->cancelPress();
  }
  // Hidden at the next mouse move.
  void showToolTipAtCursor(const std::wstring& text) override { Window::ToolTips::showAtCursor(text, -1); }
  void showPopupMenu(const std::function<void(Edit::CommandMenu&)>& fill) override {
    Window::showCommandPopupMenu(fill);
  }
  // The video worker's render options.
  void setDisplayAid(Edit::DisplayAid aid, bool enable) override {
    Render::RenderService* render = Render::RenderService::Get();
    if (render == nullptr) return;
    Render::RenderVideoWorker& video = render->videoWorker;
    std::atomic<std::int32_t>* option = aid == Edit::DisplayAid::GridXY           ? &video.gridXY
                           : aid == Edit::DisplayAid::CameraGrid     ? &video.cameraGrid
                           : aid == Edit::DisplayAid::CameraFreeView ? &video.cameraFreeView
                                                                     : &video.visibleClippingObject;
    *option = enable ? 1 : 0;
  }
};

class ProjectDialogs final : public Edit::ProjectDialogs {
 public:
  bool showSaveFileDialog(std::wstring& path, const std::wstring& filter) override {
    return Dialog::showSaveFileDialog(path, filter, L"", nullptr, true, Platform::Ui::OFN_OVERWRITEPROMPT);
  }
  bool openAliasDialog(const std::wstring& subject, std::wstring& name, std::wstring& label,
                       const std::vector<std::wstring>& labels) override {
    return AliasDialog(subject).open(L"エイリアス名", name, label, labels);
  }
  void showErrorBox(const std::wstring& text, const std::wstring& caption) override {
    showBox(text, caption, Platform::Ui::MB_ICONERROR);
  }
  bool confirmTrustCode(const Edit::CodeQuestion& question) override { return ConfirmTrustCode().open(question); }
  void setStatus(const std::wstring& text) override {
    if (Window::WindowService* windows = Window::WindowService::Get())
      windows->getFooter()->setStatus(text.c_str(), nullptr, 0);
  }
};

}  // namespace

Edit::CommandUi* commandDialogs() {
  static CommandDialogs dialogs;
  return &dialogs;
}

Edit::ProjectDialogs* projectDialogs() {
  static ProjectDialogs dialogs;
  return &dialogs;
}

}  // namespace Dialog
