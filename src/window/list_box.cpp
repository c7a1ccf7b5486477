#include "window/list_box.h"

#include <algorithm>

#include "platform/ui/input.h"
#include "resource/resource_service.h"
#include "system/exception.h"
#include "window/window_mouse.h"

namespace Window {

namespace Ui = Platform::Ui;

void ListBox::initialize() {
  if (window == nullptr) {
    window = Ui::createListBox(WindowMouseService::mainWindow(), &ListBox::listBoxProc);
    if (window == nullptr) throw System::makeLastErrorException("CreateWindowExW", "Window::ListBox::initialize");
    if (const Resource::ResourceService* resources = Resource::ResourceService::Get()) {
      const Resource::GdiFontList::Font& font = resources->gdiFonts.normal;
      Ui::listBoxSetFont(window, font.face, font.height, font.weight);
    }
  }
  hide();
  Ui::listBoxShow(window, false);
  Ui::listBoxResetContent(window);
  callbacks.clear();
  currentIndex = -1;
}

int ListBox::addItem(const std::wstring& text, std::function<void()> callback) {
  const int index = Ui::listBoxAddString(window, text);
  if (index != Ui::LB_ERR) callbacks[index] = std::move(callback);
  return index;
}

void ListBox::show(std::int32_t clientX, std::int32_t clientY, std::int32_t width, std::int32_t controlHeight,
                   const void* opener) {
  if (shown || window == nullptr) return;
  shown = true;
  owner = opener;
  Ui::POINT at{clientX, clientY};
  Ui::clientToScreen(WindowMouseService::mainWindow(), &at);
  Ui::RECT client;
  Ui::getClientRect(WindowMouseService::mainWindow(), &client);
  const std::int32_t items = Ui::listBoxGetItemHeight(window) * Ui::listBoxGetCount(window);
  const std::int32_t height = std::min(std::max(client.bottom / 4, 256), items) + 4;
  const Ui::RECT screens = Ui::getVirtualScreenRect();
  const std::int32_t top = at.y + controlHeight + height > screens.bottom ? at.y - height : at.y + controlHeight;
  Ui::listBoxSetPosition(window, at.x, top, width, height);
  Ui::listBoxSetCurSel(window, currentIndex);
  Ui::listBoxSetTopIndex(window, currentIndex);
  Ui::listBoxShow(window, true);
  Ui::listBoxSetFocus(window);
}

void ListBox::hide() {
  if (!shown) return;
  shown = false;
  Ui::listBoxShow(window, false);
  Ui::listBoxResetContent(window);
  callbacks.clear();
  currentIndex = 0;
}

void ListBox::select() {
  if (!shown) return;
  const int index = Ui::listBoxGetCurSel(window);
  if (index == Ui::LB_ERR) return;
  const auto found = callbacks.find(index);
  if (found == callbacks.end() || !found->second) return;
  const std::function<void()> callback = found->second;
  callback();
}

void ListBox::moveSelection(int delta) {
  const int index = Ui::listBoxGetCurSel(window);
  if (index == Ui::LB_ERR) return;
  const int last = Ui::listBoxGetCount(window) - 1;
  Ui::listBoxSetCurSel(window, std::max(std::min(index + delta, last), 0));
  select();
}

bool ListBox::listBoxProc(Ui::HLISTBOX list, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM lParam) {
  switch (message) {
    case Ui::WM_KEYDOWN:
      if (wParam == Ui::VK_ESCAPE) hide();
      return false;
    case Ui::WM_MOUSEMOVE: {
      // The selection follows the mouse.
      Ui::RECT frame;
      Ui::getListBoxRect(list, &frame);
      const Ui::POINT screen{frame.left + Ui::getXLParam(lParam), frame.top + Ui::getYLParam(lParam)};
      const int index = Ui::listBoxItemFromPoint(list, screen);
      if (index != Ui::LB_ERR) Ui::listBoxSetCurSel(list, index);
      return false;
    }
    case Ui::WM_LBUTTONDOWN:
      select();
      if ((wParam & Ui::MK_CONTROL) != 0) return false;
      hide();
      return true;
    case Ui::WM_KILLFOCUS:
      hide();
      return true;
    case Ui::WM_MOUSEWHEEL: {
      const auto delta = static_cast<std::int16_t>(Ui::hiWord(wParam));
      const int top = Ui::listBoxGetTopIndex(list) + (delta < 0 ? 2 : -2);
      Ui::listBoxSetTopIndex(list, std::max(top, 0));
      return true;
    }
    default: return false;
  }
}

}  // namespace Window
