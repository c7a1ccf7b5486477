#pragma once
// Playing the user on a dialog's list view: cell centres, check boxes,
// clicks and context-menu choices, in pixels of the lines' area.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/ui_thread.h"
#include "platform/ui/list_view.h"
#include "platform/ui/synthetic_input.h"

namespace DialogTest {

inline Platform::Ui::POINT cellCenter(Platform::Ui::HCONTROL list, int line, int column) {
  Platform::Ui::RECT r{};
  EXPECT_TRUE(Platform::Ui::listViewGetSubItemRect(list, line, column, &r));
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The check box of a line, found by hit-testing along its first cell.
inline Platform::Ui::POINT checkBoxOf(Platform::Ui::HCONTROL list, int line) {
  namespace Ui = Platform::Ui;
  Ui::RECT r{};
  Ui::listViewGetSubItemRect(list, line, 0, &r);
  for (std::int32_t x = 0; x < 60; ++x) {
    Ui::LVHITTESTINFO hit;
    hit.pt = {x, (r.top + r.bottom) / 2};
    if (Ui::listViewSubItemHitTest(list, &hit) == line && (hit.flags & Ui::LVHT_ONITEMSTATEICON) != 0) return hit.pt;
  }
  ADD_FAILURE() << "no check box on line " << line;
  return {0, 0};
}

inline void click(Platform::Ui::HCONTROL list, Platform::Ui::POINT at) {
  Platform::Ui::sendMouse(list, Platform::Ui::WM_LBUTTONDOWN, at.x, at.y);
  Platform::Ui::sendMouse(list, Platform::Ui::WM_LBUTTONUP, at.x, at.y);
}

// Right-clicks the point and chooses the context menu's item.
inline void contextCommand(Platform::Ui::HCONTROL list, Platform::Ui::POINT at, const std::wstring& item) {
  Platform::Ui::sendMouse(list, Platform::Ui::WM_RBUTTONDOWN, at.x, at.y);
  Platform::UiThread::post([item] { Platform::Ui::Synthetic::chooseMenuItemText(item); });
  Platform::Ui::sendMouse(list, Platform::Ui::WM_RBUTTONUP, at.x, at.y);
}

}  // namespace DialogTest
