#pragma once
// Icons in the desktop's notification area (Shell_NotifyIconW): a window's
// icon, named by the window and an id, with a tip and an optional balloon
// message. Where the desktop has no notification area the calls fail with
// ERROR_NOT_SUPPORTED and the caller tells the user another way.
//
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace Platform::Ui {

constexpr UINT NIM_ADD = 0;
constexpr UINT NIM_MODIFY = 1;
constexpr UINT NIM_DELETE = 2;

struct NOTIFYICONDATAW {
  HWND window = nullptr;
  UINT id = 0;
  std::wstring tip;
  // A balloon shown when not empty.
  std::wstring infoTitle;
  std::wstring info;
};

bool shellNotifyIcon(UINT message, const NOTIFYICONDATAW& data);
bool isNotificationAreaAvailable();

// The other way: a balloon of its own, the title above the text, at the
// lower right corner of the owner's client area, shown without taking the
// focus until hidden. Its window is named by the text. False without an
// application or an owner.
bool showNoticeWindow(HWND owner, const std::wstring& title, const std::wstring& text);
void hideNoticeWindow();
bool isNoticeWindowVisible();
// The title and the text as shown, on two lines.
std::wstring getNoticeWindowText();

}  // namespace Platform::Ui
