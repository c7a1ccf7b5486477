#pragma once
// The test mode of the boxes and dialogs (message_box.h, dialog.h), of
// tracked pop-up menus (menu.h) and of file drags out of a window
// (drag_drop.h): scripted answers taken in order per kind, and a record of
// what was shown.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace Platform::Ui {

struct DialogWindow;
using HDIALOG = DialogWindow*;

// On by default with the offscreen display.
void setDialogTestMode(bool on);
bool isDialogTestMode();

struct ShownBox {
  std::wstring text, caption;
  UINT type = 0;
  bool owned = false;
};
struct ShownFileDialog {
  bool save = false;
  std::wstring file, title, defaultExtension, filter, initialFolder;
  int filterIndex = 0;
  UINT flags = 0;
  std::wstring stripText;
};

// Where a scripted drag ends: dropped on the window at the client point.
struct DragDropAnswer {
  HWND window = nullptr;
  POINT point;
};

struct DialogScript {
  std::deque<int> boxAnswers;
  // Each runs while its box is open, before the box returns its answer:
  // what the user-interface loop does meanwhile, as a modal box turns it.
  std::deque<std::function<void()>> boxActions;
  // A path chooses it; none cancels.
  std::deque<std::optional<std::wstring>> fileAnswers;
  // Runs on a dialog whose controls exist, in place of the user; a dialog
  // still open afterwards is cancelled.
  std::deque<std::function<void(HDIALOG)>> dialogActions;
  // A pop-up menu tracked while an answer waits takes it instead of the
  // user: the item with the text (up to a tab; searched through the
  // sub-menus) is chosen, none or a text without an item closes it. With
  // no answer waiting the menu runs as usual.
  std::deque<std::optional<std::wstring>> menuAnswers;
  // Each drag drops where its answer says; none (or no answer) cancels.
  std::deque<std::optional<DragDropAnswer>> dragAnswers;
  // Whether a program takes what shellOpen is asked to open; with no
  // answer waiting one does. A refusal is posted, as the opener's verdict
  // comes after the call.
  std::deque<bool> shellAnswers;
  std::vector<ShownBox> boxes;
  std::vector<ShownFileDialog> fileDialogs;
  std::vector<std::wstring> dialogTitles;
  // The item texts of each scripted menu, its sub-menus' items after their
  // title indented by two spaces, separators as "-".
  std::vector<std::vector<std::wstring>> menus;
  // The files of each drag.
  std::vector<std::vector<std::wstring>> drags;
  // What shellOpen was asked to open.
  std::vector<std::wstring> shellOpened;
};

// The script of the test mode (cleared by resetDialogScript).
DialogScript& dialogScript();
void resetDialogScript();

}  // namespace Platform::Ui
