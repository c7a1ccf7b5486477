#include "menu/menu_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "support/ui_support.h"
#include "system/text.h"
#include "window/shortcut_manager.h"
#include "window/window_service.h"

namespace fs = std::filesystem;

namespace MenuTest {

ProgramFixture::ProgramFixture(int screenWidth, int screenHeight) : screen_(screenWidth, screenHeight) {
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  application_ = std::make_unique<Ui::Application>();
  Ui::setDialogTestMode(true);
  Ui::resetDialogScript();
}

ProgramFixture::~ProgramFixture() {
  Ui::resetDialogScript();
  application_.reset();
}

void ProgramFixture::runProgram(const std::function<void()>& body) {
  App::Frame frame = App::programFrame();
  auto timedOut = std::make_shared<std::atomic<bool>>(false);
  frame.messageLoop = [body, timedOut, loop = frame.messageLoop] {
    body();
    Window::WindowService* windows = Window::WindowService::Get();
    if (windows != nullptr && Ui::isWindow(windows->getWindow()))
      Ui::postMessage(windows->getWindow(), Ui::WM_CLOSE, 0, 0);
    // A discard question on the way out is answered OK.
    Ui::dialogScript().boxAnswers.push_back(1);
    TestSupport::Watchdog watchdog(std::chrono::seconds(60), [timedOut] {
      *timedOut = true;
      Ui::postQuitMessage(TestSupport::kLoopTimedOut);
    });
    loop();
  };
  frame.showException = [this](const std::string& text) { shown.push_back(text); };
  App::run(App::startupSteps(), frame);
  EXPECT_FALSE(*timedOut) << "the program did not close: the watchdog ended its loop";
}

Ui::HMENU ProgramFixture::topMenu(int position) {
  return Ui::getSubMenu(Ui::getMenu(Window::WindowService::Get()->getWindow()), position);
}

std::vector<std::wstring> ProgramFixture::texts(Ui::HMENU menu, const std::wstring& indent) {
  std::vector<std::wstring> out;
  for (int i = 0; i < Ui::getMenuItemCount(menu); ++i) {
    const Ui::UINT state = Ui::getMenuState(menu, static_cast<Ui::UINT>(i), Ui::MF_BYPOSITION);
    if ((state & Ui::MF_SEPARATOR) != 0) {
      out.push_back(indent + L"-");
      continue;
    }
    std::wstring text;
    Ui::getMenuString(menu, static_cast<Ui::UINT>(i), &text, Ui::MF_BYPOSITION);
    text = text.substr(0, text.find(L'\t'));
    if (Ui::HMENU sub = Ui::getSubMenu(menu, i)) {
      out.push_back(indent + text + L">");
      for (const std::wstring& inner : texts(sub, indent + L"  ")) out.push_back(inner);
    } else {
      out.push_back(indent + text);
    }
  }
  return out;
}

FoundItem ProgramFixture::find(Ui::HMENU menu, const std::wstring& text) {
  for (int i = 0; i < Ui::getMenuItemCount(menu); ++i) {
    if (Ui::HMENU sub = Ui::getSubMenu(menu, i)) {
      if (const FoundItem found = find(sub, text)) return found;
      continue;
    }
    std::wstring label;
    Ui::getMenuString(menu, static_cast<Ui::UINT>(i), &label, Ui::MF_BYPOSITION);
    if (label.substr(0, label.find(L'\t')) == text) return {menu, Ui::getMenuItemID(menu, i)};
  }
  return {};
}

void ProgramFixture::choose(int position, const std::wstring& text) {
  const FoundItem item = find(topMenu(position), text);
  ASSERT_TRUE(item) << "no item " << System::toUtf8(text);
  Window::WindowService::Get()->runCommand(static_cast<std::int32_t>(item.id));
}

bool ProgramFixture::isEnabled(int position, const std::wstring& text) {
  Window::WindowService::Get()->refreshMenus();
  const FoundItem item = find(topMenu(position), text);
  EXPECT_TRUE(item) << "no item " << System::toUtf8(text);
  return item && (Ui::getMenuState(item.menu, item.id, Ui::MF_BYCOMMAND) & Ui::MF_GRAYED) == 0;
}

bool ProgramFixture::isChecked(int position, const std::wstring& text) {
  Window::WindowService::Get()->refreshMenus();
  const FoundItem item = find(topMenu(position), text);
  EXPECT_TRUE(item) << "no item " << System::toUtf8(text);
  return item && (Ui::getMenuState(item.menu, item.id, Ui::MF_BYCOMMAND) & Ui::MF_CHECKED) != 0;
}

int ProgramFixture::defaultKey(const std::wstring& name) {
  for (const Window::Shortcut& shortcut : Window::ShortcutManager::Get()->commands)
    if (shortcut.name == name) return shortcut.defaultCode;
  return -1;
}

}  // namespace MenuTest
