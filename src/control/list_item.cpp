#include "control/list_item.h"

#include <algorithm>

#include "control/widget_paint.h"
#include "system/setting_values.h"

namespace Control {

void ListItemBase::swapItem(ListItemBase& other) {
  if (!canMove() || !other.canMove()) return;
  const std::int32_t key = getSortKey();
  setSortKey(other.getSortKey());
  other.setSortKey(key);
  if (owner == nullptr) return;
  owner->sortItems();
  owner->layoutItems();
  owner->procMove();
  owner->procPaint();
}

ListItemControl::ListItemControl(Window::WindowControlContainer& container, std::int32_t top)
    : WindowControlRenderTarget(container, 0, top, 0, 0),
      barContainer_(&fullRect, &visibleRect, depth),
      rowContainer_(&fullRect, &visibleRect, depth),
      scrollBar_(barContainer_, -1, -1, 1) {
  acceptsRightButton = true;
  acceptsWheel = true;
  placeBar(false);
  scrollBar_.onChange = [this](ScrollBarControl&, std::int32_t position) {
    setScroll(position);
    rowContainer_.updateLayout();
    procPaint();
  };
}

// The rows' controls sit in rowContainer_, a member declared after the rows:
// they leave it before it goes.
ListItemControl::~ListItemControl() { rows.clear(); }

void ListItemControl::addItem(std::unique_ptr<ListItemBase> row) {
  row->owner = this;
  rows.push_back(std::move(row));
}

void ListItemControl::sortItems() {
  std::sort(rows.begin(), rows.end(),
            [](const std::unique_ptr<ListItemBase>& a, const std::unique_ptr<ListItemBase>& b) {
              return a->getSortKey() < b->getSortKey();
            });
}

std::int32_t ListItemControl::getItemIndex(const ListItemBase* row) const {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].get() == row) return static_cast<std::int32_t>(i);
  return -1;
}

void ListItemControl::layoutItems() {
  contentHeight = 0;
  const std::int32_t right = scrollBar_.visible ? -Setting::scrollBarSize : 0;
  for (const std::unique_ptr<ListItemBase>& row : rows) {
    Window::WindowControl& c = *row->control;
    const std::int32_t height = c.fullRect.height;
    c.anchorLeft = 0, c.anchorTop = contentHeight, c.anchorRight = right, c.anchorBottom = height;
    c.updatePosition();
    contentHeight += height;
  }
}

void ListItemControl::placeBar(bool shown) {
  const std::int32_t size = Setting::scrollBarSize;
  ScrollBarControl& bar = scrollBar_;
  if (shown) {
    bar.anchorLeft = -size, bar.anchorTop = 0, bar.anchorRight = size, bar.anchorBottom = 0;
  } else {
    bar.anchorLeft = bar.anchorTop = bar.anchorRight = bar.anchorBottom = -1;
  }
  bar.visible = shown;
  bar.updatePosition();
  bar.procMove();
}

void ListItemControl::setScroll(std::int32_t position) {
  const std::int32_t view = visibleRect.height;
  const std::int32_t p = std::clamp(position, 0, std::max(0, contentHeight - view));
  scrollBar_.minimum = std::min(contentHeight, 0);
  scrollBar_.maximum = std::max(contentHeight, 0);
  scrollBar_.setPosition(p, p + view);
  rowContainer_.scrollY = p;
  if (view < contentHeight && !scrollBar_.visible) {
    placeBar(true);
    scrollBar_.step = rows.empty() ? 1 : contentHeight * 2 / static_cast<std::int32_t>(rows.size());
    layoutItems();
  } else if (view >= contentHeight && scrollBar_.visible) {
    placeBar(false);
    layoutItems();
  }
}

void ListItemControl::procMove() {
  setScroll(rowContainer_.scrollY);
  barContainer_.updateLayout();
  rowContainer_.updateLayout();
}

void ListItemControl::procPaint() {
  if (!isDrawable()) return;
  DrawScope scope = visibleScope();
  if (contentHeight < visibleRect.height) {
    origin = {visibleRect.x, visibleRect.y};
    fillRectangle(0, static_cast<float>(contentHeight), static_cast<float>(visibleRect.width),
                  static_cast<float>(visibleRect.height), brush(WindowBrushSet::Background));
  }
  scrollBar_.procPaint();
  for (const std::unique_ptr<ListItemBase>& row : rows) row->control->procPaint();
}

void ListItemControl::procRButtonDown(std::int32_t x, std::int32_t y) {
  if (mouseService != nullptr)
    mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorSizeAll));
  dragStart = rowContainer_.scrollY;
}

void ListItemControl::procMouseDrag(std::int32_t, std::int32_t dy) {
  setScroll(dragStart - dy);
  rowContainer_.updateLayout();
  procPaint();
}

void ListItemControl::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  scrollBar_.procMouseWheel(x + visibleRect.x - scrollBar_.visibleRect.x, y + visibleRect.y - scrollBar_.visibleRect.y,
                            delta);
}

}  // namespace Control
