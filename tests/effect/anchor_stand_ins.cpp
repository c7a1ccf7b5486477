#include "anchor_stand_ins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"

namespace StandIn {

Effect::OutputView Anchors::getOutputView(Render::RenderObject& context) {
  const auto& effects = context.currentObject->effects;
  if (effects.size() >= 2 && effects[1]->kind == Effect::kOutput) return effects[1]->getOutputView(context);
  return context.getPlacementView();
}

Effect::AnchorServices::Matrices Anchors::getMatrices(const Render::RenderObject&, const Effect::OutputView& view) {
  Matrices m;
  m.world = view.getLocalMatrix();
  if (scope.group) m.world = m.world * groupWorld;
  if (scope.camera) {
    m.view = cameraView;
    m.transform = scope.group ? groupWorld * cameraView : cameraView;
  } else if (scope.group) {
    m.view = groupView;
    m.transform = groupWorld * groupView;
  } else {
    m.view = view.getScreenMatrix(frameSize[0], frameSize[1]);
    m.transform = Effect::Matrix4::translation(0, 0, -view.z) * m.view;
  }
  return m;
}

void Anchors::updateSettingSection(std::int32_t frame) {
  sectionFrames.push_back(frame);
  if (settingObject == nullptr) return;
  Render::SectionTime section;
  Render::SectionTime::set(section, *settingObject, frame, frame);
  settingSection = section.index;
}

Effect::OutputView PlaceOutput::getOutputView(Render::RenderObject& context) {
  Effect::OutputView view = getControlOutputView(context);
  if (kind != Effect::kOutput) return view;
  const auto k = static_cast<float>(zoom.getValue(context) / 100);
  view.scaleX *= k, view.scaleY *= k, view.scaleZ *= k;
  return view;
}

void move(Effect::EffectItemNumber& item, Effect::MovementBase& movement, const std::vector<double>& values) {
  item.movement = &movement;
  item.flags = 0;
  item.resizeValues(static_cast<std::int32_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) item.setValue(values[i], static_cast<std::int32_t>(i));
}

double value(const Effect::EffectItemNumber& item, std::size_t index) {
  return static_cast<double>(item.values.at(index)) / item.denominator;
}

void expectAt(const Anchor::Point2& point, float x, float y) {
  const Anchor::Point2 expected = AnchorStage::framePoint(x, y);
  EXPECT_NEAR(point[0], expected[0], 1e-4) << "x " << x;
  EXPECT_NEAR(point[1], expected[1], 1e-4) << "y " << y;
}

StyleColours::StyleColours() {
  std::ofstream(folders_.install() / "style.conf", std::ios::binary)
      << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n"
      << "[Color]\nAnchor=ff0000\nCenterGroup=00ff00\n";
  desktop_.install(Platform::neighbours().desktopMetrics, [](Platform::SystemMetrics& metrics) { metrics = {}; });
  settings_.emplace();
}

StyleColours::~StyleColours() {
  settings_.reset();
  desktop_.remove();
}

AnchorStage::AnchorStage(std::int32_t start, std::int32_t end, std::vector<std::int32_t> boundaries)
    : object(std::make_shared<Edit::Object>(start, end, std::move(boundaries))),
      installed_(Effect::neighbours().anchors, &services) {
  canvas.frame = {0, 0, 1920, 1080};
  context.scene = std::make_shared<Effect::SceneTiming>();
  context.object = object;
  context.currentObject = object;
  context.anchors = &list;
  at(start);
}

Render::RenderObject& AnchorStage::at(double position) {
  context.framePosition = position;
  context.frame = static_cast<std::int32_t>(std::floor(position));
  Render::SectionTime::set(context.section, *object, context.frame, position);
  return context;
}

void AnchorStage::focus() {
  services.focus = object.get();
  services.settingObject = object.get();
}

std::vector<const Anchor::AnchorItem*> AnchorStage::itemsOf(Anchor::AnchorShape shape) const {
  std::vector<const Anchor::AnchorItem*> found;
  for (const auto& item : list.items)
    if (item->shape == shape) found.push_back(item.get());
  return found;
}

Anchor::AnchorEvent AnchorStage::eventFor(const Anchor::AnchorItem& item, Anchor::AnchorEventKind kind) {
  return Anchor::AnchorEvent(item, kind, &canvas);
}

}  // namespace StandIn
