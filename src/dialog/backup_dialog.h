#pragma once
// The two settings dialogs of the Setting menu that belong to no other
// family: the backup and history settings, and the display settings. Each
// open returns true when the user confirmed; a cancelled dialog changes
// nothing.
#include "dialog/dialog_template.h"

namespace Dialog {

// "EditResume", "AutoBackup", the backup interval and the maxima of the
// backup and recent-project lists. Lowering a maximum drops the oldest
// entries at once (deleting dropped automatic backups); the backup timer
// restarts with the new values.
class BackupDialog : public DialogTemplate {
 public:
  BackupDialog() : DialogTemplate(L"バックアップ履歴の設定") {}
  bool open();
};

// "HighDpiMode", applied at the next start; confirming redraws the preview.
class DislpaySettingDialog : public DialogTemplate {
 public:
  DislpaySettingDialog() : DialogTemplate(L"画面の設定") {}
  bool open();
};

}  // namespace Dialog
