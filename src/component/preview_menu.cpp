// The preview's context menu: object commands for what lies under the
// pointer, the image copy to the clipboard, the display switches, the zoom
// list and the options of the anchors and the level meter.
#include <functional>
#include <string>

#include "component/preview_component.h"
#include "dialog/preview_dialogs.h"
#include "dialog/settings_dialogs.h"
#include "edit/edit_command.h"
#include "edit/object.h"
#include "menu/main_menus.h"
#include "platform/ui/input.h"
#include "render/render_service.h"
#include "system/log.h"
#include "window/command_menu.h"
#include "window/menu.h"

namespace Component {

namespace {

using Item = Window::MenuBuilder::ItemState;

std::int32_t invert(std::int32_t value) { return value == 0 ? 1 : 0; }

// A checked item that inverts an option and then runs the follow-up.
void toggleItem(Window::MenuBuilder& menu, const std::wstring& text, std::int32_t& option,
                std::function<void()> after = {}) {
  menu.insertItem(text, [&option, after] {
    option = invert(option);
    if (after) after();
  }, {true, option != 0, false});
}

}  // namespace

void PreviewEditComponent::selectAnchorObject(std::int32_t x, std::int32_t y) {
  Anchor::AnchorControl& area = canvas.frameArea;
  Anchor::AnchorItem* item =
      area.findAnchorAt(x + bounds.x - area.visibleRect.x, y + bounds.y - area.visibleRect.y);
  if (item == nullptr || !item->object || Platform::Ui::isKeyDown(Platform::Ui::VK_CONTROL)) return;
  bool whole = item->id == Anchor::kWholeObjectId;
  if (!whole && item->id < Anchor::kWholeObjectId) {
    for (const auto& other : area.anchors.items)
      if (other->id == Anchor::kWholeObjectId && other->object == item->object && other->effect == item->effect)
        whole = true;
  }
  if (whole) editService_->selectObject(area, item->object, editService_->clickAnchorObjectSelectGroup != 0);
}

void PreviewEditComponent::addContextItems(Window::MenuBuilder& menu) {
  const std::shared_ptr<Edit::Scene> scene = editService_->getCurrentScene();
  if (!scene) return;
  Window::CommandMenuAdapter commands(menu);
  if (scene->selection.objects.empty()) {
    menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); }, {!editService_->clipboard.empty(), false, false});
    menu.insertSeparator();
  } else {
    const std::int32_t frame = scene->currentFrame;
    editService_->insertObjectEditMenu(commands);
    menu.insertSeparator();
    const bool canAdd =
        scene->anyOfTargetObject([frame](const Edit::Object& o) { return o.canCreateSectionAt(frame); });
    const bool canDelete =
        scene->anyOfTargetObject([frame](const Edit::Object& o) { return Edit::EditCommand::isSectionBoundary(o, frame); });
    menu.insertItem(L"中間点を追加", [frame] { Edit::EditCommand::createSection(frame); }, {canAdd, false, false});
    menu.insertItem(L"中間点を削除", [frame] { Edit::EditCommand::deleteSection(frame); }, {canDelete, false, false});
    menu.insertSeparator();
    editService_->insertObjectGroupMenu(commands);
    menu.insertSeparator();
  }
  menu.insertItem(L"クリップボードにイメージをコピー", [] { Menu::copyFrameToClipboard(88); }, {});
  menu.insertItem(L"クリップボードにイメージをコピー(背景透過)", [] { Menu::copyFrameToClipboard(87); }, {});
  menu.insertSeparator();
  Render::RenderService* render = Render::RenderService::Get();
  if (render != nullptr) {
    Render::RenderVideoWorker& video = render->videoWorker;
    const auto toggleRender = [&menu](const wchar_t* text, std::int32_t value, void (*command)(bool)) {
      menu.insertItem(text, [value, command] { command(invert(value) != 0); }, {true, value != 0, false});
    };
    toggleRender(L"グリッド(XY軸)の表示", video.gridXY, &Edit::EditCommand::setGridXY);
    toggleRender(L"グリッド(カメラ制御)の表示", video.cameraGrid, &Edit::EditCommand::setCameraGrid);
    toggleRender(L"編集視点(カメラ制御)表示", video.cameraFreeView, &Edit::EditCommand::setCameraFreeView);
    toggleRender(L"クリッピングオブジェクトの視覚化", video.visibleClippingObject,
                 &Edit::EditCommand::setVisibleClippingObjectView);
    Render::MoviePlayer& player = render->moviePlayer;
    toggleItem(menu, L"音量レベルメーターの表示", player.visibleLevelMeter, [this, &player] {
      System::Log::info("Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=%d",
                        player.visibleLevelMeter);
      relayout();
    });
  }
  menu.insertSeparator();
  canvas.addZoomMenu(menu.insertSubMenu(L"拡大表示"));
  menu.insertSeparator();
  addOptionItems(menu.insertSubMenu(L"オプション"));
  Window::WindowClient::addMenuItems(menu);
}

void PreviewEditComponent::addOptionItems(Window::MenuBuilder& options) {
  options.insertItem(L"グリッド(XY軸)の設定", [] { Dialog::GridDialog().open(); }, {});
  options.insertItem(L"グリッド(カメラ制御)の設定", [] { Dialog::GridCameraDialog().open(); }, {});
  options.insertItem(L"音量レベルメーターの設定", [this] {
    if (Dialog::LevelMeterDialog().open()) relayout();
  }, {});
  options.insertSeparator();
  const auto requestCurrent = [this] { requestPreview(editService_->getCurrentScene()->currentFrame); };
  if (Render::RenderService* render = Render::RenderService::Get()) {
    toggleItem(options, L"再生中のみ音量レベルメーターを反映", render->moviePlayer.levelMeterOnlyPlayback,
               [this, render, requestCurrent] {
                 if (render->moviePlayer.levelMeterOnlyPlayback == 0) requestCurrent();
                 else levelMeter.setLevels(Render::LevelRecord{});
               });
  }
  Edit::EditService& e = *editService_;
  toggleItem(options, L"シングルクリックでオブジェクトをフォーカス(プレビュー)", e.singleClickFocusAnchorObject);
  toggleItem(options, L"クリック時にオブジェクトのグループを選択(プレビュー)", e.clickAnchorObjectSelectGroup);
  toggleItem(options, L"オブジェクトのスナップ(プレビュー)", e.anchorObjectMoveSnap);
  toggleItem(options, L"マウスホバー時に対象以外のアンカーを非表示", e.mouseHoverHideOtherAnchor);
  toggleItem(options, L"オブジェクトの移動軌跡に点を表示", e.displayObjectMovePoint, requestCurrent);
  toggleItem(options, L"区間のアンカー表示をオブジェクトの中心位置にする", e.displayObjectCenterAnchor, requestCurrent);
}

void PreviewEditComponent::procContextMenu(std::int32_t x, std::int32_t y) {
  selectAnchorObject(x, y);
  Window::PopupMenu menu;
  addContextItems(menu);
  menu.show();
}

}  // namespace Component
