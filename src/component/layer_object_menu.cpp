// The object area's context menu: the empty-space form (create, paste,
// insert frames, select) when nothing is selected, the object form (the
// edit commands on the targets) otherwise. Built anew at every opening
// from the click's layer, snapped frame, hit object and section boundary.
#include <algorithm>
#include <map>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "edit/alias_file.h"
#include "edit/edit_command.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "menu/effect_menu.h"
#include "platform/ui/input.h"
#include "window/command_menu.h"

namespace Component {

namespace {

namespace Ui = Platform::Ui;

}  // namespace

void EditLayerObjectControl::fillContextMenu(Window::MenuBuilder& menu, std::int32_t x, std::int32_t y) {
  Edit::Scene& s = scene();
  const TimelineView v = view();
  const std::int32_t layer = v.layerAt(std::max(y, 0));
  std::int32_t frame = v.frameAt(x);
  std::int32_t distance = v.snapDistance();
  if (findSnapFrame(frame, distance)) frame += distance;
  const std::int32_t split = editService->addSectionSplitByCursorFrame != 0 ? s.currentFrame : frame;
  std::shared_ptr<Edit::Object> hit;
  std::int32_t boundary = -1;
  if (!Ui::isKeyDown(Ui::VK_CONTROL)) {
    hit = findObjectAt(x, y);
    if (hit) {
      boundary = findSectionBoundary(*hit, x);
      editService->selectObject(*this, hit, editService->clickLayerObjectSelectGroup != 0);
    }
  }
  drawGuideLine(frame);
  if (s.selection.objects.empty()) {
    fillSpaceMenu(menu, layer, frame);
  } else {
    fillObjectMenu(menu, layer, frame, split, hit, boundary);
  }
}

void EditLayerObjectControl::fillSpaceMenu(Window::MenuBuilder& menu, std::int32_t layer, std::int32_t frame) {
  Menu::addEffectMenuItems(menu.insertSubMenu(L"オブジェクトを追加"), layer, frame, 200);
  Menu::addEffectMenuItems(menu.insertSubMenu(L"フィルタ効果を追加"), layer, frame, 201);
  menu.insertSeparator();
  menu.insertItem(L"貼り付け", [layer, frame] { Edit::EditCommand::pasteObject(layer, frame); },
                  {!editService->clipboard.empty()});
  menu.insertItem(L"空のフレームを挿入", [frame] { Edit::EditCommand::insertNullFrame(frame); }, {});
  const bool ctrl = Ui::isKeyDown(Ui::VK_CONTROL);
  Window::MenuBuilder& select = menu.insertSubMenu(L"オブジェクト選択");
  select.insertItem(L"全てのオブジェクトを選択", [this] { selectAllObjects(); }, {ctrl});
  select.insertItem(L"現在のフレーム以降に開始するオブジェクトを選択", [this] { selectObjectsAfterCurrentFrame(); },
                    {ctrl});
  select.insertItem(L"現在のフレーム以前に終了するオブジェクトを選択", [this] { selectObjectsBeforeCurrentFrame(); },
                    {ctrl});
  owner.addMenuItems(menu);
}

void EditLayerObjectControl::fillObjectMenu(Window::MenuBuilder& menu, std::int32_t layer, std::int32_t frame,
                                            std::int32_t split, const std::shared_ptr<Edit::Object>& hit,
                                            std::int32_t boundary) {
  using namespace Edit::EditCommand;
  Edit::Scene& s = scene();
  menu.insertItem(L"切り取り", [] { cutObject(false); }, {});
  menu.insertItem(L"コピー", [] { copyObject(); }, {});
  menu.insertItem(L"貼り付け", [layer, frame] { pasteObject(layer, frame); }, {!editService->clipboard.empty()});
  menu.insertItem(L"削除", [] { deleteObject(); }, {});
  menu.insertItem(L"複製", [] { duplicateObject(); }, {});
  const bool splittable =
      s.anyOfTargetObject([split](const Edit::Object& o) { return o.start < split && split <= o.end; });
  menu.insertItem(L"分割", [split] { splitObject(split); }, {splittable});
  menu.insertSeparator();
  menu.insertItem(L"左側に詰める", [] { removeObjectLeftGap(); }, {});
  menu.insertItem(L"切り取りして詰める", [] { cutObject(true); }, {});
  menu.insertItem(L"切り出し", [] { trimObject(); }, {s.selectStartFrame >= 0 && s.selectEndFrame >= 0});
  menu.insertItem(L"長さを変更", [] { changeObjectLength(); }, {});
  menu.insertSeparator();
  if (canSeparateAudioObject()) {
    menu.insertItem(L"音声を分離", [] { separateAudioObject(); }, {hit != nullptr});
    menu.insertSeparator();
  }
  if (s.selection.controlSelected && s.selection.objects.size() >= 2) {
    menu.insertItem(L"対象レイヤー範囲を調整", [] { adjustTargetLayerRange(); }, {});
    menu.insertSeparator();
  }
  menu.insertItem(L"中間点を追加", [hit, split] { createSection(hit, split); }, {hit && hit->canAddSection(split)});
  const bool onBoundary = hit && boundary > 0 && boundary <= static_cast<std::int32_t>(hit->boundaries.size());
  menu.insertItem(L"中間点を削除", [hit, boundary] { deleteSection(hit, boundary); }, {onBoundary});
  menu.insertSeparator();
  Window::CommandMenuAdapter groups(menu);
  editService->insertObjectGroupMenu(groups);
  menu.insertSeparator();
  menu.insertItem(L"エイリアスを作成", [] { Edit::EditCommand::saveObjectAlias(); }, {});
}

}  // namespace Component
