// The timeline's small controls and menus outside the object grid: the
// scene button in the corner cell, the option items every timeline menu
// ends with, and the BPM grid dialog.
#include <utility>

#include "window/command_menu.h"
#include "component/edit_component.h"
#include "component/layer_object.h"
#include "dialog/grid_tempo_dialog.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "window/menu.h"

namespace Component {

namespace {

// Options are integers that a toggle inverts: 0 becomes 1, anything else 0.
void toggle(std::int32_t& option) { option = option == 0 ? 1 : 0; }

}  // namespace

// The scene button.

EditComponent::SceneButtonControl::SceneButtonControl(Window::WindowControl& parent, EditComponent& owner)
    : TextButtonControl(parent, 2, 2, owner.layerHeaderWidth - 5, owner.timeGaugeHeight - 6, Style::Trimmed),
      owner(owner) {
  acceptsContextMenu = true;
  onClick = [this](Control::ButtonControl&) {
    Window::PopupMenu menu;
    fillSceneMenu(menu);
    menu.show();
  };
}

void EditComponent::SceneButtonControl::fillSceneMenu(Window::MenuBuilder& menu) {
  Edit::EditService* edit = owner.editService;
  const std::int32_t current = edit->project.currentSceneId;
  for (const auto& scene : edit->project.getSceneList()) {
    const std::int32_t id = scene->id;
    menu.insertItem(scene->name, [edit, id] { edit->updateScene(id); }, {true, id == current, true});
  }
}

void EditComponent::SceneButtonControl::fillContextMenu(Window::MenuBuilder& menu) {
  Window::CommandMenuAdapter commands(menu);
  Edit::Scene::insertSceneMenu(owner.editService->getCurrentScene(), commands);
}

void EditComponent::SceneButtonControl::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  fillContextMenu(menu);
  menu.show();
}

void EditComponent::SceneButtonControl::procMouseHover() { owner.scene().showSceneInfo(); }

// The option items.

void EditComponent::setTempoGrid(bool enable) {
  System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", enable ? 1 : 0);
  tempoGrid = enable ? 1 : 0;
  procPaint();
}

void EditComponent::setWaveform(bool enable) {
  System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", enable ? 1 : 0);
  displayWaveform = enable ? 1 : 0;
  procPaint();
}

void EditComponent::showTempoGridDialog() {
  Edit::Scene& s = scene();
  float tempo = s.tempoBeatPerMinute, offset = s.tempoOffsetTime;
  std::int32_t beats = s.tempoBeatTime;
  Dialog::GridTempDialog dialog;
  if (!dialog.open(tempo, beats, offset)) return;
  Edit::UpdateSection section = editService->beginUpdate();
  section.timeWindow = true;
  section.objectListeners = true;
  s.tempoBeatPerMinute = tempo;
  s.tempoBeatTime = beats;
  s.tempoOffsetTime = offset;
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    settings->tempoBeatPerMinute = tempo;
    settings->tempoBeatTime = beats;
    settings->tempoOffsetTime = offset;
  }
}

void EditComponent::addMenuItems(Window::MenuBuilder& menu) {
  Edit::EditService* edit = editService;
  menu.insertItem(L"グリッド(BPM)の表示", [this] { setTempoGrid(tempoGrid == 0); }, {true, tempoGrid != 0});
  menu.insertItem(L"音声波形の表示", [this] { setWaveform(displayWaveform == 0); }, {true, displayWaveform != 0});
  menu.insertSeparator();
  Window::MenuBuilder& options = menu.insertSubMenu(L"オプション");
  options.insertItem(L"グリッド(BPM)の設定", [this] { showTempoGridDialog(); }, {});
  options.insertSeparator();
  const auto option = [&options](const wchar_t* text, std::int32_t& value, std::function<void()> after = {}) {
    options.insertItem(
        text,
        [&value, after = std::move(after)] {
          toggle(value);
          if (after) after();
        },
        {true, value != 0});
  };
  option(L"選択オブジェクトの追従", edit->moveFrameFollowFocusObject);
  option(L"シングルクリックでオブジェクトをフォーカス(レイヤー)", edit->singleClickFocusLayerObject);
  option(L"クリック時にオブジェクトのグループを選択(レイヤー)", edit->clickLayerObjectSelectGroup);
  option(L"オブジェクトのスナップ(レイヤー)", edit->layerObjectMoveSnap);
  option(L"マウスホイールで縦スクロール(レイヤー)", layerWheelMode);
  option(L"中間点追加・分割を現在のフレームで行う", edit->addSectionSplitByCursorFrame);
  option(L"音声波形表示時はオブジェクト名を非表示", hideObjectNameWaveform, [this] { procPaint(); });
  option(L"オブジェクト名を常に先頭から表示", displayObjectNameFromHead);
  option(L"オブジェクトの区間変更時に時間を表示", showMoveObjectTime);
  option(L"対象レイヤー範囲を表示", displayLayerRange, [this] { procPaint(); });
  WindowClientRenderTarget::addMenuItems(menu);
}

}  // namespace Component
