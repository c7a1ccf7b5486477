#pragma once
// The two settings dialogs of the preview's context menu: the level meter's
// thresholds (the movie player's options) and the camera grid of the
// current scene. Each returns true when confirmed and written.
#include "dialog/dialog_template.h"

namespace Dialog {

class LevelMeterDialog : public DialogTemplate {
 public:
  LevelMeterDialog() : DialogTemplate(L"音量レベルメーターの設定") {}
  bool open();
};

class GridCameraDialog : public DialogTemplate {
 public:
  GridCameraDialog() : DialogTemplate(L"グリッド(カメラ制御)の設定") {}
  bool open();
};

}  // namespace Dialog
