#include "component/edit_component.h"

#include <algorithm>

#include "component/layer_header.h"
#include "component/layer_object.h"
#include "component/time_gauge.h"
#include "edit/neighbours.h"
#include "media/text_format.h"
#include "platform/ui/input.h"
#include "resource/resource_service.h"
#include "system/setting_service.h"
#include "window/window_service.h"

namespace Component {

namespace {

std::int32_t styleValue(const char* key, std::int32_t fallback) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->layoutSection.getValue(key).toInt(fallback) : fallback;
}

std::int32_t textHeight(Resource::TextFormatList::Index format) {
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  if (resources == nullptr) return 0;
  Resource::TextLayout text;
  text.layout.reset(Resource::TextLayout::create(resources->textFormats[format].get(), L"Ag"));
  return text.getSize().height;
}

bool isShiftDown() { return Platform::Ui::isKeyDown(Platform::Ui::VK_SHIFT); }

}  // namespace

// Painting reads.

EditComponent::PaintRead::PaintRead(EditComponent& owner) : owner_(owner) {
  if (owner_.readDepth_++ == 0 && !owner_.editService->isEditing()) owner_.read_.emplace(owner_.editService->beginRead());
}

EditComponent::PaintRead::~PaintRead() {
  if (--owner_.readDepth_ == 0) owner_.read_.reset();
}

// Construction.

EditComponent::EditComponent()
    : WindowClientRenderTarget("Window.edit", L"レイヤー編集", {0.2f, 0.7f, 0.5f, 1, 3, true}),
      timeGaugeHeight(styleValue("TimeGaugeHeight", 28)),
      layerHeaderWidth(styleValue("LayerHeaderWidth", 80)),
      layerHeight(std::max(1, styleValue("LayerHeight", 26))),
      scrollBarSize(styleValue("ScrollBarSize", 20)),
      container_(&bounds, &bounds, depth),
      layout(container_, 0, 0, 0, 0),
      corner(layout, 0, 0, layerHeaderWidth, timeGaugeHeight),
      sceneButton(layout, *this),
      zoomGauge(container_, 0, -scrollBarSize, layerHeaderWidth, 0),
      verticalBar(container_, -scrollBarSize, 0, scrollBarSize),
      horizontalBar(layout, layerHeaderWidth, -scrollBarSize, -scrollBarSize, scrollBarSize) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  }
  installed_.install(Edit::neighbours().isZoomStep, &Edit::FrameZoom::isTableStep);
  installed_.install(Edit::neighbours().timeline, &port_);
  corner.fillBrush = &windowService->brushSet[Window::WindowBrushSet::Background];
  timeGauge = std::make_unique<TimeGaugeControl>(container_, *this);
  layerHeader = std::make_unique<EditLayerHeaderControl>(container_, *this);
  objectArea = std::make_unique<EditLayerObjectControl>(container_, *this);
  layerHeader->repaintRow = [this](std::int32_t row) {
    DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
    PaintRead read(*this);
    objectArea->paintRow(row);
    layerHeader->paintHeaderRow(row);
  };
  verticalBar.onChange = [this](Control::ScrollBarControl&, std::int32_t position) {
    const Edit::Scene& s = scene();
    setView(std::clamp(position, 0, std::max(0, layerRange - visibleLayerCount)), s.displayFrame, s.currentFrame);
  };
  horizontalBar.onChange = [this](Control::ScrollBarControl&, std::int32_t position) {
    const Edit::Scene& s = scene();
    setView(s.displayLayer, std::clamp(position, 0, std::max(0, frameRange - visibleFrameCount)), s.currentFrame);
  };
  zoomGauge.onChange = [this](Control::ZoomGaugeControl&, std::int32_t value) {
    Edit::FrameZoom zoom;
    zoom.isStep = &Edit::FrameZoom::isTableStep;
    zoom.set(value);
    setFrameZoom(zoom, scene().currentFrame);
  };
  Edit::FrameZoom zoom;
  zoom.isStep = &Edit::FrameZoom::isTableStep;
  zoomGauge.zoom = zoom;
  sceneButton.text = scene().name;
  // Three whole layers, and beside their headers room for objects four
  // header columns wide (the layout values grow with the screen's scale).
  minimumSize = {5 * layerHeaderWidth + scrollBarSize, timeGaugeHeight + 3 * layerHeight + scrollBarSize};
  computeTextOffsets();
  registerListeners();
  container_.updateLayout();
}

EditComponent::~EditComponent() = default;

std::optional<Edit::TimelinePointer> EditComponent::Port::getPointer() { return owner_.objectArea->pointer; }

void EditComponent::Port::repaintObjectArea() { owner_.redraw({.request = true}); }

void EditComponent::computeTextOffsets() {
  headerTextOffset = (layerHeight - textHeight(Resource::TextFormatList::LayerObject)) / 2;
  objectTextOffset = 6 + (layerHeight - 6 - textHeight(Resource::TextFormatList::LayerObject)) / 2;
}

void EditComponent::registerListeners() {
  if (eventService == nullptr) return;
  eventService->onChangeFrame.add([this](int frame) { onCurrentFrameChanged(frame); });
  eventService->onUpdateObject.add([this](Event::ObjectRef) { updateView(-1); });
  eventService->onChangeScene.add([this](int) { onSceneChanged(); });
  eventService->onRenderVideo.add([this](Render::RenderTaskType type, int frame) {
    if (type == Render::RenderTaskType::Playback) onPlaybackFrame(frame);
  });
  eventService->onChangePlayState.add([this](bool playing) {
    if (playing) return;
    objectArea->eraseOverlay();
    objectArea->procPaint();
  });
}

TimelineView EditComponent::view() const {
  const Edit::Scene& s = scene();
  return {s.zoom.value > 0 ? s.zoom.value : 10000, s.displayFrame, s.displayLayer, layerHeight};
}

std::int32_t EditComponent::objectAreaWidth() const { return objectArea->fullRect.width; }
std::int32_t EditComponent::objectAreaHeight() const { return objectArea->fullRect.height; }

// Painting.

void EditComponent::procPaint() {
  if (bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  PaintRead read(*this);
  paintChildren();
}

void EditComponent::paintLayerRow(Window::WindowControlRenderTarget& control, std::int32_t layer,
                                  const std::function<void()>& draw) {
  const TimelineView v = view();
  if (layer < v.firstLayer || layer >= v.firstLayer + visibleLayerCount || !control.isDrawable()) return;
  const Window::Rect& full = control.fullRect;
  const Window::Rect& shown = control.visibleRect;
  const std::int32_t top = full.y + v.rowTop(layer);
  const std::int32_t clipTop = std::max(top, shown.y);
  const std::int32_t clipBottom = std::min(top + v.layerHeight, shown.y + shown.height);
  if (clipBottom <= clipTop) return;
  PaintRead read(*this);
  DrawScope scope(control, shown.x, clipTop, shown.x + shown.width, clipBottom, true);
  control.origin = {full.x, top};
  draw();
}

void EditComponent::paintChildren() {
  corner.procPaint();
  sceneButton.procPaint();
  timeGauge->procPaint();
  layerHeader->procPaint();
  objectArea->procPaint();
  zoomGauge.procPaint();
  verticalBar.procPaint();
  horizontalBar.procPaint();
}

void EditComponent::procMove() {
  container_.updateLayout();
  setDisplayLayer(scene().displayLayer, true);
  setDisplayFrame(scene().displayFrame, true);
  setZoom(scene().zoom);
  container_.updateLayout();
}

// The view.

std::int32_t EditComponent::computeVisibleLayers() const {
  const std::int32_t q = (bounds.height - timeGaugeHeight - scrollBarSize) / layerHeight;
  return q < 0 ? 0 : q + 1;
}

std::int32_t EditComponent::computeVisibleFrames() const {
  const std::int64_t width = bounds.width - layerHeaderWidth - scrollBarSize;
  const std::int64_t frames = width * 10000 / view().zoom + 1;
  return width <= 0 || frames <= 0 ? 0 : static_cast<std::int32_t>(frames);
}

bool EditComponent::setDisplayLayer(std::int32_t layer, bool force) {
  Edit::Scene& s = scene();
  visibleLayerCount = computeVisibleLayers();
  const std::int32_t wanted = std::max(visibleLayerCount, visibleLayerCount / 2 + s.lastLayer);
  if (layerRange < wanted || force) layerRange = wanted;
  s.displayLayer = std::clamp(layer, 0, std::max(0, layerRange - visibleLayerCount));
  if (verticalBar.windowStart == s.displayLayer && verticalBar.maximum == layerRange &&
      verticalBar.windowEnd == s.displayLayer + visibleLayerCount) {
    return false;
  }
  verticalBar.maximum = layerRange;
  verticalBar.setPosition(s.displayLayer, s.displayLayer + visibleLayerCount);
  return true;
}

bool EditComponent::setDisplayFrame(std::int32_t frame, bool force) {
  Edit::Scene& s = scene();
  visibleFrameCount = computeVisibleFrames();
  const std::int32_t wanted = std::max(visibleFrameCount, visibleFrameCount / 2 + s.lastFrame);
  if (frameRange < wanted || force) frameRange = wanted;
  const std::int32_t first = std::clamp(frame, 0, std::max(0, frameRange - visibleFrameCount));
  if (first != s.displayFrame || visibleFrameCount != s.visibleFrameCount) {
    s.displayFrame = first;
    s.visibleFrameCount = visibleFrameCount;
    if (eventService != nullptr) eventService->onChangeDisplayFrame(first, visibleFrameCount);
  }
  if (horizontalBar.windowStart == first && horizontalBar.maximum == frameRange &&
      horizontalBar.windowEnd == first + visibleFrameCount) {
    return false;
  }
  horizontalBar.maximum = frameRange;
  horizontalBar.setPosition(first, first + visibleFrameCount);
  horizontalBar.step = 100;
  return true;
}

void EditComponent::setZoom(const Edit::FrameZoom& zoom) {
  Edit::Scene& s = scene();
  s.zoom.isStep = &Edit::FrameZoom::isTableStep;
  s.zoom.set(zoom.value);
  zoomGauge.zoom = s.zoom;
  zoomGauge.litCount = Edit::FrameZoom::stepIndex(s.zoom.value);
  setDisplayFrame(s.displayFrame, false);
}

void EditComponent::setFrameZoom(const Edit::FrameZoom& zoom, std::int32_t frame) {
  const TimelineView old = view();
  setZoom(zoom);
  const std::int32_t pixel = old.left(frame);
  setDisplayFrame(frame - view().frames(pixel), false);
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  PaintRead read(*this);
  zoomGauge.procPaint();
  horizontalBar.procPaint();
  timeGauge->procPaint();
  objectArea->procPaint();
}

void EditComponent::setView(std::int32_t layer, std::int32_t frame, std::int32_t currentFrame) {
  const bool l = setDisplayLayer(layer, false);
  const bool f = setDisplayFrame(frame, false);
  Edit::Scene& s = scene();
  const std::int32_t current = std::clamp(currentFrame, 0, std::max(0, s.lastFrame));
  const bool moved = current != s.currentFrame;
  if (moved) {
    s.currentFrame = current;
    updateFrameRangeSelection(current);
  }
  if (l || f || moved) redraw({false, l, f, moved, -1});
}

void EditComponent::updateView(std::int32_t layer) {
  Edit::Scene& s = scene();
  const bool l = setDisplayLayer(s.displayLayer, true);
  const bool f = setDisplayFrame(s.displayFrame, true);
  if (s.currentFrame > s.lastFrame || s.currentFrame < 0) {
    s.currentFrame = s.currentFrame < 0 ? 0 : s.lastFrame;
    updateFrameRangeSelection(s.currentFrame);
  }
  redraw({true, l, f, true, layer});
}

void EditComponent::redraw(const Redraw& what) {
  if (bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  PaintRead read(*this);
  if (what.layerView) {
    verticalBar.procPaint();
    layerHeader->procPaint();
  }
  if (what.layerView || what.frameView || what.cursor) {
    horizontalBar.procPaint();
    timeGauge->procPaint();
    objectArea->procPaint();
  } else if (what.request) {
    if (what.row < 0) objectArea->procPaint();
    else objectArea->paintRow(what.row);
  }
  lastDrawnFrame = scene().currentFrame;
}

void EditComponent::updateFrameRangeSelection(std::int32_t frame) {
  Edit::Scene& s = scene();
  if (editService->moveFrameSelectRangeMode == 0 || !isShiftDown()) {
    s.rangeAnchorFrame = frame;
    return;
  }
  setFrameRangeSelection(std::min(s.rangeAnchorFrame, frame), std::max(s.rangeAnchorFrame, frame));
}

void EditComponent::setFrameRangeSelection(std::int32_t start, std::int32_t end) {
  Edit::Scene& s = scene();
  if (s.selectStartFrame == start && s.selectEndFrame == end) return;
  s.selectStartFrame = start;
  s.selectEndFrame = end;
  if (eventService != nullptr) eventService->onChangeSelectFrame(start, end);
}

void EditComponent::setFrameFromX(std::int32_t x) {
  Edit::Scene& s = scene();
  const TimelineView v = view();
  const std::int32_t target = v.frameAt(x);
  if (target == s.currentFrame) return;
  std::int32_t first = s.displayFrame;
  const std::int32_t width = objectAreaWidth();
  if (x < 0) {
    first = std::max(0, first - v.frames(-x));
  } else if (x >= width) {
    first = std::min(frameRange - visibleFrameCount, first + v.frames(x - width + 1));
  }
  setView(s.displayLayer, first, target);
  editService->setCurrentFrame(s.currentFrame);
}

// Listeners.

void EditComponent::onCurrentFrameChanged(std::int32_t frame) {
  if (frame == lastDrawnFrame) return;
  Edit::Scene& s = scene();
  updateFrameRangeSelection(frame);
  if (frame < s.displayFrame || frame > s.displayFrame + visibleFrameCount) {
    setDisplayFrame(frame - visibleFrameCount / 2, false);
  }
  if (bounds.width > 0 && bounds.height > 0) {
    DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
    PaintRead read(*this);
    horizontalBar.procPaint();
    timeGauge->procPaint();
    objectArea->procPaint();
  }
  lastDrawnFrame = frame;
}

void EditComponent::onPlaybackFrame(std::int32_t frame) {
  Edit::Scene& s = scene();
  if (bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  PaintRead read(*this);
  if (frame < s.displayFrame || frame > s.displayFrame + visibleFrameCount) {
    setDisplayFrame(frame, false);
    horizontalBar.procPaint();
    timeGauge->procPaint();
    objectArea->procPaint();
  } else if (objectArea->overlaySaved) {
    objectArea->eraseOverlay();
  } else {
    objectArea->procPaint();
  }
  objectArea->drawPlayerCursor();
}

void EditComponent::onSceneChanged() {
  Edit::Scene& s = scene();
  setZoom(s.zoom);
  setDisplayLayer(s.displayLayer, true);
  setDisplayFrame(s.displayFrame, true);
  sceneButton.text = s.name;
  s.rangeAnchorFrame = s.currentFrame;
  procPaint();
}

}  // namespace Component
