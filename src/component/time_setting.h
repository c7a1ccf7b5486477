#pragma once
// The time-control window ("時間制御編集", "Window.setting.time"): the curve
// editor of one number item of the focus object whose movement has the
// time-control mark (its target), a header with the target's label, the
// target menu, the curve presets and the close button, and two options.
// One instance, built by start-up; while it lives it is the edit model's
// time-control window. User-interface thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/item_target.h"
#include "component/time_curve.h"
#include "control/button_control.h"
#include "control/simple_controls.h"
#include "edit/neighbours.h"
#include "system/config.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "window/window_client.h"

namespace Component {

class EffectTimeSettingHeader : public Window::WindowControlRenderTarget {
 public:
  EffectTimeSettingHeader(EffectTimeSettingComponent& window, Window::WindowControlContainer& container);
  void procPaint() override;
  void procMove() override { children.updateLayout(); }
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }

  EffectTimeSettingComponent& window;
  Window::WindowControlContainer children;
  Control::BitmapButtonControl icon;
  Control::LayoutControl buttonArea;
  Control::IconButtonControl presetButton;
  Control::IconButtonControl closeButton;
  Control::LayoutControl titleArea;
  Control::TextControl title;
};

class EffectTimeSettingComponent : public Window::WindowClientRenderTarget,
                                   public Edit::EditInstance,
                                   public Event::EventInstance,
                                   public Edit::TimeSettingWindow {
 public:
  EffectTimeSettingComponent();
  ~EffectTimeSettingComponent() override;
  static EffectTimeSettingComponent* Get() { return instance_; }

  // Makes an item of the object the target and shows the window.
  void setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item);
  void retargetFromFocus(const std::shared_ptr<Edit::Object>& object);
  void updateHeader() override;
  std::vector<EffectItemTarget> listTimeControlTargets(const std::shared_ptr<Edit::Object>& object) const;
  static std::wstring getTargetLabel(const EffectItemTarget& target);
  void showTargetMenu();
  void showPresetMenu();
  void createPreset();

  void procPaint() override;
  void procMove() override;
  void addMenuItems(Window::MenuBuilder& menu) override;

  // Edit::TimeSettingWindow.
  std::shared_ptr<Edit::Object> getObject() override { return curve.object; }
  Effect::EffectBase* getEffect() override { return curve.effect.get(); }
  Effect::EffectItemNumber* getItem() override { return curve.item; }
  bool clearTarget() override { return curve.clearTarget(); }
  void loadControlAnchors(const std::vector<double>& values) override { curve.loadControlAnchors(values); }
  void relayout() override { curve.procPaint(); }
  bool followsMovement() override { return showWindowTargetMovement != 0; }
  void showTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item) override {
    setTarget(object, item);
  }

  std::int32_t displaySectionPosition = 0;
  std::int32_t showWindowTargetMovement = 1;
  std::int32_t headerHeight;
  Window::WindowControlContainer children;
  EffectTimeSettingHeader header;
  EffectTimeSettingControl curve;
  // The name and label of the last preset dialog.
  std::wstring presetName, presetLabel;

 private:
  void registerListeners();
  void show();

  System::Config config_{"Window.setting.time"};
  System::Config::Int displaySectionPositionKey_{config_, "DisplaySectionPosition", &displaySectionPosition};
  System::Config::Int showWindowTargetMovementKey_{config_, "ShowWindowTargetMovement", &showWindowTargetMovement};
  std::optional<System::Config::Saver> saver_;
  System::Installer installed_;
  std::shared_ptr<EffectTimeSettingComponent*> alive_;
  static inline EffectTimeSettingComponent* instance_ = nullptr;
};

}  // namespace Component
