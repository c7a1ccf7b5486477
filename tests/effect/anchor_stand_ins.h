#pragma once
// What anchors ask of the edit model, rendering and the windows, answered
// from plain fields and recording what they are told; a stage that draws
// an effect's anchors for one object headless (its own anchor list, a
// render context at a frame and the services installed while it lives);
// and effects of the three anchor families with the items they move.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "effect/anchor_effect.h"
#include "effect/anchor_list.h"
#include "effect/effect_items.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "stand_ins.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"

namespace Edit {
// The edit model's object as anchors see it.
class Object : public Effect::ObjectTiming {
 public:
  Object(std::int32_t start, std::int32_t end, std::vector<std::int32_t> bounds = {}) {
    this->start = start;
    this->end = end;
    boundaries = std::move(bounds);
  }
  std::vector<std::shared_ptr<Effect::EffectBase>> effects;
  bool clipping = false;
  bool selected = false;
  bool layerLocked = false;
};
}  // namespace Edit

namespace StandIn {

class Anchors : public Effect::AnchorServices {
 public:
  const Effect::ObjectTiming& getTiming(const Edit::Object& object) override { return object; }
  const std::vector<std::shared_ptr<Effect::EffectBase>>& getEffects(const Edit::Object& object) override {
    return object.effects;
  }
  bool isClippingObject(const Edit::Object& object) override { return object.clipping; }
  bool isSelected(const Edit::Object& object) override { return object.selected; }
  bool isLayerLocked(const Render::RenderObject& context) override { return context.currentObject->layerLocked; }
  bool isFocusObject(const Render::RenderObject& context) override { return context.currentObject.get() == focus; }
  Settings getSettings() override { return settings; }
  // The object's output effect places it, as in a render.
  Effect::OutputView getOutputView(Render::RenderObject& context) override;
  Scope getScope(const Render::RenderObject&) override { return scope; }
  // The default screen projection of the frame, or the scope's matrices.
  Matrices getMatrices(const Render::RenderObject& context, const Effect::OutputView& view) override;
  void setCameraTarget(const Render::RenderObject&, const std::array<float, 3>& position) override {
    cameraTarget = position;
  }
  const Anchor::AnchorIcon* getClippingIcon(bool visible) override {
    return reinterpret_cast<const Anchor::AnchorIcon*>(visible ? &shownIcon : &hiddenIcon);
  }
  std::array<float, 2> getFrameSize() override { return frameSize; }
  void setCurrentFrame(std::int32_t frame) override { currentFrames.push_back(frame); }
  void setVisibleClippingObjectView(bool visible) override { clippingViews.push_back(visible); }
  const Edit::Object* getSettingObject() override { return settingObject; }
  std::int32_t getSettingSection() override { return settingSection; }
  // The window recomputes its section from the frame.
  void updateSettingSection(std::int32_t frame) override;
  void notifySettingSection(std::int32_t index) override { sectionNotices.push_back(index); }

  // What it answers.
  const Edit::Object* focus = nullptr;
  Settings settings;
  Scope scope;
  Effect::Matrix4 cameraView;
  Effect::Matrix4 groupWorld;
  Effect::Matrix4 groupView;
  std::array<float, 2> frameSize{1920, 1080};
  const Edit::Object* settingObject = nullptr;
  std::int32_t settingSection = 0;
  int shownIcon = 0, hiddenIcon = 0;

  // What it was told.
  std::vector<std::int32_t> currentFrames;
  std::vector<bool> clippingViews;
  std::vector<std::int32_t> sectionFrames;
  std::vector<std::int32_t> sectionNotices;
  std::optional<std::array<float, 3>> cameraTarget;
};

// A filter with a centre, as the gradation filter has.
class CentreFilter : public Effect::MoveXYAnchorEffect {
 public:
  CentreFilter() : MoveXYAnchorEffect(L"中心", Effect::kFilter, Effect::kVideo) { anchorGroup = &group; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<CentreFilter>(); }
  Effect::EffectItemNumber x{items, L"X", 0, -4000, 4000, 0.1};
  Effect::EffectItemNumber y{items, L"Y", 0, -4000, 4000, 0.1};
  Effect::EffectItemNumberGroup group{items, L"Group", {&x, &y}};
};

// An output that places its object at X, Y, Z with a zoom, or a group
// control that moves the context's placement.
class PlaceOutput : public Effect::MoveEffect {
 public:
  explicit PlaceOutput(Effect::EffectKind kind = Effect::kOutput) : MoveEffect(L"配置", kind, Effect::kVideo) {
    anchorGroup = &group;
    if (kind == Effect::kOutput) sizeItem = &zoom;
  }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<PlaceOutput>(kind); }
  Effect::OutputView getOutputView(Render::RenderObject& context) override;
  Effect::EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.1};
  Effect::EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.1};
  Effect::EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.1};
  Effect::EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
  Effect::EffectItemNumber zoom{items, L"拡大率", 100, 0, 5000, 0.001};
};

// Inputs, with or without a size of their own.
class PlainInput : public Effect::EffectBase {
 public:
  PlainInput() : EffectBase(L"入力", Effect::kInput, Effect::kVideo) {}
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<PlainInput>(); }
};
class SizedInput : public PlainInput {
 public:
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<SizedInput>(); }
  Effect::EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
};

// Gives an item one value per point under a movement.
void move(Effect::EffectItemNumber& item, Effect::MovementBase& movement, const std::vector<double>& values);
// Value i in item units.
double value(const Effect::EffectItemNumber& item, std::size_t index = 0);
// A normalised point lies at a frame position (pixels from the centre, y
// down).
void expectAt(const Anchor::Point2& point, float x, float y);

// The style settings with the colours point markers take: "Anchor" red and
// "CenterGroup" green.
class StyleColours {
 public:
  StyleColours();
  ~StyleColours();
  StyleColours(const StyleColours&) = delete;
  StyleColours& operator=(const StyleColours&) = delete;

 private:
  TestSupport::FolderVariables folders_;
  std::optional<System::ServiceReference<Setting::SettingService>> settings_;
  System::Installer desktop_;
};

// The movements and the style colours every anchor test draws with.
class AnchorFixture : public ::testing::Test {
 protected:
  Movements& m = movements();
  StyleColours colours;
};

// One object on a 1920 x 1080 frame with the anchor services installed.
class AnchorStage {
 public:
  AnchorStage(std::int32_t start, std::int32_t end, std::vector<std::int32_t> boundaries = {});
  AnchorStage(const AnchorStage&) = delete;
  AnchorStage& operator=(const AnchorStage&) = delete;

  // Moves the context to a frame position.
  Render::RenderObject& at(double position);
  // The object's chain: its effects in order.
  void chain(std::vector<std::shared_ptr<Effect::EffectBase>> effects) { object->effects = std::move(effects); }
  // The object is the scene's focus object and the settings window shows
  // it.
  void focus();

  // Items of one shape, in the order they were added.
  std::vector<const Anchor::AnchorItem*> itemsOf(Anchor::AnchorShape shape) const;
  // Where a point of the frame (in pixels from its centre, y down) lies in
  // normalised frame coordinates.
  static Anchor::Point2 framePoint(float x, float y) { return {2 * x / 1920, -2 * y / 1080}; }
  // An event for an item from a canvas that shows the frame 1:1.
  Anchor::AnchorEvent eventFor(const Anchor::AnchorItem& item, Anchor::AnchorEventKind kind);

  Anchors services;
  Anchor::AnchorCanvas canvas;
  Anchor::AnchorList& list = canvas.anchors;
  std::shared_ptr<Edit::Object> object;
  Render::RenderObject context;

 private:
  System::Installer installed_;
};

}  // namespace StandIn
