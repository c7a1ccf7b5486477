#pragma once
// The effect framework's anchor services as rendering provides them: the
// edit model's objects and settings, the placement matrices of the scope's
// group and camera controls, the render flag of the clipping view and the
// object settings window. The render service installs them for its life.
#include <atomic>
#include <cstdint>

#include "effect/neighbours.h"

namespace Render {

class AnchorAccess : public Effect::AnchorServices {
 public:
  // visibleClippingObject is the render flag of the clipping view.
  // The render settings it reports, as the video worker keeps them.
  AnchorAccess(const std::atomic<std::int32_t>& visibleClippingObject, const std::atomic<std::int32_t>& cameraGrid,
               const std::atomic<std::int32_t>& cameraFreeView);

  const Effect::ObjectTiming& getTiming(const Edit::Object& object) override;
  const std::vector<std::shared_ptr<Effect::EffectBase>>& getEffects(const Edit::Object& object) override;
  bool isClippingObject(const Edit::Object& object) override;
  bool isSelected(const Edit::Object& object) override;
  bool isLayerLocked(const RenderObject& context) override;
  bool isFocusObject(const RenderObject& context) override;
  Settings getSettings() override;

  Effect::OutputView getOutputView(RenderObject& context) override;
  Scope getScope(const RenderObject& context) override;
  Matrices getMatrices(const RenderObject& context, const Effect::OutputView& view) override;
  void setCameraTarget(const RenderObject& context, const std::array<float, 3>& position) override;
  const Anchor::AnchorIcon* getClippingIcon(bool visible) override;

  std::array<float, 2> getFrameSize() override;
  void setCurrentFrame(std::int32_t frame) override;
  void setVisibleClippingObjectView(bool visible) override;

  const Edit::Object* getSettingObject() override;
  std::int32_t getSettingSection() override;
  void updateSettingSection(std::int32_t frame) override;
  void notifySettingSection(std::int32_t index) override;

 private:
  const std::atomic<std::int32_t>& visibleClippingObject_;
  const std::atomic<std::int32_t>& cameraGrid_;
  const std::atomic<std::int32_t>& cameraFreeView_;
};

}  // namespace Render
