#pragma once
// The scene list: one row per scene in the project's display order. A click
// makes a scene current, a drag up or down reorders the scenes (the root
// scene stays first), a row's menu holds the scene commands, resting on a
// row shows the scene's details, and a media or legacy object file dropped
// on the window becomes a new scene. User-interface thread only.
#include <cstdint>
#include <memory>

#include "component/side_panel.h"
#include "control/button_control.h"
#include "control/list_item.h"
#include "control/simple_controls.h"
#include "edit/edit_service.h"
#include "resource/font_resource.h"
#include "system/event_service.h"

namespace Component {

class SceneListComponent;

class SceneButtonControl : public Control::ButtonControl, public Control::ListItemBase, public Resource::FontResource {
 public:
  SceneButtonControl(SceneListComponent& list, const std::shared_ptr<Edit::Scene>& scene);
  static void addToList(SceneListComponent& list, const std::shared_ptr<Edit::Scene>& scene);

  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procLButtonUp(std::int32_t x, std::int32_t y) override;
  void procCaptureLost() override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procMouseHover() override;
  void procPaint() override;

  std::int32_t getSortKey() override { return scene->displayOrder; }
  void setSortKey(std::int32_t key) override { scene->displayOrder = key; }
  bool canMove() override { return scene->id != 0; }

  SceneListComponent& panel;
  std::shared_ptr<Edit::Scene> scene;
  bool menuOpen = false;

 private:
  // The top of the hit rectangle when the press began.
  std::int32_t pressTop_ = 0;
};

class SceneListComponent : public SidePanelComponent, public Edit::EditInstance, public Event::EventInstance {
  friend class SceneButtonControl;

 public:
  SceneListComponent();

  void procContextMenu(std::int32_t x, std::int32_t y) override;
  bool procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  bool procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;

  void rebuildList();
  // The row's menu: the scene commands on its scene, then the window items.
  void fillRowMenu(SceneButtonControl& row, Window::MenuBuilder& menu);
  // The window's menu: a new scene, then the window items.
  void fillContextMenu(Window::MenuBuilder& menu);
  // Whether a drop of the files is taken: any first file but a text file
  // (a legacy object file or a media file becomes a scene; the drop names
  // one that nothing reads).
  static bool acceptsFile(const Window::DropInfo& info);

  Control::TitleHeaderControl titleHeader;
  Control::ListItemControl list;
};

}  // namespace Component
