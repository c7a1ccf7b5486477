// The object area's input: hover and hit tests, presses, the gestures that
// do not change objects (current frame, rubber band, pan), the wheel, file
// drops, tooltips and the end of every press.
#include "component/layer_object.h"

#include <algorithm>
#include <cstdlib>

#include "component/edit_component.h"
#include "component/file_drop.h"
#include "component/time_gauge.h"
#include "edit/edit_command.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "platform/ui/input.h"
#include "system/file_name.h"
#include "system/translate_service.h"
#include "window/menu.h"
#include "window/tooltip.h"

namespace Component {

namespace {

namespace Ui = Platform::Ui;
using Cursor = Window::WindowMouseService;

bool ctrlDown() { return Ui::isKeyDown(Ui::VK_CONTROL); }
bool shiftDown() { return Ui::isKeyDown(Ui::VK_SHIFT); }

bool isPlaced(const std::shared_ptr<Edit::Object>& object) { return object && object->layer >= 0; }

bool hasExtension(const std::wstring& path, const wchar_t* extension) {
  return System::FileName::getExtension(path) == extension;
}

}  // namespace

EditLayerObjectControl::EditLayerObjectControl(Window::WindowControlContainer& container, EditComponent& owner)
    : WindowControlRenderTarget(container, owner.layerHeaderWidth, owner.timeGaugeHeight, -owner.scrollBarSize,
                                -owner.scrollBarSize),
      owner(owner) {
  acceptsContextMenu = true;
  acceptsRightButton = true;
  acceptsWheel = true;
  acceptsDrop = true;
  focus = scene().focusObject;
  if (eventService == nullptr) return;
  eventService->onChangeFocusObject.add([this](Event::ObjectRef object) {
    const std::shared_ptr<Edit::Object> old = std::exchange(focus, object);
    repaintObjectRow(old);
    repaintObjectRow(focus);
  });
  eventService->onChangeScene.add([this](int) { focus = scene().focusObject; });
  eventService->onChangeSelectObject.add([this] { procPaint(); });
  eventService->onLoadWaveform.add([this] { procPaint(); });
}

TimelineView EditLayerObjectControl::view() const { return owner.view(); }
Edit::Scene& EditLayerObjectControl::scene() const { return owner.scene(); }

std::int32_t EditLayerObjectControl::getReleaseWatch() const {
  return mouseService != nullptr && mouseService->keyHold == this ? static_cast<std::int32_t>(mouseService->heldKey) : 0;
}

void EditLayerObjectControl::armReleaseWatch(std::int32_t code) {
  if (mouseService != nullptr) mouseService->holdKey(this, static_cast<std::uint32_t>(code));
}

void EditLayerObjectControl::armWatchIfNone() {
  if (getReleaseWatch() == 0) armReleaseWatch(Edit::kWatchControlKey);
}

void EditLayerObjectControl::repaintObjectRow(const std::shared_ptr<Edit::Object>& object) {
  if (isPlaced(object)) paintRow(object->layer);
}

// Hit tests.

std::shared_ptr<Edit::Object> EditLayerObjectControl::findObjectAt(std::int32_t x, std::int32_t y) const {
  if (y < 0) return {};
  const TimelineView v = view();
  const std::int32_t layer = v.layerAt(y);
  if (layer < 0 || layer >= static_cast<std::int32_t>(scene().layers.size())) return {};
  return scene().getLayerObjectList(layer).findObject(v.frameAt(x - 8), v.frameAt(x + 8));
}

std::int32_t EditLayerObjectControl::findSectionBoundary(const Edit::Object& object, std::int32_t x) const {
  const auto count = static_cast<std::int32_t>(object.boundaries.size());
  if (count == 0) return -1;
  const TimelineView v = view();
  const std::int32_t f = v.frameAt(x);
  const std::int32_t s = object.findSectionIndex(f);
  std::int32_t candidate = 1;
  if (s > 0) {
    candidate = s;
    if (s < count && std::abs(object.getPointFrame(s + 1) - f) < std::abs(object.getPointFrame(s) - f)) {
      candidate = s + 1;
    }
  }
  const std::int32_t frame = object.getPointFrame(candidate);
  return frame >= v.frameAt(x - 8) && frame <= v.frameAt(x + 8) ? candidate : -1;
}

EditLayerObjectControl::Hover EditLayerObjectControl::findHitPart(const std::shared_ptr<Edit::Object>& object,
                                                                  std::int32_t x) const {
  Hover hit{object, Part::Body, -1};
  if (scene().getLayerObjectList(object->layer).layer->lock) return hit;
  const TimelineView v = view();
  const std::int32_t b = findSectionBoundary(*object, x);
  const std::int32_t g = x - v.left(object->start);
  const std::int32_t h = v.left(object->end + 1) - x;
  if (g < 9 || h < 9) {
    if (b < 0) {
      hit.part = g < h ? Part::Start : Part::End;
      return hit;
    }
    const std::int32_t e = std::abs(v.left(object->getPointFrame(b)) - x);
    if (g < h && g < e) {
      hit.part = Part::Start;
    } else if (g >= h && h < e) {
      hit.part = Part::End;
    } else {
      hit = {object, Part::Boundary, b};
    }
    return hit;
  }
  if (b >= 0) hit = {object, Part::Boundary, b};
  return hit;
}

// Hover.

void EditLayerObjectControl::clearHover() {
  if (!hover.object) return;
  const std::shared_ptr<Edit::Object> old = std::exchange(hover.object, nullptr);
  hover = {};
  repaintObjectRow(old);
}

void EditLayerObjectControl::setHover(const Hover& next) {
  if (next.object == hover.object && next.part == hover.part && next.boundary == hover.boundary) return;
  if (hover.object && hover.object->layer != next.object->layer) clearHover();
  hover = next;
  repaintObjectRow(hover.object);
  retrackMouseHover();
}

void EditLayerObjectControl::procMouseMove(std::int32_t x, std::int32_t y) {
  pointer = Edit::TimelinePointer{x, y, 0, 0, owner.layerHeight};
  if (pressed) return;
  const std::shared_ptr<Edit::Object> object = findObjectAt(x, y);
  if (!object) {
    clearHover();
    return;
  }
  setHover(findHitPart(object, x));
  if (mouseService != nullptr && hover.part != Part::Body && !ctrlDown()) {
    mouseService->setCursor(Cursor::cursor(Cursor::CursorSizeWE));
  }
}

void EditLayerObjectControl::procMouseLeave() {
  pointer.reset();
  clearHover();
}

void EditLayerObjectControl::procMouseHover() {
  if (!isPlaced(hover.object) || hover.object->effects.empty()) return;
  Effect::EffectBase& first = *hover.object->effects.front();
  std::wstring text = Translate::translate(Translate::Table::Effect, first.name);
  const std::wstring shown = first.getDisplayName();
  if (shown != text) text += L" : " + shown;
  Window::ToolTips::showAtCursor(text, 3000);
}

// Presses.

void EditLayerObjectControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  const std::shared_ptr<Edit::Object> h = isPlaced(hover.object) ? hover.object : nullptr;
  if (h) {
    pressOnObject(h, x, y);
  } else {
    pressOnSpace(x, y);
  }
}

void EditLayerObjectControl::pressOnObject(const std::shared_ptr<Edit::Object>& h, std::int32_t x, std::int32_t y) {
  const bool ctrl = ctrlDown();
  const bool twice = mouseService != nullptr && mouseService->isDoubleClick();
  const Part part = hover.part;
  if (!ctrl) {
    if (!twice || scene().focusObject != h) {
      if ((editService->singleClickFocusLayerObject != 0) != twice) editService->setFocusObject(h);
    } else {
      editService->setFocusObject(nullptr);
    }
  } else if (twice) {
    ctrlDoubleClick(h, part);
  }
  if (part != Part::Body && !ctrl) {
    if (part == Part::Boundary) {
      editService->addSelectObject(h, true);
    } else {
      prepareEdgeSelection(h, part);
    }
    beginObjectDrag(part == Part::Start ? Drag::StartEdge : part == Part::End ? Drag::EndEdge : Drag::Boundary, x, y);
    if (mouseService != nullptr) mouseService->setCursor(Cursor::cursor(Cursor::CursorSizeWE));
    repaintObjectRow(h);
    return;
  }
  editService->selectObject(*this, h, editService->clickLayerObjectSelectGroup != 0);
  beginObjectDrag(Drag::Move, x, y);
}

void EditLayerObjectControl::ctrlDoubleClick(const std::shared_ptr<Edit::Object>& h, Part part) {
  Edit::Scene& s = scene();
  const auto objects = s.getLayerObjectList(h->layer).objects;
  for (const auto& object : objects) {
    const bool wanted = part == Part::Body || (part == Part::Start && object->start < h->start) ||
                        (part == Part::End && object->end > h->end);
    if (wanted) s.selection.addGroup(object, s);
  }
  if (s.selection.objects.empty()) return;
  armWatchIfNone();
  if (eventService != nullptr) eventService->onChangeSelectObject();
}

void EditLayerObjectControl::prepareEdgeSelection(const std::shared_ptr<Edit::Object>& h, Part part) {
  Edit::Scene& s = scene();
  if (!s.selection.objects.empty()) return;
  s.selection.add(h, s);
  if (h->group) {
    const bool shift = shiftDown();
    for (const auto& member : Edit::Group::getObjectList(h->group, s)) {
      if (member->selected || s.getLayerObjectList(member->layer).layer->lock) continue;
      const bool same = part == Part::Start ? member->start == h->start : member->end == h->end;
      if (same || shift) s.selection.add(member, s);
    }
  }
  if (!s.selection.objects.empty() && eventService != nullptr) eventService->onChangeSelectObject();
}

void EditLayerObjectControl::pressOnSpace(std::int32_t x, std::int32_t y) {
  Edit::Scene& s = scene();
  pressFirstLayer = s.displayLayer;
  pressFirstFrame = s.displayFrame;
  if (ctrlDown()) {
    armWatchIfNone();
    drag = Drag::Band;
    bandX = x;
    bandY = y;
    if (mouseService != nullptr) mouseService->beginDrag(0, 0, Cursor::cursor(Cursor::CursorArrow));
    return;
  }
  const bool twice = mouseService != nullptr && mouseService->isDoubleClick();
  if (y < 0 && s.selectStartFrame >= 0 && s.selectEndFrame >= 0 && twice && !shiftDown()) {
    owner.setFrameRangeSelection(-1, -1);
    owner.timeGauge->procPaint();
    if (mouseService != nullptr) mouseService->markPressed();
    return;
  }
  drag = Drag::Frame;
  if (mouseService != nullptr) mouseService->beginDrag(0, 0, Cursor::cursor(Cursor::CursorArrow));
  owner.setFrameFromX(x);
}

void EditLayerObjectControl::procRButtonDown(std::int32_t x, std::int32_t y) {
  Edit::Scene& s = scene();
  drag = Drag::Pan;
  pressFirstLayer = s.displayLayer;
  pressFirstFrame = s.displayFrame;
  if (mouseService != nullptr) mouseService->beginDrag(x, y, Cursor::cursor(Cursor::CursorSizeAll));
}

// Gestures.

void EditLayerObjectControl::procMouseDrag(std::int32_t x, std::int32_t y) {
  dragMoved = true;
  switch (drag) {
    case Drag::Move:
      if (scene().selection.objects.empty()) {
        if (mouseService != nullptr) mouseService->setCursor(Cursor::cursor(Cursor::CursorNo));
      } else {
        moveStep(x, y);
      }
      break;
    case Drag::StartEdge:
    case Drag::EndEdge:
    case Drag::Boundary:
      edgeStep(view().frameAt(x) - dragFrame);
      break;
    case Drag::Frame: owner.setFrameFromX(x); break;
    case Drag::Band: bandStep(x, y); break;
    case Drag::Pan: panStep(x, y); break;
    case Drag::None: break;
  }
}

void EditLayerObjectControl::bandStep(std::int32_t x, std::int32_t y) {
  bandLeft = std::min(bandX, x);
  bandRight = std::max(bandX, x);
  bandTop = std::min(bandY, y);
  bandBottom = std::max(bandY, y);
  bandWidth = x - bandX;
  bandHeight = y - bandY;
  Edit::Scene& s = scene();
  const TimelineView v = view();
  const std::int32_t first = v.frameAt(std::max(bandLeft, 0));
  const std::int32_t last = v.frameAt(std::min(bandRight, fullRect.width));
  const std::int32_t top = s.displayLayer + std::max(bandTop, 0) / v.layerHeight;
  const std::int32_t bottom = s.displayLayer + std::min(bandBottom, fullRect.height) / v.layerHeight;
  for (std::int32_t layer = top; layer <= bottom && layer < static_cast<std::int32_t>(s.layers.size()); ++layer) {
    const Edit::LayerObjectList& list = s.getLayerObjectList(layer);
    for (auto it = list.lowerBoundByEnd(first); it != list.objects.end() && (*it)->start <= last; ++it) {
      if (!(*it)->selected) s.selection.add(*it, s);
    }
  }
  if (eventService != nullptr) eventService->onChangeSelectObject();
  procPaint();
}

void EditLayerObjectControl::panStep(std::int32_t dx, std::int32_t dy) {
  const TimelineView v = view();
  const std::int32_t layer =
      std::clamp(pressFirstLayer - dy / v.layerHeight, 0, std::max(0, owner.layerRange - owner.visibleLayerCount));
  const std::int32_t frame =
      std::clamp(pressFirstFrame - v.frames(dx), 0, std::max(0, owner.frameRange - owner.visibleFrameCount));
  owner.setView(layer, frame, scene().currentFrame);
}

void EditLayerObjectControl::procDragCancel() { finishDrag(false); }
void EditLayerObjectControl::procCaptureLost() { finishDrag(true); }
void EditLayerObjectControl::procKeyRelease() { finishDrag(true); }

void EditLayerObjectControl::finishDrag(bool clear) {
  Edit::Scene& s = scene();
  const bool bandErased = bandWidth != 0 && bandHeight != 0;
  bandWidth = bandHeight = 0;
  const Drag kind = drag;
  const bool changes = kind == Drag::Move || kind == Drag::StartEdge || kind == Drag::EndEdge || kind == Drag::Boundary;
  bool reclicked = false;
  if (changes && !dragMoved && s.selection.lastAlreadySelected != nullptr) {
    reclicked = true;
    Edit::Object* again = std::exchange(s.selection.lastAlreadySelected, nullptr);
    if (again->selected) s.selection.remove(again);
  }
  if (kind == Drag::StartEdge || kind == Drag::EndEdge) notifyEdges();
  if (kind == Drag::StartEdge || kind == Drag::EndEdge || kind == Drag::Boundary) Window::ToolTips::hide();
  if (changes && undoService != nullptr) undoService->commitUndo();
  drag = Drag::None;
  range = {};
  savedFrames.clear();
  const bool moved = dragMoved;
  dragMoved = false;
  if (clear) editService->clearSelectObject(*this);
  if (changes && moved && eventService != nullptr) eventService->onUpdateObject(nullptr);
  if (reclicked || bandErased) owner.updateView(-1);
}

// Wheel.

void EditLayerObjectControl::procMouseWheel(std::int32_t x, std::int32_t, std::int32_t delta) {
  Edit::Scene& s = scene();
  const TimelineView v = view();
  if (ctrlDown()) {
    owner.setFrameZoom(s.zoom.getSteppedZoom(delta > 0 ? 1 : -1), v.frameAt(x));
  } else if (owner.layerWheelMode != 0) {
    owner.setView(s.displayLayer + (delta > 0 ? -1 : 1), s.displayFrame, s.currentFrame);
  } else {
    const std::int32_t step = 1000000 / v.zoom;
    owner.setView(s.displayLayer, s.displayFrame + (delta > 0 ? -step : step), s.currentFrame);
  }
}

// Selection by the current frame.

void EditLayerObjectControl::selectObjectsAfterCurrentFrame() {
  Edit::Scene& s = scene();
  for (std::int32_t layer = 0; layer <= s.lastLayer; ++layer) {
    const Edit::LayerObjectList& list = s.getLayerObjectList(layer);
    if (list.layer->lock) continue;
    for (const auto& object : list.objects) {
      if (!object->selected && object->start >= s.currentFrame) s.selection.add(object, s);
    }
  }
  if (s.selection.objects.empty()) return;
  armWatchIfNone();
  if (eventService != nullptr) eventService->onChangeSelectObject();
}

void EditLayerObjectControl::selectObjectsBeforeCurrentFrame() {
  Edit::Scene& s = scene();
  for (std::int32_t layer = 0; layer <= s.lastLayer; ++layer) {
    const Edit::LayerObjectList& list = s.getLayerObjectList(layer);
    if (list.layer->lock) continue;
    for (const auto& object : list.objects) {
      if (!object->selected && object->end <= s.currentFrame) s.selection.add(object, s);
    }
  }
  if (s.selection.objects.empty()) return;
  armWatchIfNone();
  if (eventService != nullptr) eventService->onChangeSelectObject();
}

void EditLayerObjectControl::selectAllObjects() {
  Edit::Scene& s = scene();
  for (std::int32_t layer = 0; layer <= s.lastLayer; ++layer) {
    for (const auto& object : s.getLayerObjectList(layer).objects) s.selection.add(object, s);
  }
  if (s.selection.objects.empty()) return;
  armWatchIfNone();
  if (eventService != nullptr) eventService->onChangeSelectObject();
}

// File drops.

bool EditLayerObjectControl::procDragOver(std::int32_t x, std::int32_t, Window::DropInfo& info) {
  if (info.files.empty()) return false;
  if (!isObjectFile(info.files.front())) {
    eraseOverlay();
    Window::ToolTips::showAtCursor(kUnsupportedFileHint, 3000);
    return true;
  }
  std::int32_t frame = view().frameAt(x);
  std::int32_t distance = view().snapDistance();
  if (findSnapFrame(frame, distance)) frame += distance;
  drawGuideLine(frame);
  Window::ToolTips::showAtCursor(L"レイヤーに追加", 3000);
  return true;
}

bool EditLayerObjectControl::procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) {
  eraseOverlay();
  const TimelineView v = view();
  std::int32_t frame = v.frameAt(x);
  std::int32_t distance = v.snapDistance();
  if (findSnapFrame(frame, distance)) frame += distance;
  std::int32_t layer = v.layerAt(std::max(y, 0));
  Effect::EffectService* registry = Effect::EffectService::Get();
  for (const std::wstring& file : info.files) {
    if (hasExtension(file, L"object")) {
      editService->loadObjectAlias(file, layer++, frame);
      continue;
    }
    const wchar_t* name = registry != nullptr ? registry->getInputEffectName(file) : nullptr;
    if (name == nullptr || *name == 0) {
      Effect::postUnsupportedFile(file, 0);
      return false;
    }
    Edit::EditCommand::createObjectFromFile(name, layer++, frame, file);
  }
  return true;
}

void EditLayerObjectControl::procDragLeave() { eraseOverlay(); }

// The context menu.

void EditLayerObjectControl::procContextMenu(std::int32_t x, std::int32_t y) {
  Window::PopupMenu menu;
  fillContextMenu(menu, x, y);
  menu.show([this] { eraseOverlay(); });
}

}  // namespace Component
