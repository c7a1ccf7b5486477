#pragma once
// The object list: for the current scene, the object under the current
// frame on each layer, top layer first, filtered by kind and media. A row
// shows the object's type icon and name with a lock button and an enable
// check; a click focuses and selects the object. Rows are reused while the
// number of listed objects stays the same, since every frame step rebuilds
// the list. User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "component/side_panel.h"
#include "control/button_control.h"
#include "control/check_button.h"
#include "control/list_item.h"
#include "control/simple_controls.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "resource/font_resource.h"
#include "system/config.h"
#include "system/event_service.h"

namespace Component {

class ObjectListComponent;

class ObjectButtonControl : public Control::ButtonControl,
                            public Control::ListItemBase,
                            public Resource::FontResource,
                            public Edit::SelectControl {
 public:
  ObjectButtonControl(ObjectListComponent& list, const std::shared_ptr<Edit::Object>& object);

  void procKeyRelease() override;
  void procCaptureLost() override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procMouseHover() override;
  void procPaint() override;
  void procMove() override { children.updateLayout(); }

  // Takes the object (the icon only when it changed) and its flags.
  void setObject(const std::shared_ptr<Edit::Object>& object);
  std::size_t getBackgroundBrush() const;
  // The type icon of an object by its first effect.
  static std::size_t chooseIcon(const Edit::Object& object);

  std::int32_t getReleaseWatch() const override;
  void armReleaseWatch(std::int32_t code) override;

  ObjectListComponent& list;
  std::shared_ptr<Edit::Object> object;
  std::size_t icon = 0;
  Window::WindowControlContainer children;
  Control::CheckBitmapButtonControl lockButton;
  Control::CheckButtonControl enableCheck;

 private:
  void click();
};

class ObjectListComponent : public SidePanelComponent, public Edit::EditInstance, public Event::EventInstance {
  friend class ObjectButtonControl;

 public:
  ObjectListComponent();

  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void addMenuItems(Window::MenuBuilder& menu) override;
  // The window's menu: paste, or the commands on the selection; then the
  // options and the window items.
  void fillContextMenu(Window::MenuBuilder& menu);

  void collectObjects();
  void rebuildList();

  std::int32_t displayVideoObject = 1;
  std::int32_t displayAudioObject = 1;
  std::int32_t displayControlObject = 1;
  std::int32_t displayFilterObject = 1;
  std::int32_t displayMediaObject = 1;
  std::vector<std::shared_ptr<Edit::Object>> objects;
  Control::TitleHeaderControl titleHeader;
  Control::ListItemControl list;

 private:
  System::Config config_{"Window.object.list"};
  System::Config::Int videoKey_{config_, "DisplayVideoObject", &displayVideoObject};
  System::Config::Int audioKey_{config_, "DisplayAudioObject", &displayAudioObject};
  System::Config::Int controlKey_{config_, "DisplayControlObject", &displayControlObject};
  System::Config::Int filterKey_{config_, "DisplayFilterObject", &displayFilterObject};
  System::Config::Int mediaKey_{config_, "DisplayMediaObject", &displayMediaObject};
  std::optional<System::Config::Saver> saver_;
};

}  // namespace Component
