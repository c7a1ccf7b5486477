// The object area's gestures that change objects: moving the selection
// across frames and layers, moving the start or end edge of the selected
// objects, moving one section boundary, and snapping. A drag records one
// snapshot per selected object when it starts; each step changes the
// objects in its own update section; the end of the press commits the
// snapshots as one undo step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "system/string_util.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {

namespace {

namespace Ui = Platform::Ui;
using Cursor = Window::WindowMouseService;

constexpr std::int32_t kNoLimit = 2000000000;

bool shiftDown() { return Ui::isKeyDown(Ui::VK_SHIFT); }

// The objects before and after one on its layer, by start.
const Edit::Object* previousOnLayer(const Edit::Scene& scene, const Edit::Object& object) {
  const Edit::LayerObjectList& list = scene.getLayerObjectList(object.layer);
  const Edit::Object* previous = nullptr;
  for (const auto& other : list.objects) {
    if (other->start >= object.start) break;
    previous = other.get();
  }
  return previous;
}

const Edit::Object* nextOnLayer(const Edit::Scene& scene, const Edit::Object& object) {
  const Edit::LayerObjectList& list = scene.getLayerObjectList(object.layer);
  const auto it = list.upperBoundByStart(object.start);
  return it != list.objects.end() ? it->get() : nullptr;
}

void markChanged(Edit::Scene& scene, const Edit::Object& object) {
  Edit::LayerObjectList& list = scene.getLayerObjectList(object.layer);
  list.markOrderChanged(object);
  if (object.control) list.markControlChanged();
}

// The flags of every step that changes objects' frames.
Edit::UpdateSection beginStep(Edit::EditService& edit, bool layers) {
  Edit::UpdateSection section = edit.beginUpdate();
  section.layersChanged = layers;
  section.sectionReset = true;
  section.timeWindow = true;
  return section;
}

}  // namespace

// The start.

void EditLayerObjectControl::beginObjectDrag(Drag kind, std::int32_t x, std::int32_t y) {
  Edit::Scene& s = scene();
  const TimelineView v = view();
  drag = kind;
  subMode = 0;
  dragMoved = false;
  pressFirstLayer = s.displayLayer;
  pressFirstFrame = s.displayFrame;
  pressLayer = dragLayer = v.layerAt(y);
  pressFrame = dragFrame = v.frameAt(x);
  if (undoService != nullptr) {
    undoService->beginUndo();
    for (const auto& object : s.selection.objects) undoService->pushObjectUndoUpdate(object);
  }
  Edit::ObjectList selected;
  selected.objects = s.selection.objects;
  range = {};
  Edit::ObjectListRange::calcRange(range, selected);
  if (kind == Drag::Boundary && shiftDown() && hover.object && hover.boundary >= 1) {
    subMode = x < v.left(hover.object->getPointFrame(hover.boundary)) ? 1 : 2;
  }
  savedFrames.clear();
  for (const auto& object : s.selection.objects) {
    if (kind == Drag::StartEdge) savedFrames.push_back(object->start);
    if (kind == Drag::EndEdge) savedFrames.push_back(object->end);
  }
  if (mouseService != nullptr) {
    mouseService->beginDrag(0, 0, Cursor::cursor(kind == Drag::Move ? Cursor::CursorArrow : Cursor::CursorSizeWE));
  }
  if (kind != Drag::Move) showTimeTip();
}

// Moves.

void EditLayerObjectControl::moveStep(std::int32_t x, std::int32_t y) {
  Edit::Scene& s = scene();
  const TimelineView v = view();
  std::int32_t dl = (y - 3) / v.layerHeight + s.displayLayer - dragLayer;
  std::int32_t df = v.frameAt(x) - dragFrame;
  snapDrag(df);
  if (shiftDown()) {
    const std::int64_t g = std::abs(static_cast<std::int64_t>(dragFrame) + df - pressFrame);
    const std::int64_t k = std::abs(dl + dragLayer - pressLayer);
    if ((g * v.zoom + 5000) / 10000 < k * v.layerHeight) {
      df = pressFrame - dragFrame;
    } else {
      dl = pressLayer - dragLayer;
    }
  }
  const std::int32_t height = fullRect.height, width = fullRect.width;
  if (y < 0) {
    s.displayLayer = std::max(0, s.displayLayer - (-y) / v.layerHeight);
  } else if (y >= height - v.layerHeight) {
    s.displayLayer = std::min(std::max(0, owner.layerRange - owner.visibleLayerCount),
                              s.displayLayer + (y + v.layerHeight - height) / v.layerHeight + 1);
  }
  if (x < 0) {
    s.displayFrame = std::max(0, s.displayFrame - v.frames(-x));
  } else if (x >= width) {
    s.displayFrame = std::min(std::max(0, owner.frameRange - owner.visibleFrameCount), s.displayFrame + v.frames(x - width + 1));
  }
  applyMove(dl, df);
}

bool EditLayerObjectControl::placeSelection(std::int32_t layerOffset, std::int32_t requested,
                                            std::int32_t& placed) const {
  const Edit::Scene& s = scene();
  // The most extreme next candidate that a collision at offset t asks for;
  // t itself when nothing collides.
  const auto search = [&](std::int64_t t, bool leftwards) {
    std::int64_t next = t;
    for (const auto& [layer, block] : range.layers) {
      const Edit::LayerObjectList& list = s.getLayerObjectList(layer + layerOffset);
      const std::int64_t a = block.start + t, b = block.end + t;
      for (auto it = list.lowerBoundByEnd(static_cast<std::int32_t>(std::max<std::int64_t>(a, INT32_MIN)));
           it != list.objects.end() && (*it)->start <= b; ++it) {
        if ((*it)->selected) continue;
        next = leftwards ? std::min(next, (*it)->start - 1 - static_cast<std::int64_t>(block.end))
                         : std::max(next, (*it)->end + 1 - static_cast<std::int64_t>(block.start));
      }
    }
    return next;
  };
  const std::int64_t leftLimit = std::max<std::int64_t>(-static_cast<std::int64_t>(range.startFrame),
                                                        static_cast<std::int64_t>(s.displayFrame) - range.endFrame);
  const std::int64_t rightLimit =
      static_cast<std::int64_t>(s.displayFrame) + owner.visibleFrameCount - range.startFrame;
  std::optional<std::int64_t> left, right;
  for (std::int64_t t = requested;;) {
    if (t <= leftLimit && t != requested) break;
    if (t < leftLimit) break;
    const std::int64_t next = search(t, true);
    if (next == t) {
      if (t != leftLimit || t == requested) left = t;
      break;
    }
    t = next;
  }
  for (std::int64_t t = requested;;) {
    if (t >= rightLimit && t != requested) break;
    if (t > rightLimit) break;
    const std::int64_t next = search(t, false);
    if (next == t) {
      if (t != rightLimit || t == requested) right = t;
      break;
    }
    t = next;
  }
  if (!left && !right) return false;
  if (left && right) {
    placed = static_cast<std::int32_t>(requested - *left < *right - requested ? *left : *right);
  } else {
    placed = static_cast<std::int32_t>(left ? *left : *right);
  }
  return true;
}

void EditLayerObjectControl::applyMove(std::int32_t dl, std::int32_t df) {
  Edit::Scene& s = scene();
  if (s.selection.objects.empty()) return;
  const std::int32_t shifted = dragLayer - pressLayer;
  if (dl > 0) {
    const std::int32_t over = shifted + range.maxLayer + dl - (owner.layerRange - 1);
    if (over > 0) dl = std::max(0, dl - over);
  } else if (dl < 0) {
    const std::int32_t under = shifted + range.minLayer + dl;
    if (under < 0) dl = std::min(0, dl - under);
  }
  if (dl == 0 && df == 0) return;
  const std::int32_t moved = dragFrame - pressFrame;
  if (df < 0) {
    const std::int32_t earliest = moved + range.startFrame + df;
    if (earliest < 0) df = std::min(0, df - earliest);
  }
  const std::int32_t requested = df;
  for (;;) {
    std::int32_t placed = 0;
    if (placeSelection(shifted + dl, moved + df, placed)) {
      df = placed - moved;
      break;
    }
    if (dl != 0) {
      dl += dl > 0 ? -1 : 1;
      df = requested;
      continue;
    }
    df = 0;
    break;
  }
  if (dl == 0 && df == 0) {
    owner.setView(s.displayLayer, s.displayFrame, s.currentFrame);
    return;
  }
  const std::int32_t lastFrame = s.lastFrame;
  const std::vector<std::shared_ptr<Edit::Object>> selected = s.selection.objects;
  {
    Edit::UpdateSection section = beginStep(*editService, true);
    for (const auto& object : selected) {
      if (dl != 0) section.getScene().insertObject(object, object->layer + dl);
      object->start += df;
      object->end += df;
      markChanged(section.getScene(), *object);
    }
  }
  dragLayer += dl;
  dragFrame += df;
  const bool whole = dl != 0 || range.minLayer != range.maxLayer || s.lastFrame != lastFrame ||
                     s.selection.controlSelected;
  owner.updateView(whole ? -1 : selected.front()->layer);
}

// Edges and boundaries.

void EditLayerObjectControl::edgeStep(std::int32_t delta) {
  snapDrag(delta);
  std::int32_t applied = 0;
  if (drag == Drag::StartEdge) applied = changeStartEdge(delta);
  if (drag == Drag::EndEdge) applied = changeEndEdge(delta);
  if (drag == Drag::Boundary) applied = changeBoundary(delta);
  dragFrame += applied;
  showTimeTip();
}

void EditLayerObjectControl::afterObjectChange(bool whole, std::int32_t oldLastFrame) {
  Edit::Scene& s = scene();
  const auto& selected = s.selection.objects;
  if (whole || selected.size() != 1 || s.selection.controlSelected || s.lastFrame != oldLastFrame) {
    owner.updateView(-1);
  } else {
    owner.updateView(selected.front()->layer);
  }
}

std::int32_t EditLayerObjectControl::changeStartEdge(std::int32_t delta) {
  Edit::Scene& s = scene();
  const std::vector<std::shared_ptr<Edit::Object>> selected = s.selection.objects;
  if (selected.empty()) return 0;
  const auto clampFor = [&s](const Edit::Object& o, std::int32_t d) {
    if (d < 0) {
      const Edit::Object* previous = previousOnLayer(s, o);
      return std::max(d, (previous != nullptr ? previous->end + 1 : 0) - o.start);
    }
    return std::min(d, o.boundaries.empty() ? o.end - o.start : o.boundaries.front() - 1);
  };
  const std::int32_t d = clampFor(*selected.front(), delta);
  if (d == 0) return 0;
  const std::int32_t lastFrame = s.lastFrame;
  {
    Edit::UpdateSection section = beginStep(*editService, true);
    for (const auto& object : selected) {
      const std::int32_t dd = object == selected.front() ? d : clampFor(*object, d);
      object->start += dd;
      for (std::int32_t& offset : object->boundaries) offset -= dd;
      markChanged(section.getScene(), *object);
    }
  }
  afterObjectChange(false, lastFrame);
  return d;
}

std::int32_t EditLayerObjectControl::changeEndEdge(std::int32_t delta) {
  Edit::Scene& s = scene();
  const std::vector<std::shared_ptr<Edit::Object>> selected = s.selection.objects;
  if (selected.empty()) return 0;
  const auto clampFor = [&s](const Edit::Object& o, std::int32_t d) {
    if (d > 0) {
      const Edit::Object* next = nextOnLayer(s, o);
      return next != nullptr ? std::min(d, next->start - 1 - o.end) : d;
    }
    const std::int32_t lowest = o.boundaries.empty() ? o.start : o.start + o.boundaries.back() + 1;
    return std::max(d, lowest - o.end);
  };
  const std::int32_t d = clampFor(*selected.front(), delta);
  if (d == 0) return 0;
  const std::int32_t lastFrame = s.lastFrame;
  {
    Edit::UpdateSection section = beginStep(*editService, true);
    for (const auto& object : selected) {
      object->end += object == selected.front() ? d : clampFor(*object, d);
      markChanged(section.getScene(), *object);
    }
  }
  afterObjectChange(false, lastFrame);
  return d;
}

std::int32_t EditLayerObjectControl::changeBoundary(std::int32_t delta) {
  Edit::Scene& s = scene();
  if (s.selection.objects.size() != 1 || !hover.object || hover.boundary < 1) return 0;
  const std::shared_ptr<Edit::Object> object = s.selection.objects.front();
  if (object != hover.object) return 0;
  const auto i = static_cast<std::size_t>(hover.boundary);
  const std::size_t count = object->boundaries.size();
  if (i > count) return 0;
  const std::int32_t at = object->getPointFrame(hover.boundary);
  // Limits of the boundary's move so that no two section points meet.
  std::int32_t low = object->getPointFrame(hover.boundary - 1) + 1 - at;
  std::int32_t high = (i < count ? object->getPointFrame(hover.boundary + 1) - 1 : object->end - 1) - at;
  if (subMode == 1) {
    const Edit::Object* previous = previousOnLayer(s, *object);
    low = (previous != nullptr ? previous->end + 1 : 0) - object->start;
  } else if (subMode == 2) {
    const Edit::Object* next = nextOnLayer(s, *object);
    high = next != nullptr ? next->start - 1 - object->end : kNoLimit;
  }
  const std::int32_t d = std::clamp(delta, std::min(low, 0), std::max(high, 0));
  if (d == 0) return 0;
  const std::int32_t lastFrame = s.lastFrame;
  {
    Edit::UpdateSection section = beginStep(*editService, subMode != 0);
    std::vector<std::int32_t>& offsets = object->boundaries;
    if (subMode == 0) {
      offsets[i - 1] += d;
    } else if (subMode == 1) {
      object->start += d;
      for (std::size_t k = i; k < count; ++k) offsets[k] -= d;
    } else {
      for (std::size_t k = i - 1; k < count; ++k) offsets[k] += d;
      object->end += d;
    }
    if (subMode != 0) markChanged(section.getScene(), *object);
  }
  afterObjectChange(false, lastFrame);
  return d;
}

// Arrow keys nudge the gesture by one frame.

bool EditLayerObjectControl::procDragKey(std::uint32_t key) {
  if (key != Ui::VK_LEFT && key != Ui::VK_RIGHT) return false;
  const std::int32_t d = key == Ui::VK_LEFT ? -1 : 1;
  dragMoved = true;
  switch (drag) {
    case Drag::Move: applyMove(0, d); return true;
    case Drag::StartEdge: dragFrame += changeStartEdge(d); break;
    case Drag::EndEdge: dragFrame += changeEndEdge(d); break;
    case Drag::Boundary: dragFrame += changeBoundary(d); break;
    default: return false;
  }
  showTimeTip();
  return true;
}

// Snapping.

bool EditLayerObjectControl::findSnapFrame(std::int32_t frame, std::int32_t& distance) const {
  const Edit::Scene& s = scene();
  const std::int32_t r = std::abs(distance);
  std::int64_t best = r;
  std::int32_t target = 0;
  bool found = false;
  const auto consider = [&](std::int64_t candidate) {
    const std::int64_t away = std::abs(candidate - frame);
    if (away >= best) return;
    best = away;
    target = static_cast<std::int32_t>(candidate);
    found = true;
  };
  for (std::int32_t layer = 0; layer <= s.lastLayer; ++layer) {
    const Edit::LayerObjectList& list = s.getLayerObjectList(layer);
    for (auto it = list.lowerBoundByEnd(frame - r); it != list.objects.end() && (*it)->start <= frame + r; ++it) {
      const Edit::Object& object = **it;
      if (object.selected) continue;
      consider(object.start);
      for (const std::int32_t offset : object.boundaries) consider(static_cast<std::int64_t>(object.start) + offset);
      consider(static_cast<std::int64_t>(object.end) + 1);
    }
  }
  if (owner.tempoGrid != 0) {
    const TempoGrid grid = TempoGrid::compute(s, view().zoom);
    if (grid.exists()) consider(grid.lineFrame(grid.nearestLine(frame)));
  }
  consider(s.currentFrame);
  if (found) distance = target - frame;
  return found;
}

void EditLayerObjectControl::snapDrag(std::int32_t& delta) const {
  if (!hover.object || editService->layerObjectMoveSnap == 0) return;
  const Edit::Object& o = *hover.object;
  const std::int32_t reach = view().snapDistance();
  std::int32_t probe = 0;
  switch (drag) {
    case Drag::Move:
    case Drag::StartEdge: probe = o.start + delta; break;
    case Drag::EndEdge: probe = o.end + 1 + delta; break;
    case Drag::Boundary:
      if (hover.boundary < 1) return;
      probe = o.getPointFrame(hover.boundary) + delta;
      break;
    default: return;
  }
  std::int32_t correction = 0;
  bool found = false;
  std::int32_t distance = reach;
  if (findSnapFrame(probe, distance)) {
    correction = distance;
    found = true;
  }
  if (drag == Drag::Move) {
    std::int32_t second = found ? std::abs(correction) : reach;
    if (findSnapFrame(o.end + 1 + delta, second)) {
      correction = second;
      found = true;
    }
  }
  if (found) delta += correction;
}

// Feedback.

void EditLayerObjectControl::showTimeTip() {
  if (owner.showMoveObjectTime == 0 || !hover.object || hover.part == Part::Body) return;
  const Edit::Object& o = *hover.object;
  const Edit::Scene& s = scene();
  std::int32_t b = o.start;
  if (hover.part == Part::End) b = o.end + 1;
  if (hover.part == Part::Boundary && hover.boundary >= 1) b = o.getPointFrame(hover.boundary);
  const auto seconds = [&s](std::int64_t frames) {
    return s.rate > 0 ? static_cast<double>(frames) * s.scale / s.rate : 0.0;
  };
  wchar_t absolute[System::kTimeBufferSize];
  System::formatTimeCentiseconds(absolute, seconds(b));
  const double relative = seconds(static_cast<std::int64_t>(b) - o.start);
  const double magnitude = std::fabs(relative);
  const auto whole = static_cast<long long>(magnitude);
  const std::wstring text = System::formatString(
      L"%s ( %s%02lld:%02d.%02d )", absolute, relative < 0 ? L"-" : L"", whole / 60, static_cast<int>(whole % 60),
      static_cast<int>(static_cast<long long>(magnitude * 100) % 100));
  Ui::POINT point{fullRect.x + view().left(b), fullRect.y + view().rowTop(o.layer) + view().layerHeight + 3};
  if (Window::WindowService* windows = Window::WindowService::Get()) Ui::clientToScreen(windows->getWindow(), &point);
  Window::ToolTips::show(point, text, 0);
}

void EditLayerObjectControl::notifyEdges() {
  Edit::Scene& s = scene();
  const std::vector<std::shared_ptr<Edit::Object>> selected = s.selection.objects;
  if (selected.size() != savedFrames.size() || selected.empty()) return;
  // Inputs that keep their media aligned do it as part of the drag.
  Edit::UpdateSection section = editService->beginGestureStep();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const auto& object = selected[i];
    if (object->effects.empty() || object->effects.front()->kind != Effect::kInput) continue;
    Effect::NotifyEvent event;
    event.code = drag == Drag::StartEdge ? Effect::kNotifyStartMoved : Effect::kNotifyEndMoved;
    event.section = &section;
    event.object = object.get();
    event.effect = object->effects.front();
    event.value = savedFrames[i];
    event.effect->notifyEvent(event);
  }
}

}  // namespace Component
