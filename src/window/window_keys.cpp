// The keyboard side of the mouse service: keys and characters to the focus
// target or the shortcut manager, the key hold, the focus itself and the
// input method.
#include <algorithm>
#include <cwchar>

#include "window/shortcut_manager.h"
#include "window/window_mouse.h"

namespace Window {

namespace Ui = Platform::Ui;

bool WindowMouseService::keyDown(WPARAM key, bool system) {
  // A repeat that waits behind a later one of the same key is dropped.
  if (Ui::isMessageQueued(window, system ? Ui::WM_SYSKEYDOWN : Ui::WM_KEYDOWN, key)) return false;
  cancelColorPick();
  const auto code = static_cast<std::uint32_t>(key);
  ShortcutManager* shortcuts = ShortcutManager::Get();
  if (system) {
    lastSysKeyResult_ = shortcuts != nullptr && shortcuts->procKeyDown(code);
    return lastSysKeyResult_;
  }
  if (dragging && captured != nullptr) {
    if (code >= Ui::VK_LEFT && code <= Ui::VK_DOWN) thresholdPassed = true;
    if (captured->procDragKey(code)) return true;
  }
  if (focus != nullptr) return focus->procKeyDown(code);
  return shortcuts != nullptr && shortcuts->procKeyDown(code);
}

void WindowMouseService::setFocus(WindowMouse* target, bool openIme) {
  if (focus != target) {
    releaseFocus(target);
    focus = target;
    if (target != nullptr) target->focused = true;
  }
  if (Ui::getFocus() != window) Ui::setFocus(window);
  imeState.open = openIme;
  Ui::immAssociateContext(window, openIme);
}

bool WindowMouseService::releaseFocus(WindowMouse* newTarget) {
  if (focus == nullptr || focus == newTarget) return false;
  WindowMouse* old = focus;
  old->focused = false;
  focus = nullptr;
  old->procKillFocus(newTarget);
  if (imeState.open) closeIme();
  if (keyHold != nullptr && heldKey == kHoldUntilFocusChange) {
    WindowMouse* held = keyHold;
    keyHold = nullptr;
    held->procKeyRelease();
  }
  wantedCursor = defaultCursor;
  applyCursor();
  return true;
}

void WindowMouseService::holdKey(WindowMouse* target, std::uint32_t key) {
  keyHold = target;
  heldKey = key;
}

void WindowMouseService::endReleasedKeyHold() {
  if (keyHold == nullptr) return;
  const bool over = heldKey == kHoldUntilFocusChange ? focus == nullptr : !Ui::isKeyDown(heldKey);
  if (!over) return;
  WindowMouse* target = keyHold;
  keyHold = nullptr;
  target->procKeyRelease();
}

void WindowMouseService::closeIme() {
  imeState.open = false;
  Ui::immAssociateContext(window, false);
}

bool WindowMouseService::imeStartComposition() {
  if (focus != nullptr && focus->procFocusIme(imeState)) return false;
  if (imeState.open) closeIme();
  return false;
}

bool WindowMouseService::imeComposition(LPARAM change) {
  if ((change & Ui::GCS_RESULTSTR) == 0 || focus == nullptr || !imeState.open) return false;
  const std::u16string text = Ui::immGetResultString(window);
  if (!text.empty()) focus->procString(text);
  return false;
}

}  // namespace Window
