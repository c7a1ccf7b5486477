// The program with one docked panel in place of its windows and a file
// menu of three items in place of its main menus: one hides the panel, the
// others open a settings dialog and a file dialog, at fixed places for the
// display test's keys.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dialog/message_box.h"
#include "dialog/settings_dialogs.h"
#include "platform/ui/application.h"
#include "window/window_client.h"
#include "window/window_service.h"

namespace {

class Panel : public Window::WindowClientRenderTarget {
 public:
  Panel() : WindowClientRenderTarget("Window.test.panel", L"panel", {0, 0, 1, 1, 4, true}) {}
  void procPaint() override {
    DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
    fill(windowService->brushSet[Window::WindowBrushSet::TitleHeader]);
  }
};

std::unique_ptr<Panel> g_panel;

}  // namespace

int main() {
  Platform::Ui::Application application;
  std::vector<App::Step> steps = App::startupSteps(application.status());
  // The test panel alone fills the docking area.
  std::erase_if(steps, [](const App::Step& s) {
    const std::string name = s.name;
    return name == "empty panels" || name.rfind("Component::", 0) == 0 || name == "Menu::MainMenus";
  });
  const auto layout =
      std::find_if(steps.begin(), steps.end(), [](const App::Step& s) { return std::string(s.name) == "lay out the windows"; });
  steps.insert(layout, {"test panel", [] {
                          g_panel = std::make_unique<Panel>();
                          Window::WindowService* windows = Window::WindowService::Get();
                          windows->topMenu(0).insertItem(L"パネルを隠す", [windows] { windows->toggleClient(*g_panel); });
                          windows->topMenu(0).insertItem(L"共通操作の設定", [] { Dialog::GeneralSettingDialog().open(); });
                          windows->topMenu(0).insertItem(L"ファイルを選ぶ", [] {
                            std::wstring path;
                            Dialog::showSaveFileDialog(path, std::wstring(L"Text\0*.txt\0\0", 12), L"ファイルを選ぶ",
                                                       nullptr, true, 0);
                          });
                          return App::Undo([] { g_panel.reset(); });
                        }});
  return App::run(steps, App::programFrame());
}
