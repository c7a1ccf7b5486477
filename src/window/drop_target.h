#pragma once
// The main window's file drop target: it takes the dragged file list and
// the mouse position from the desktop and turns the drag into three private
// messages sent to the main window, which the mouse service answers by
// asking the control under the point: WM_USER+1 (the files are over the
// point; lParam the DropInfo, whose accepted flag the receiver sets),
// WM_USER+2 (dropped at the point) and WM_USER+3 (the drag left or ended).
//
// A drag without files sends nothing and shows no drop. After every drop
// and every leave WM_USER+3 follows, so hover feedback always ends. A drop
// that a control took reports a copy to the source, else no drop.
//
// User-interface thread only.
#include "platform/ui/drag_drop.h"
#include "window/window_mouse.h"

namespace Window {

class DropTarget final : public Platform::Ui::DropTarget {
 public:
  static constexpr Platform::Ui::UINT kDragOver = Platform::Ui::WM_USER + 1;
  static constexpr Platform::Ui::UINT kDrop = Platform::Ui::WM_USER + 2;
  static constexpr Platform::Ui::UINT kDragLeave = Platform::Ui::WM_USER + 3;

  explicit DropTarget(HWND window) : window_(window) {}

  Platform::HRESULT dragEnter(const Platform::Ui::DataObject& data, Platform::Ui::DWORD keyState,
                              Platform::Ui::POINT point, Platform::Ui::DWORD* effect) override;
  Platform::HRESULT dragOver(Platform::Ui::DWORD keyState, Platform::Ui::POINT point,
                             Platform::Ui::DWORD* effect) override;
  Platform::HRESULT dragLeave() override;
  Platform::HRESULT drop(const Platform::Ui::DataObject& data, Platform::Ui::DWORD keyState,
                         Platform::Ui::POINT point, Platform::Ui::DWORD* effect) override;

  // Registers a new target for the window (revoked when the window goes).
  static void registerWindow(HWND window);
  static void revokeWindow(HWND window);

  const DropInfo& info() const { return info_; }

 private:
  // Sends WM_USER+1 or +2 and answers with the effect.
  void ask(Platform::Ui::UINT message, Platform::Ui::POINT point, Platform::Ui::DWORD* effect);

  HWND window_;
  DropInfo info_;
};

}  // namespace Window
