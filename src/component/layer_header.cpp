#include "component/layer_header.h"

#include <algorithm>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "control/widget_paint.h"
#include "edit/neighbours.h"
#include "edit/object_undo.h"
#include "platform/ui/input.h"
#include "resource/resource_service.h"
#include "system/log.h"
#include "undo/undo_item.h"
#include "window/menu.h"

namespace Component {

namespace {

namespace Ui = Platform::Ui;
using Brushes = Window::WindowBrushSet;
using Cursor = Window::WindowMouseService;

float f(std::int32_t v) { return static_cast<float>(v); }

// A snapshot of a layer record's index (its place, or -1 when absent).
template <typename U>
std::unique_ptr<Undo::UndoItem> layerSnapshot(const std::shared_ptr<Edit::Layer>& layer, bool absentBefore) {
  auto item = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, U>>(layer);
  item->storeBefore();
  if (absentBefore) item->before.index = -1;
  return item;
}

}  // namespace

EditLayerHeaderControl::EditLayerHeaderControl(Window::WindowControlContainer& container, EditComponent& owner)
    : WindowControlRenderTarget(container, 0, owner.timeGaugeHeight, owner.layerHeaderWidth, -owner.scrollBarSize),
      owner(owner) {
  acceptsContextMenu = true;
  acceptsRightButton = true;
  acceptsWheel = true;
  if (eventService != nullptr) eventService->onUpdateLayer.add([this] { procPaint(); });
}

// Hover and presses.

void EditLayerHeaderControl::setHoverLayer(std::int32_t layer) {
  if (layer == hoverLayer) return;
  const std::int32_t old = std::exchange(hoverLayer, -1);
  if (old >= 0 && repaintRow) repaintRow(old);
  hoverLayer = layer;
  if (layer >= 0 && repaintRow) repaintRow(layer);
}

void EditLayerHeaderControl::procMouseMove(std::int32_t, std::int32_t y) {
  if (pressed) return;
  setHoverLayer(owner.view().layerAt(std::max(y, 0)));
}

void EditLayerHeaderControl::procMouseLeave() {
  if (!pressed) setHoverLayer(-1);
}

void EditLayerHeaderControl::procLButtonDown(std::int32_t, std::int32_t) {
  if (hoverLayer < 0 || mouseService == nullptr) return;
  reordering = false;
  static const Cursor::MouseCursor kReorder{32652, true};
  mouseService->beginDrag(0, 0, &kReorder);
  if (repaintRow) repaintRow(hoverLayer);
}

void EditLayerHeaderControl::procLButtonUp(std::int32_t, std::int32_t) {
  if (hoverLayer < 0 || (mouseService != nullptr && mouseService->thresholdPassed)) return;
  if (!Ui::isKeyDown(Ui::VK_CONTROL)) {
    toggleLayerHide(hoverLayer);
    return;
  }
  Edit::Scene& s = owner.scene();
  for (const auto& object : s.getLayerObjectList(hoverLayer).objects) editService->addSelectObject(object, false);
  if (s.selection.objects.empty()) return;
  // The watch belongs to the control that holds the capture at the press.
  owner.objectArea->armReleaseWatch(Edit::kWatchControlKey);
  if (eventService != nullptr) eventService->onChangeSelectObject();
}

void EditLayerHeaderControl::procMouseDrag(std::int32_t, std::int32_t y) {
  const std::int32_t target = owner.view().layerAt(std::max(y, 0));
  if (hoverLayer < 0 || target == hoverLayer) return;
  {
    Edit::UpdateSection section = editService->beginUpdate();
    section.layersChanged = true;
    Edit::Scene& s = section.getScene();
    s.extendLayer(std::max(hoverLayer, target));
    if (!reordering) {
      // The first step opens the drag's one undo group.
      reordering = true;
      undoService->beginUndo();
      undoService->pushUndoItem(layerSnapshot<Edit::LayerUndoMove>(s.getLayerObjectList(hoverLayer).layer, false));
    }
    if (s.moveLayer(hoverLayer, target)) hoverLayer = target;
  }
  procPaint();
  owner.updateView(-1);
}

void EditLayerHeaderControl::procCaptureLost() {
  if (reordering) {
    reordering = false;
    undoService->commitUndo();
    if (eventService != nullptr) {
      eventService->onUpdateObject(nullptr);
      eventService->onUpdateLayer();
    }
  }
  if (hoverLayer >= 0 && repaintRow) repaintRow(hoverLayer);
}

void EditLayerHeaderControl::procKeyRelease() { editService->clearSelectObject(*owner.objectArea); }

void EditLayerHeaderControl::procRButtonDown(std::int32_t x, std::int32_t y) {
  EditLayerObjectControl& area = *owner.objectArea;
  if (mouseService == nullptr || mouseService->captured != this) return;
  mouseService->captured = &area;
  area.procRButtonDown(x + visibleRect.x - area.visibleRect.x, y + visibleRect.y - area.visibleRect.y);
}

void EditLayerHeaderControl::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  const Edit::Scene& s = owner.scene();
  owner.setView(s.displayLayer + (delta > 0 ? -1 : 1), s.displayFrame, s.currentFrame);
}

// The layer commands.

Edit::UpdateSection EditLayerHeaderControl::beginLayerCommand(std::int32_t layer, const char* place) {
  System::Log::info(place, "layer=%d", layer);
  Edit::UpdateSection section = editService->beginUpdate();
  section.recordUndo();
  section.timeWindow = true;
  section.objectListeners = true;
  section.layerListeners = true;
  section.getScene().extendLayer(layer);
  return section;
}

void EditLayerHeaderControl::toggleLayerHide(std::int32_t layer) {
  Edit::UpdateSection section = beginLayerCommand(layer, "Component::EditLayerHeaderControl::toggleLayerHide");
  const std::shared_ptr<Edit::Layer> record = section.getScene().getLayerObjectList(layer).layer;
  undoService->pushLayerUndoUpdate(record);
  record->hide = !record->hide;
}

void EditLayerHeaderControl::toggleLayerLock(std::int32_t layer) {
  Edit::UpdateSection section = beginLayerCommand(layer, "Component::EditLayerHeaderControl::toggleLayerLock");
  const std::shared_ptr<Edit::Layer> record = section.getScene().getLayerObjectList(layer).layer;
  undoService->pushLayerUndoUpdate(record);
  record->lock = !record->lock;
}

void EditLayerHeaderControl::renameLayer(std::int32_t layer) {
  const std::wstring current = owner.scene().getLayerObjectList(layer).layer->name;
  std::optional<std::wstring> name = Edit::commandUi().inputString(L"レイヤー名を変更", current);
  if (!name) return;
  Edit::UpdateSection section = beginLayerCommand(layer, "Component::EditLayerHeaderControl::renameLayer");
  const std::shared_ptr<Edit::Layer> record = section.getScene().getLayerObjectList(layer).layer;
  undoService->pushLayerUndoUpdate(record);
  record->name = *name;
}

void EditLayerHeaderControl::soloLayer(std::int32_t layer) {
  Edit::UpdateSection section = beginLayerCommand(layer, "Component::EditLayerHeaderControl::soloLayer");
  Edit::Scene& s = section.getScene();
  const bool anyHidden =
      std::any_of(s.layers.begin(), s.layers.end(), [](const auto& list) { return list->layer->hide; });
  for (std::size_t i = 0; i < s.layers.size(); ++i) {
    const std::shared_ptr<Edit::Layer> record = s.layers[i]->layer;
    const bool hide = !anyHidden && static_cast<std::int32_t>(i) != layer;
    if (record->hide == hide) continue;
    undoService->pushLayerUndoUpdate(record);
    record->hide = hide;
  }
}

void EditLayerHeaderControl::insertLayer(std::int32_t layer) {
  Edit::UpdateSection section = beginLayerCommand(layer, "Component::EditLayerHeaderControl::insertLayer");
  section.layersChanged = true;
  // The model's insert moves named, locked and hidden empty layers along
  // with the rest and gives the new layer settings of its own.
  const std::shared_ptr<Edit::Layer> inserted = section.getScene().insertLayer(layer, nullptr);
  undoService->pushUndoItem(layerSnapshot<Edit::LayerUndoCreateDelete>(inserted, true));
}

void EditLayerHeaderControl::deleteLayer(std::int32_t layer) {
  setHoverLayer(-1);
  Edit::UpdateSection section = beginLayerCommand(layer, "Component::EditLayerHeaderControl::deleteLayer");
  section.layersChanged = true;
  Edit::Scene& s = section.getScene();
  Edit::LayerObjectList& list = s.getLayerObjectList(layer);
  for (const auto& object : std::vector<std::shared_ptr<Edit::Object>>(list.objects)) {
    undoService->pushObjectUndoDelete(object);
    list.markRemoved(*object);
    if (object->control) list.markControlChanged();
    object->layer = -1;
  }
  undoService->pushUndoItem(layerSnapshot<Edit::LayerUndoCreateDelete>(list.layer, false));
  s.clearLayer(layer);
}

// The menu.

void EditLayerHeaderControl::procContextMenu(std::int32_t, std::int32_t) {
  if (hoverLayer < 0) return;
  Window::PopupMenu menu;
  fillContextMenu(menu, hoverLayer);
  menu.show();
}

void EditLayerHeaderControl::fillContextMenu(Window::MenuBuilder& menu, std::int32_t layer) {
  const Edit::Layer& record = *owner.scene().getLayerObjectList(layer).layer;
  menu.insertItem(L"レイヤーをロック", [this, layer] { toggleLayerLock(layer); }, {true, record.lock});
  menu.insertItem(L"レイヤーの表示", [this, layer] { toggleLayerHide(layer); }, {true, !record.hide});
  menu.insertItem(L"レイヤー名を変更", [this, layer] { renameLayer(layer); }, {});
  menu.insertItem(L"他のレイヤーを表示/非表示", [this, layer] { soloLayer(layer); }, {});
  menu.insertSeparator();
  menu.insertItem(L"レイヤーを挿入", [this, layer] { insertLayer(layer); }, {});
  menu.insertItem(L"レイヤーを削除", [this, layer] { deleteLayer(layer); }, {});
  menu.insertSeparator();
  owner.addMenuItems(menu);
}

// Painting.

void EditLayerHeaderControl::procPaint() {
  if (!isDrawable()) return;
  EditComponent::PaintRead read(owner);
  DrawScope scope = visibleScope();
  const TimelineView v = owner.view();
  for (std::int32_t layer = v.firstLayer; layer < v.firstLayer + owner.visibleLayerCount; ++layer) paintHeaderRow(layer);
}

void EditLayerHeaderControl::paintHeaderRow(std::int32_t layer) {
  owner.paintLayerRow(*this, layer, [&] { paintHeaderBody(layer); });
}

void EditLayerHeaderControl::paintHeaderBody(std::int32_t layer) {
  const TimelineView v = owner.view();
  const Edit::Layer& record = *owner.scene().getLayerObjectList(layer).layer;
  const std::int32_t width = fullRect.width, height = v.layerHeight;
  const std::size_t background = layer == hoverLayer ? Brushes::LayerHover
                                 : record.hide       ? Brushes::LayerDisable
                                                     : Brushes::LayerHeader;
  fillRectangle(0, 0, f(width), f(height), Control::brush(background));
  if (Resource::ResourceService* resources = Resource::ResourceService::Get()) {
    const Control::MeasuredText text = Control::measureText(
        resources->textFormats[Resource::TextFormatList::LayerObject], editService->getLayerName(layer));
    Control::drawText(*this, text, 4, f(owner.headerTextOffset),
                      Control::brush(record.hide ? Brushes::TextDisable : Brushes::Text));
  }
  if (record.lock) {
    const Platform::D2d::RectF square{f(origin.x + width - height / 2 - 1), f(origin.y + height / 2 - height / 4),
                                      f(origin.x + width - 1), f(origin.y + height / 2 + height / 4)};
    target->drawBitmap(Control::bitmap(Window::WindowBitmapSet::LockClosed), &square, 1.0f,
                       Platform::D2d::InterpolationMode::Linear, nullptr);
  }
  drawRectangle(0, 0, f(width), f(height + 1), Control::brush(Brushes::Border), 2);
}

}  // namespace Component
