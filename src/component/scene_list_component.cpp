#include "component/scene_list_component.h"

#include <algorithm>

#include "component/file_drop.h"
#include "edit/edit_command.h"
#include "platform/ui/input.h"
#include "system/file_name.h"
#include "system/setting_values.h"
#include "window/menu.h"
#include "window/tooltip.h"

namespace Component {
namespace {

const Window::WindowClient::DefaultPlacement kPlacement{0, 0.7f, 0.2f, 1, 0, true};
using Brushes = Window::WindowBrushSet;
using Mouse = Window::WindowMouseService;

}  // namespace

SceneButtonControl::SceneButtonControl(SceneListComponent& list, const std::shared_ptr<Edit::Scene>& shown)
    : ButtonControl(list.list.rowContainer(), 0, 0, 0, Setting::listItemHeight + 2), panel(list), scene(shown) {
  control = this;
  acceptsContextMenu = true;
}

void SceneButtonControl::addToList(SceneListComponent& list, const std::shared_ptr<Edit::Scene>& scene) {
  list.list.addItem(std::make_unique<SceneButtonControl>(list, scene));
}

void SceneButtonControl::procLButtonDown(std::int32_t, std::int32_t) {
  pressed = true;
  pressTop_ = hitRect->y;
  if (mouseService != nullptr) mouseService->beginDrag(0, 0, Mouse::cursor(canMove() ? Mouse::CursorScrollNS : Mouse::CursorNo));
  procPaint();
}

void SceneButtonControl::procMouseDrag(std::int32_t, std::int32_t y) {
  if (!pressed || !canMove()) return;
  Control::ListItemControl& rows = panel.list;
  const std::int32_t index = rows.getItemIndex(this);
  const std::int32_t count = static_cast<std::int32_t>(rows.rows.size());
  if (index < 0 || count < 2) return;
  // From the row's top as it is now: the row moves with each swap.
  const std::int32_t dy = pressTop_ + y - fullRect.y;
  const std::int32_t height = fullRect.height;
  if (dy < 0) {
    if (index == 0) return;
    Control::ListItemBase& previous = *rows.rows[static_cast<std::size_t>(index - 1)];
    if (dy < std::min((height - previous.control->fullRect.height) / 2, 0) - 4) swapItem(previous);
  } else {
    if (index == count - 1) return;
    Control::ListItemBase& next = *rows.rows[static_cast<std::size_t>(index + 1)];
    const std::int32_t nextHeight = next.control->fullRect.height;
    if (dy > std::min(nextHeight, (height + nextHeight) / 2) + 4) swapItem(next);
  }
}

void SceneButtonControl::procLButtonUp(std::int32_t, std::int32_t) {
  pressed = false;
  procPaint();
  if (mouseService != nullptr && !mouseService->thresholdPassed) panel.editService->updateScene(scene->id);
}

void SceneButtonControl::procCaptureLost() {
  pressed = false;
  procPaint();
}

void SceneButtonControl::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  panel.fillRowMenu(*this, menu);
  menuOpen = true;
  procPaint();
  menu.show([this] {
    menuOpen = false;
    procPaint();
  });
}

void SceneButtonControl::procMouseHover() { scene->showSceneInfo(); }

void SceneButtonControl::procPaint() {
  std::size_t background = Brushes::ButtonBody;
  if (panel.editService->project.currentSceneId == scene->id) {
    background = Brushes::ButtonBodySelect;
  } else if (menuOpen) {
    background = Brushes::ButtonBodyPress;
  } else if (!enabled) {
    background = Brushes::ButtonBodyDisable;
  } else if (pressed) {
    background = Brushes::ButtonBodyPress;
  } else if (hovered) {
    background = Brushes::ButtonBodyHover;
  }
  paintListRow(*this, background, Control::bitmap(Window::WindowBitmapSet::FilmStrip), scene->name,
               fullRect.width - Setting::listItemHeight, !enabled);
}

SceneListComponent::SceneListComponent()
    : SidePanelComponent("Window.scene.list", L"シーンリスト", kPlacement),
      titleHeader(container, L"シーンリスト"),
      list(container, Setting::titleHeaderHeight + 2) {
  minimumSize = listMinimumSize();
  acceptsDrop = true;
  eventService->onChangeScene.add([this](int) { rebuildList(); });
}

void SceneListComponent::rebuildList() {
  list.rows.clear();
  for (const std::shared_ptr<Edit::Scene>& scene : editService->project.getSceneList())
    SceneButtonControl::addToList(*this, scene);
  list.sortItems();
  list.layoutItems();
  list.procMove();
  list.procPaint();
}

void SceneListComponent::fillRowMenu(SceneButtonControl& row, Window::MenuBuilder& menu) {
  Window::CommandMenuAdapter commands(menu);
  Edit::Scene::insertSceneMenu(row.scene, commands);
  menu.insertSeparator();
  addMenuItems(menu);
}

void SceneListComponent::fillContextMenu(Window::MenuBuilder& menu) {
  menu.insertItem(L"シーンを新規作成", [this] { editService->createSceneLikeCurrent(); }, {});
  menu.insertSeparator();
  addMenuItems(menu);
}

void SceneListComponent::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  fillContextMenu(menu);
  menu.show();
}

bool SceneListComponent::acceptsFile(const Window::DropInfo& info) {
  // A text makes objects, never a scene; any other file is taken, and one
  // that nothing reads is named by the drop.
  return !info.files.empty() && System::FileName::getExtension(info.files.front()) != L"txt";
}

bool SceneListComponent::procDragOver(std::int32_t, std::int32_t, Window::DropInfo& info) {
  if (!acceptsFile(info)) return false;
  const std::wstring& file = info.files.front();
  const bool known = System::FileName::getExtension(file) == L"mto" || isObjectFile(file);
  Window::ToolTips::showAtCursor(known ? L"シーンを作成" : kUnsupportedFileHint, 0);
  return true;
}

bool SceneListComponent::procDrop(std::int32_t, std::int32_t, Window::DropInfo& info) {
  if (!acceptsFile(info)) return false;
  const std::wstring& file = info.files.front();
  if (System::FileName::getExtension(file) == L"mto") return editService->createSceneFromMto(file);
  return Edit::EditCommand::createSceneFromFile(file);
}

}  // namespace Component
