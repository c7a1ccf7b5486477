#include "component/anchor_control.h"

#include <algorithm>

#include "component/anchor_layout.h"
#include "edit/object.h"
#include "effect/effect_base.h"
#include "platform/ui/input.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/tooltip.h"
#include "window/window_mouse.h"

namespace Anchor {

namespace Ui = Platform::Ui;
using Mouse = Window::WindowMouseService;

AnchorControl::AnchorControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(parent, left, top, right, bottom), editService(Edit::EditService::Get()) {
  acceptsRightButton = true;
}

AnchorControl::~AnchorControl() = default;

// Layout.

void AnchorControl::layoutAnchors() {
  const float t = frame.top, r = frame.right;
  const FrameMapping mapping = mapFrame(frame);
  interactive_.clear();
  snapPoints.clear();
  float stack = 0;
  const float canvasWidth = static_cast<float>(visibleRect.width);
  for (const auto& owned : anchors.items) {
    AnchorItem& item = *owned;
    if ((item.flags & Flag::kScreenFixed) != 0) {
      const Point2 size = item.points.size() >= 2 ? item.points[1] : Point2{32, 32};
      const float right = std::min(canvasWidth, r), top = std::max(t, 0.0f) + stack;
      item.screenPoints = {{right - size[0], top}, {right, top + size[1]}};
      stack += size[1];
    } else {
      layoutScreenPoints(item, mapping);
    }
    if (item.effect) interactive_.push_back(&item);
    if ((item.flags & Flag::kSnapTarget) != 0)
      for (const Point2& p : item.snapPoints) snapPoints.push_back({item.object.get(), p[0], p[1]});
  }
  snapPoints.push_back({nullptr, 1, 1});
  snapPoints.push_back({nullptr, -1, -1});
  AnchorItem* found = nullptr;
  if (hovered_ != nullptr || hoveredEffect_) {
    for (AnchorItem* item : interactive_) {
      if (item->effect == hoveredEffect_ && item->id == hoveredId_ && item->flags == hoveredFlags_) {
        found = item;
        break;
      }
    }
  }
  hovered_ = nullptr;
  setHoverAnchor(found);
}

AnchorItem* AnchorControl::findAnchorAt(std::int32_t x, std::int32_t y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const Edit::Object* focus = nullptr;
  if (editService != nullptr && editService->getCurrentScene()) focus = editService->getCurrentScene()->focusObject.get();
  AnchorItem* best = nullptr;
  for (AnchorItem* item : interactive_) {
    if ((item->flags & Flag::kNoHit) != 0 || !hitTest(*item, fx, fy)) continue;
    if (best == nullptr || isBetterHit(*item, *best, fx, fy, focus)) best = item;
  }
  return best;
}

AnchorItem* AnchorControl::findCanvasAnchor() {
  for (AnchorItem* item : interactive_)
    if (item->shape == AnchorShape::Canvas) return item;
  return nullptr;
}

bool AnchorControl::setHoverAnchor(AnchorItem* item) {
  if (item == hovered_ && (item != nullptr || !hoveredEffect_)) return false;
  const bool changed = item != hovered_;
  hovered_ = item;
  if (item != nullptr) {
    hoveredEffect_ = item->effect;
    hoveredId_ = item->id;
    hoveredFlags_ = item->flags;
  } else {
    hoveredEffect_.reset();
    hoveredId_ = 0;
    hoveredFlags_ = 0;
  }
  return changed;
}

bool AnchorControl::isSelectedObjectAnchor(const AnchorItem& item) const {
  if (item.id != kWholeObjectId || (item.flags & Flag::kObject) == 0 || !item.object || editService == nullptr)
    return false;
  const std::shared_ptr<Edit::Scene>& scene = editService->getCurrentScene();
  return scene && scene->selection.contains(item.object.get());
}

// Dragging.

std::uint32_t AnchorControl::modifiers() const {
  std::uint32_t bits = 0;
  if (Ui::isKeyDown(Ui::VK_CONTROL)) bits |= 0x4000;
  if (Ui::isKeyDown(Ui::VK_SHIFT)) bits |= kShiftKey;
  if (Ui::isKeyDown(Ui::VK_MENU)) bits |= 0x1000;
  return bits;
}

void AnchorControl::sendEvent(AnchorEvent& event, std::uint32_t keys) {
  if (event.effect) event.effect->anchorEvent(event, keys);
}

void AnchorControl::openUndo() {
  if (Undo::UndoService* undo = Undo::UndoService::Get()) undo->beginUndo();
}

void AnchorControl::saveForUndo(const AnchorItem& item) {
  Undo::UndoService* undo = Undo::UndoService::Get();
  if (undo == nullptr || !item.effect) return;
  undo->pushEffectUndoUpdate(item.effect);
  // A size handle of an output changes its input's size too.
  if ((item.flags & Flag::kInputSize) != 0 && item.effect->kind == Effect::kOutput && item.object &&
      !item.object->effects.empty() && item.object->effects.front() != item.effect)
    undo->pushEffectUndoUpdate(item.object->effects.front());
}

void AnchorControl::startDrag(std::vector<AnchorEvent> events, DragState state) {
  drag_ = std::make_shared<AnchorDrag>();
  drag_->events = std::move(events);
  ahead_ = drag_;
  dragState_ = state;
}

void AnchorControl::beginAnchorDrag(std::int32_t x, std::int32_t y, Button button, AnchorItem* item) {
  if (dragState_ != DragState::None) return;
  if (item == nullptr) {
    mouseService->beginDrag(x, y, Mouse::cursor(Mouse::CursorArrow));
    return;
  }
  const Mouse::MouseCursor* move = Mouse::cursor(Mouse::CursorSizeAll);
  if (button == Button::Right) {
    mouseService->beginDrag(x, y, move);
    openUndo();
    startDrag({AnchorEvent(*item, AnchorEventKind::RightDrag, this)}, DragState::Right);
    saveForUndo(*item);
    return;
  }
  if ((item->flags & Flag::kClickOnly) != 0) {
    AnchorEvent click(*item, AnchorEventKind::Click, this);
    sendEvent(click, modifiers());
    return;
  }
  // The item may go away with a new list while effects run: keep what the
  // drag needs.
  const bool doubleClick = mouseService->isDoubleClick();
  if (!Ui::isKeyDown(Ui::VK_CONTROL) && item->object &&
      (editService->singleClickFocusAnchorObject != 0) != doubleClick)
    editService->setFocusObject(item->object);
  if (doubleClick) {
    AnchorEvent event(*item, AnchorEventKind::DoubleClick, this);
    if (item->effect && item->effect->anchorEvent(event, modifiers())) return;
  } else {
    if ((item->flags & Flag::kObject) != 0 && item->object)
      editService->selectObject(*this, item->object, editService->clickAnchorObjectSelectGroup != 0);
    AnchorEvent click(*item, AnchorEventKind::Click, this);
    sendEvent(click, modifiers());
  }
  mouseService->beginDrag(x, y, move);
  beginLeftDrag(*item);
}

void AnchorControl::beginLeftDrag(AnchorItem& item) {
  const std::shared_ptr<Edit::Scene>& scene = editService->getCurrentScene();
  if (scene && !scene->selection.objects.empty() && (item.flags & Flag::kObject) != 0) {
    std::vector<AnchorItem*> taken;
    for (AnchorItem* candidate : interactive_)
      if (isSelectedObjectAnchor(*candidate)) taken.push_back(candidate);
    if (taken.empty()) return;
    openUndo();
    std::vector<AnchorEvent> events;
    for (AnchorItem* candidate : taken) {
      events.emplace_back(*candidate, AnchorEventKind::Drag, this);
      saveForUndo(*candidate);
    }
    startDrag(std::move(events), DragState::Left);
    return;
  }
  openUndo();
  startDrag({AnchorEvent(item, AnchorEventKind::Drag, this)}, DragState::Left);
  saveForUndo(item);
}

void AnchorControl::moveAnchorDrag(std::int32_t x, std::int32_t y) {
  if (dragState_ == DragState::None || !drag_) return;
  drag_->x = x;
  drag_->y = y;
  drag_->keys = modifiers();
  drag_->waiting = true;
  // The step does not wait for the frame being drawn: it is written once the
  // data is free, and the one that runs takes the drag to where the hand is
  // then, so a step it replaced loses no movement.
  editService->queueUpdate({this, 0}, [drag = drag_, edit = editService,
                                       alive = std::weak_ptr<void>(alive_)](Edit::UpdateSection& section) {
    drag->waiting = false;
    if (alive.expired()) return;
    drag->written = edit->getChangeCount();
    drag->write(section);
  });
  if (drag_->waiting) showAhead();
  if (repaint && drag_->isAhead(anchors)) repaint();
}

void AnchorControl::showAhead() {
  const std::vector<std::shared_ptr<Effect::EffectBase>> copies = drag_->tryAhead(*this);
  Edit::SettingWindow* setting = Edit::neighbours().setting;
  if (setting == nullptr) return;
  for (std::size_t i = 0; i < copies.size(); ++i)
    if (copies[i]) setting->showPendingValues(*drag_->events[i].effect, *copies[i]);
}

void AnchorControl::endAnchorDrag() {
  if (dragState_ == DragState::None) return;
  dragState_ = DragState::None;
  drag_.reset();
  // The undo step holds where the hand left the drag, once the frame in
  // progress has given way to it.
  editService->endGesture();
}

// Input.

void AnchorControl::procMouseMove(std::int32_t x, std::int32_t y) {
  lastX_ = x;
  lastY_ = y;
  if (setHoverAnchor(findAnchorAt(x, y)) && repaint) repaint();
  if (hovered_ != nullptr) retrackMouseHover();
}

void AnchorControl::procMouseDrag(std::int32_t x, std::int32_t y) { moveAnchorDrag(x, y); }

bool AnchorControl::procDragKey(std::uint32_t key) {
  if (dragState_ == DragState::None) return false;
  std::int32_t x = drag_->x, y = drag_->y;
  switch (key) {
    case Ui::VK_LEFT:
      --x;
      break;
    case Ui::VK_UP:
      --y;
      break;
    case Ui::VK_RIGHT:
      ++x;
      break;
    case Ui::VK_DOWN:
      ++y;
      break;
    default:
      return false;
  }
  moveAnchorDrag(x, y);
  return true;
}

void AnchorControl::procKeyRelease() {
  endAnchorDrag();
  editService->clearSelectObject(*this);
}

void AnchorControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  AnchorItem* item = hovered_;
  if (item != nullptr && Ui::isKeyDown(Ui::VK_CONTROL) && item->id != kWholeObjectId) {
    // With Ctrl a point stands for its whole object.
    AnchorItem* whole = nullptr;
    if (item->id < kWholeObjectId) {
      for (AnchorItem* candidate : interactive_)
        if (candidate->id == kWholeObjectId && candidate->object == item->object && candidate->effect == item->effect) {
          whole = candidate;
          break;
        }
    }
    item = whole;
  }
  if (item != nullptr) {
    beginAnchorDrag(x, y, Button::Left, item);
    return;
  }
  if (mouseService->isDoubleClick()) {
    AnchorItem* canvas = findCanvasAnchor();
    if (canvas != nullptr && canvas->object) editService->setFocusObject(canvas->object);
  }
}

void AnchorControl::procLButtonUp(std::int32_t, std::int32_t) { endAnchorDrag(); }
void AnchorControl::procRButtonUp(std::int32_t, std::int32_t) { endAnchorDrag(); }

void AnchorControl::resetCursor() {
  if (mouseService != nullptr) mouseService->setCursor(mouseService->defaultCursor);
}

void AnchorControl::procRButtonDown(std::int32_t x, std::int32_t y) {
  beginAnchorDrag(x, y, Button::Right, findCanvasAnchor());
}

void AnchorControl::procMouseLeave() {
  if (hovered_ == nullptr) return;
  clearHoverAnchor();
  if (repaint) repaint();
}

void AnchorControl::procCaptureLost() {
  endAnchorDrag();
  editService->clearSelectObject(*this);
  procMouseMove(lastX_, lastY_);
}

std::wstring AnchorControl::tooltipText(const AnchorItem& item) const {
  if (item.id == kClippingObjectId) return L"クリッピングオブジェクトの視覚化";
  if (item.id == kCameraViewId)
    return L"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n灰色:編集用視点(自由移動)";
  if ((item.flags & Flag::kSizeHandle) != 0)
    return (item.flags & Flag::kInputSize) != 0 ? L"サイズの変更" : L"拡大率の変更";
  std::shared_ptr<Effect::EffectBase> effect = item.effect;
  if (effect->kind == Effect::kOutput && !item.object->effects.empty()) effect = item.object->effects.front();
  return editService->getLayerName(item.object->layer) + L" : " + effect->getDisplayName();
}

void AnchorControl::procMouseHover() {
  const AnchorItem* item = hovered_;
  if (item == nullptr || (item->flags & Flag::kTooltip) == 0 || !item->object || !item->effect) return;
  Window::ToolTips::showAtCursor(tooltipText(*item), 3000);
}

std::int32_t AnchorControl::getReleaseWatch() const {
  return mouseService != nullptr && mouseService->keyHold == this ? static_cast<std::int32_t>(mouseService->heldKey)
                                                                    : 0;
}

void AnchorControl::armReleaseWatch(std::int32_t code) {
  if (mouseService != nullptr) mouseService->holdKey(this, static_cast<std::uint32_t>(code));
}

}  // namespace Anchor
