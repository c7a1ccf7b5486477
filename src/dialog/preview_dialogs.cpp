#include "dialog/preview_dialogs.h"

#include "dialog/dialog_items.h"
#include "edit/edit_service.h"
#include "render/render_service.h"
#include "system/setting_service.h"

namespace Dialog {

bool LevelMeterDialog::open() {
  Render::RenderService* render = Render::RenderService::Get();
  if (render == nullptr) return false;
  Render::MoviePlayer& player = render->moviePlayer;
  DialogItemInteger* red = addInteger(L"音量レベル(赤)のしきい値 [dB]", player.levelMeterThresholdRed, -60, 0);
  DialogItemInteger* yellow = addInteger(L"音量レベル(黄)のしきい値 [dB]", player.levelMeterThresholdYellow, -60, 0);
  if (!create(0)) return false;
  player.levelMeterThresholdRed = red->value;
  player.levelMeterThresholdYellow = yellow->value;
  return true;
}

bool GridCameraDialog::open() {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr || !edit->getCurrentScene()) return false;
  Edit::Scene& scene = *edit->getCurrentScene();
  DialogItemNumber* step = addNumber(L"表示間隔", scene.gridStep, 1, 10000);
  DialogItemNumber* range = addNumber(L"表示範囲", scene.gridRange, 10, 100000);
  if (!create(0)) return false;
  {
    Edit::UpdateSection section = edit->beginUpdate();
    section.timeWindow = true;
    section.objectListeners = true;
    scene.gridStep = static_cast<float>(step->value);
    scene.gridRange = static_cast<float>(range->value);
  }
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    settings->gridStep = static_cast<float>(step->value);
    settings->gridRange = static_cast<float>(range->value);
  }
  return true;
}

}  // namespace Dialog
