// The explorer's mouse and painting: the tree, the header, the cells of the
// view mode, the view menu and dragging files out.
#include <algorithm>

#include "control/explorer_control.h"
#include "control/widget_paint.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/drag_drop.h"
#include "resource/resource_service.h"
#include "system/file.h"
#include "system/text.h"
#include "window/menu.h"

namespace Control {
namespace {

constexpr std::int32_t kEdgeReach = 3;  // pixels either side of a header edge

Resource::TextFormat& textFormat() {
  return Resource::ResourceService::Get()->textFormats[Resource::TextFormatList::Control];
}

std::filesystem::path childPath(const std::filesystem::path& folder, const std::wstring& name) {
  return folder / std::filesystem::path(System::nativePath(name));
}

// The arrow of a tree row: right when collapsed, down when expanded.
void drawArrow(Media::RenderTarget& target, float x, float y, float size, bool expanded) {
  const float a = size * 0.3f;
  const float cx = x + size / 2, cy = y + size / 2;
  D2d::Point2F points[3];
  if (expanded) {
    points[0] = {cx - a, cy - a / 2}, points[1] = {cx + a, cy - a / 2}, points[2] = {cx, cy + a};
  } else {
    points[0] = {cx - a / 2, cy - a}, points[1] = {cx - a / 2, cy + a}, points[2] = {cx + a, cy};
  }
  target.fillPath(points, brush(WindowBrushSet::Text));
}

}  // namespace

const ExplorerControl::ViewChoice ExplorerControl::kViewChoices[8] = {
    {L"特大アイコン", FVM_ICON, 256},  {L"大アイコン", FVM_ICON, 96},       {L"中アイコン", FVM_ICON, 48},
    {L"小アイコン", FVM_SMALLICON, 16}, {L"一覧", FVM_LIST, 16},            {L"詳細", FVM_DETAILS, 16},
    {L"並べて表示", FVM_TILE, 48},      {L"コンテンツ", FVM_CONTENT, 32},
};

std::int32_t ExplorerControl::listLeft() const { return std::min(kTreeWidth, fullRect.width / 3) + 1; }

ExplorerLayout ExplorerControl::layout() {
  std::int32_t details = 0;
  for (const Column& column : columns) details += column.width;
  return ExplorerLayout::make(viewMode, iconSize, rowHeight(), fullRect.width - listLeft(), fullRect.height, details);
}

// --- mouse

void ExplorerControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  // Control pixels from the visible rectangle's.
  const std::int32_t cx = x + visibleRect.x - fullRect.x, cy = y + visibleRect.y - fullRect.y;
  if (cx < listLeft() - 1) return pressTree(cx, cy);
  const std::int32_t lx = cx - listLeft();
  if (cy < layout().top) return pressHeader(x, lx, cy);
  pressList(x, y, lx, cy);
}

void ExplorerControl::pressTree(std::int32_t x, std::int32_t y) {
  const std::vector<FolderTree::Node*> rows = tree.rows();
  const std::int32_t row = y / rowHeight() + tree.scrollRow;
  if (row < 0 || row >= static_cast<std::int32_t>(rows.size())) return;
  FolderTree::Node& node = *rows[static_cast<std::size_t>(row)];
  const std::int32_t arrow = node.depth * kTreeIndent;
  if (x >= arrow && x < arrow + kTreeIndent) {
    tree.toggle(node);
    procPaint();
  } else if (x >= arrow) {
    browseTo(System::fromNativePath(node.path.string()));
  }
}

void ExplorerControl::pressHeader(std::int32_t x, std::int32_t localX, std::int32_t localY) {
  std::int32_t right = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::int32_t left = right;
    right += columns[i].width;
    if (std::abs(localX - right) <= kEdgeReach) {
      press_ = Press::ColumnEdge;
      resizedColumn_ = static_cast<std::int32_t>(i);
      resizeStart_ = columns[i].width;
      if (mouseService != nullptr)
        mouseService->beginDrag(x, localY, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorSizeWE));
      return;
    }
    if (localX >= left && localX < right) {
      // The same column again turns the order around.
      if (sortColumn == columns[i].key) {
        sortDirection = -sortDirection;
      } else {
        sortColumn = columns[i].key;
        sortDirection = 1;
      }
      sortEntries(entries);
      procPaint();
      return;
    }
  }
}

void ExplorerControl::pressList(std::int32_t x, std::int32_t y, std::int32_t localX, std::int32_t localY) {
  const std::int32_t index = layout().hit(localX, localY, scrollLine, static_cast<std::int32_t>(entries.size()));
  if (index < 0) {
    selection.clear();
    procPaint();
    return;
  }
  const Entry& entry = entries[static_cast<std::size_t>(index)];
  if (mouseService != nullptr && mouseService->isDoubleClick()) {
    if (entry.folder) browseTo(System::fromNativePath(childPath(folder, entry.name).string()));
    return;
  }
  if (selection.count(entry.name) == 0) selection = {entry.name};
  procPaint();
  // Moving past the drag threshold drags the selection out.
  press_ = Press::Entries;
  if (mouseService != nullptr)
    mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorArrow));
}

void ExplorerControl::procMouseDrag(std::int32_t dx, std::int32_t) {
  if (press_ == Press::ColumnEdge && resizedColumn_ >= 0 && resizedColumn_ < static_cast<std::int32_t>(columns.size())) {
    columns[static_cast<std::size_t>(resizedColumn_)].width = std::max(kMinColumnWidth, resizeStart_ + dx);
    procPaint();
  } else if (press_ == Press::Entries) {
    press_ = Press::None;
    if (mouseService != nullptr) mouseService->cancelPress();
    dragOut();
  }
}

void ExplorerControl::dragOut() {
  std::vector<std::wstring> files = selectedPaths();
  if (files.empty()) return;
  // The drag runs its own loop: it starts after this message, so that the
  // program's windows can hear the drop.
  Platform::Ui::HWND window = mouseService != nullptr ? mouseService->window : nullptr;
  Platform::UiThread::post([window, files = std::move(files)] {
    Platform::Ui::DWORD effect = Platform::Ui::DROPEFFECT_NONE;
    Platform::Ui::doDragDrop(window, files, Platform::Ui::DROPEFFECT_COPY, &effect);
  });
}

void ExplorerControl::procLButtonUp(std::int32_t, std::int32_t) { procCaptureLost(); }

void ExplorerControl::procCaptureLost() {
  press_ = Press::None;
  resizedColumn_ = -1;
}

void ExplorerControl::procMouseWheel(std::int32_t x, std::int32_t, std::int32_t delta) {
  const std::int32_t step = delta > 0 ? -3 : 3;
  if (x + visibleRect.x - fullRect.x < listLeft() - 1) {
    const auto rows = static_cast<std::int32_t>(tree.rows().size());
    tree.scrollRow = std::clamp(tree.scrollRow + step, 0, std::max(0, rows - 1));
  } else {
    const std::int32_t lines = layout().lineCount(static_cast<std::int32_t>(entries.size()));
    scrollLine = std::clamp(scrollLine + step, 0, std::max(0, lines - 1));
  }
  procPaint();
}

void ExplorerControl::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  for (const ViewChoice& choice : kViewChoices) {
    const bool shown = choice.mode == viewMode && (choice.iconSize == iconSize || choice.mode != FVM_ICON);
    menu.insertItem(choice.label, [this, choice] { setView(choice.mode, choice.iconSize); },
                    Window::MenuBuilder::ItemState{true, shown, true});
  }
  menu.show();
}

// --- painting

void ExplorerControl::procPaint() {
  if (Resource::ResourceService::Get() == nullptr) return;
  paintFrame(*this, [this] {
    fill(brush(WindowBrushSet::Background));
    paintTree();
    const auto split = static_cast<float>(listLeft() - 1);
    fillRectangle(split, 0, split + 1, static_cast<float>(fullRect.height), brush(WindowBrushSet::WindowSeparator));
    // The list draws from its own corner.
    const Point saved = origin;
    origin.x += listLeft();
    paintList();
    origin = saved;
  });
}

void ExplorerControl::paintTree() {
  const std::int32_t h = rowHeight();
  const float width = static_cast<float>(listLeft() - 1);
  const std::vector<FolderTree::Node*> rows = tree.rows();
  std::int32_t y = 0;
  for (std::size_t row = static_cast<std::size_t>(std::max(0, tree.scrollRow)); row < rows.size() && y < fullRect.height;
       ++row, y += h) {
    const FolderTree::Node& node = *rows[row];
    const auto top = static_cast<float>(y);
    if (&node == tree.current) fillRectangle(0, top, width, top + static_cast<float>(h), brush(WindowBrushSet::ButtonBodySelect));
    const auto arrow = static_cast<float>(node.depth * kTreeIndent);
    if (node.mayHaveChildren()) drawArrow(*this, arrow, top + static_cast<float>(h - kTreeIndent) / 2, kTreeIndent, node.expanded);
    const float icon = arrow + kTreeIndent;
    drawEntryIcon(*this, EntryKind::Folder, icon, top + static_cast<float>(h - 16) / 2, 16);
    const std::int32_t textLeft = static_cast<std::int32_t>(icon) + 20;
    const std::int32_t room = std::max(0, static_cast<std::int32_t>(width) - textLeft - 2);
    drawText(*this, measureTrimmed(textFormat(), System::displayPath(node.name), room), static_cast<float>(textLeft),
             top + 2, brush(WindowBrushSet::Text));
  }
}

void ExplorerControl::paintList() {
  const ExplorerLayout view = layout();
  if (view.mode == FVM_DETAILS) paintDetails(view);
  const auto count = static_cast<std::int32_t>(entries.size());
  const std::int32_t width = fullRect.width - listLeft();
  for (std::int32_t i = std::max(0, scrollLine) * view.perLine; i < count; ++i) {
    const ExplorerLayout::Cell cell = view.cell(i, scrollLine);
    if (cell.x >= width || cell.y >= fullRect.height) break;
    paintCell(view, entries[static_cast<std::size_t>(i)], cell);
  }
}

void ExplorerControl::paintDetails(const ExplorerLayout& view) {
  fillRectangle(0, 0, static_cast<float>(fullRect.width), static_cast<float>(view.top), brush(WindowBrushSet::TitleHeader));
  std::int32_t x = 0;
  for (const Column& column : columns) {
    drawText(*this, measureTrimmed(textFormat(), columnTitle(column.key), column.width - 4), static_cast<float>(x + 2), 2,
             brush(WindowBrushSet::Text));
    x += column.width;
    fillRectangle(static_cast<float>(x - 1), 2, static_cast<float>(x), static_cast<float>(view.top - 2),
                  brush(WindowBrushSet::Border));
  }
}

void ExplorerControl::paintCell(const ExplorerLayout& view, const Entry& entry, const ExplorerLayout::Cell& cell) {
  const auto x = static_cast<float>(cell.x), y = static_cast<float>(cell.y);
  const auto s = static_cast<float>(view.icon);
  if (selection.count(entry.name) != 0)
    fillRectangle(x, y, x + static_cast<float>(cell.width), y + static_cast<float>(cell.height),
                  brush(WindowBrushSet::ButtonBodySelect));
  const EntryKind kind = entry.folder ? EntryKind::Folder : kindOfFile(entry.name);
  D2d::Brush& text = brush(WindowBrushSet::Text);
  Resource::TextFormat& format = textFormat();
  const std::int32_t h = rowHeight();
  switch (view.mode) {
    case FVM_ICON:
    case FVM_THUMBNAIL:
    case FVM_THUMBSTRIP: {
      drawEntryIcon(*this, kind, x + (static_cast<float>(cell.width) - s) / 2, y + 4, s);
      const MeasuredText name = measureTrimmed(format, System::displayPath(entry.name), cell.width - 4);
      drawText(*this, name, x + static_cast<float>(cell.width - name.width) / 2, y + s + 6, text);
      return;
    }
    case FVM_TILE:
    case FVM_CONTENT: {
      drawEntryIcon(*this, kind, x + 4, y + (static_cast<float>(cell.height) - s) / 2, s);
      const std::int32_t left = cell.x + view.icon + 12;
      const std::int32_t room = cell.x + cell.width - left - 4;
      drawText(*this, measureTrimmed(format, System::displayPath(entry.name), room), static_cast<float>(left), y + 4,
               text);
      std::wstring detail = cellText(entry, kDateModified);
      if (!entry.folder) detail = cellText(entry, kSize) + L"  " + detail;
      drawText(*this, measureTrimmed(format, detail, room), static_cast<float>(left), y + 4 + static_cast<float>(h),
               brush(WindowBrushSet::TextDisable));
      return;
    }
    case FVM_DETAILS: {
      std::int32_t left = cell.x;
      for (const Column& column : columns) {
        std::int32_t textLeft = left + 2;
        if (column.key == kName) {
          drawEntryIcon(*this, kind, static_cast<float>(left + 2), y + (static_cast<float>(cell.height) - s) / 2, s);
          textLeft += view.icon + 4;
        }
        drawText(*this, measureTrimmed(format, cellText(entry, column.key), left + column.width - textLeft - 2),
                 static_cast<float>(textLeft), y + 2, text);
        left += column.width;
      }
      return;
    }
    default: {  // small icons and list: the icon and the name on one row
      drawEntryIcon(*this, kind, x + 2, y + (static_cast<float>(cell.height) - s) / 2, s);
      drawText(*this, measureTrimmed(format, System::displayPath(entry.name), cell.width - view.icon - 10), x + s + 6,
               y + 2, text);
      return;
    }
  }
}

}  // namespace Control
