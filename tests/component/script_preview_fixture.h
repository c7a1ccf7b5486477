#pragma once
// The preview and the object settings window over one custom object made of
// a script in the data folder, on the render path a case names: the path is
// chosen as the device starts, and the trust list (which trusts the script)
// and the script engine start before the registry, so that its scan takes
// the script, and end after it. The scene is 64 x 36 shown at 500 %: five
// pixels of the hand are one of X, and snapping is off, so that a dragged
// object stays where the pointer is.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "component/color_setting_component.h"
#include "component/setting_component.h"
#include "effect/number_item.h"
#include "platform/ui/window.h"
#include "plugin/trust_module_service.h"
#include "preview_fixture.h"
#include "script/script_service.h"
#include "support/test_support.h"

namespace ComponentTest {

// Pixels of the preview to a pixel of the scene.
inline constexpr std::int32_t kPixelsPerX = 5;

struct PathAndScriptFirst {
  explicit PathAndScriptFirst(const char* renderPath) : path("TAVREN_RENDER_PATH", renderPath) {}
  TestSupport::ScopedEnv path;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::ScriptService>> scripts;
};

class ScriptPreviewFixture : public PathAndScriptFirst, public PreviewFixture {
 protected:
  // The script "<name>.obj2"; the colour window too when asked.
  ScriptPreviewFixture(const char* renderPath, const std::string& name, const std::string& script,
                       bool colorWindow = false);
  ~ScriptPreviewFixture() override;

  // X (0), Y (1) and Z (2) of the object's drawing.
  Effect::EffectItemNumber& positionItem(std::size_t axis);
  static std::int32_t rounded(const Effect::EffectItemNumber& item);
  // Client pixel of the centre of the object's whole-object anchor.
  Platform::Ui::POINT anchorCentre();
  std::size_t undoCount() const;

  std::unique_ptr<Component::SettingComponent> setting_;
  std::unique_ptr<Component::EffectColorSettingComponent> color_;
  std::shared_ptr<Edit::Object> object_;
};

}  // namespace ComponentTest
