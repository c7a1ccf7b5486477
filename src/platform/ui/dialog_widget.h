#pragma once
// The records behind dialog and control handles (internal to the UI
// layer), shared by dialog.cpp and list_view.cpp.
#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"

namespace Platform::Ui {

struct ControlWindow {
  DialogWindow* dialog = nullptr;
  // The control it was made in, null for the dialog.
  ControlWindow* parent = nullptr;
  QWidget* widget = nullptr;
  std::wstring className;
  UINT style = 0;
  int id = 0;
  ControlHook hook;
  std::uint32_t cursor = 0x7F00;
};

struct DialogWindow {
  QDialog* widget = nullptr;
  DialogProc procedure;
  HWND owner = nullptr;
  std::intptr_t result = 0;
  bool ended = false;
  bool running = false;
  HCONTROL capture = nullptr;
  std::vector<std::unique_ptr<ControlWindow>> controls;
};

// WM_COMMAND (id, notification) from a control: to the dialog procedure,
// or for a child of another control to that control's hook.
void controlCommand(DialogWindow* dialog, int id, UINT notification, HCONTROL control);
// WM_NOTIFY to the dialog procedure; its result.
bool notifyDialog(HCONTROL control, NMHDR* header);

// The list view's widget (list_view.cpp); null for another class.
QWidget* makeListView(ControlWindow* control, QWidget* parent);
// Where a control's children go: a list view's lines' area.
QWidget* childParentOf(ControlWindow* control);
// The widget that hears a control's mouse.
QWidget* mouseWidgetOf(ControlWindow* control);

}  // namespace Platform::Ui
