#include "dialog/backup_dialog.h"

#include "dialog/dialog_items.h"
#include "edit/edit_service.h"
#include "media/direct3d_service.h"

namespace Dialog {

namespace {

DialogItemListBox* addSwitch(DialogTemplate& dialog, const wchar_t* label, std::int32_t value) {
  DialogItemListBox* row = dialog.addListBox(label, value != 0 ? 1 : 0);
  row->addItem(L"無効");
  row->addItem(L"有効");
  return row;
}

}  // namespace

bool BackupDialog::open() {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr) return false;
  DialogItemListBox* resume = addSwitch(*this, L"編集レジューム", edit->editResume);
  DialogItemListBox* backup = addSwitch(*this, L"自動バックアップ", edit->autoBackup);
  DialogItemInteger* interval = addInteger(L"バックアップの間隔(分)", edit->autoBackupInterval, 1, 1000);
  DialogItemInteger* backupMax = addInteger(L"バックアップファイルの最大数", edit->autoBackupFileMax, 1, 50);
  DialogItemInteger* historyMax = addInteger(L"ファイル履歴の最大数", edit->historyFileMax, 1, 50);
  if (!create(0)) return false;
  edit->editResume = resume->selectedIndex;
  edit->autoBackup = backup->selectedIndex;
  edit->autoBackupInterval = interval->value;
  edit->autoBackupFileMax = backupMax->value;
  edit->historyFileMax = historyMax->value;
  edit->projectHistory.setMaximum(edit->historyFileMax);
  edit->backupHistory.setMaximum(edit->autoBackupFileMax);
  edit->backupHistory.startAutoBackupTimer();
  return true;
}

bool DislpaySettingDialog::open() {
  Media::Direct3DService* d3d = Media::Direct3DService::Get();
  if (d3d == nullptr) return false;
  DialogItemListBox* mode = addListBox(L"高DPI表示", d3d->highDpiMode != 0 ? 1 : 0);
  mode->addItem(L"固定サイズ表示");
  mode->addItem(L"拡大サイズ表示");
  addStatic(L"アプリケーションの再起動後に反映されます");
  if (!create(0)) return false;
  d3d->highDpiMode = mode->selectedIndex;
  if (Edit::EditService* edit = Edit::EditService::Get()) edit->setCurrentFrame(edit->getCurrentScene()->currentFrame);
  return true;
}

}  // namespace Dialog
