#include "script_preview_fixture.h"

#include <cmath>
#include <stdexcept>

#include "edit/scene.h"
#include "effect/anchor_effect.h"
#include "undo/undo_service.h"

namespace ComponentTest {

ScriptPreviewFixture::ScriptPreviewFixture(const char* renderPath, const std::string& name, const std::string& script,
                                           bool colorWindow)
    : PathAndScriptFirst(renderPath), PreviewFixture("w=1280\r\nh=800\r\n", [this, &name, &script] {
        TestSupport::writeFile(folders_.appData() / "Script" / (name + ".obj2"), script);
        TestSupport::writeFile(folders_.appData() / "module.ini", "[" + name + ".obj2]\r\ntrust=1\r\n");
        trust.emplace();
        scripts.emplace();
      }) {
  resetScene(64, 36);
  preview().displayZoom = 100 * kPixelsPerX;
  edit().anchorObjectMoveSnap = 0;
  setting_ = std::make_unique<Component::SettingComponent>();
  if (colorWindow) {
    color_ = std::make_unique<Component::EffectColorSettingComponent>();
    color_->setVisible(true);
  }
  service().updateLayout();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    object_ = section.getScene().createObject(std::wstring(name.begin(), name.end()), 0, 0, 99);
  }
  edit().setFocusObject(object_);
  setting_->procMove();
  setting_->procPaint();
}

ScriptPreviewFixture::~ScriptPreviewFixture() {
  color_.reset();
  setting_.reset();
}

Effect::EffectItemNumber& ScriptPreviewFixture::positionItem(std::size_t axis) {
  return *dynamic_cast<Effect::AnchorEffectBase&>(*object_->effects.back()).anchorGroup->members.at(axis);
}

std::int32_t ScriptPreviewFixture::rounded(const Effect::EffectItemNumber& item) {
  return static_cast<std::int32_t>(std::lround(static_cast<double>(item.values[0]) / item.denominator));
}

Platform::Ui::POINT ScriptPreviewFixture::anchorCentre() {
  for (const auto& item : preview().canvas.frameArea.anchors.items) {
    if (item->id != Anchor::kWholeObjectId || item->object != object_) continue;
    const Window::Rect& area = preview().canvas.frameArea.visibleRect;
    return {area.x + static_cast<std::int32_t>(std::lround(item->center[0])),
            area.y + static_cast<std::int32_t>(std::lround(item->center[1]))};
  }
  throw std::logic_error("no anchor");
}

std::size_t ScriptPreviewFixture::undoCount() const {
  const Undo::UndoHistory* history = Undo::UndoService::Get()->history;
  return history != nullptr ? history->groups.size() - history->undoneCount : 0;
}

}  // namespace ComponentTest
