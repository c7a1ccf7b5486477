#pragma once
// The test mode of the boxes and dialogs (message_box.h, dialog.h): scripted
// answers taken in order per kind, and a record of what was shown.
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
  std::wstring file, title, defaultExtension, filter;
  int filterIndex = 0;
  UINT flags = 0;
  std::wstring stripText;
};

struct DialogScript {
  std::deque<int> boxAnswers;
  // A path chooses it; none cancels.
  std::deque<std::optional<std::wstring>> fileAnswers;
  // Runs on a dialog whose controls exist, in place of the user; a dialog
  // still open afterwards is cancelled.
  std::deque<std::function<void(HDIALOG)>> dialogActions;
  std::vector<ShownBox> boxes;
  std::vector<ShownFileDialog> fileDialogs;
  std::vector<std::wstring> dialogTitles;
};

// The script of the test mode (cleared by resetDialogScript).
DialogScript& dialogScript();
void resetDialogScript();

}  // namespace Platform::Ui
