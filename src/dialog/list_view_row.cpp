#include "dialog/list_view_row.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "system/string_logical.h"

namespace Dialog {

namespace Ui = Platform::Ui;

namespace {

constexpr Ui::UINT kListStyle = 0x80008D;
constexpr Ui::UINT kExtendedStyle = 0x10010029;
constexpr Ui::UINT kCheckedImage = Ui::indexToStateImageMask(2);
constexpr Ui::UINT kUncheckedImage = Ui::indexToStateImageMask(1);

Ui::LPARAM paramOf(const DialogItemListViewBase::Item* item) { return reinterpret_cast<Ui::LPARAM>(item); }

}  // namespace

DialogItemListViewBase::DialogItemListViewBase(std::int32_t rowHeight, bool reorder) : dragReorder(reorder) {
  height = rowHeight;
}

void DialogItemListViewBase::addColumn(const wchar_t* title, std::int32_t columnWidth,
                                       std::unique_ptr<DialogItem> editor) {
  columns.push_back({title, columnWidth, std::move(editor), true});
}

DialogItemListViewBase::Item* DialogItemListViewBase::addItem(std::unique_ptr<Item> item) {
  items.push_back(std::move(item));
  return items.back().get();
}

void DialogItemListViewBase::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  constexpr const char* kPlace = "Dialog::DialogItemListViewBase::create";
  dialog_ = dialog;
  control = createControl(dialog, nullptr, L"SysListView32", kListStyle, L"", 0, x, y, w, h);
  Ui::listViewSetExtendedStyle(control, checkBoxes ? kExtendedStyle | Ui::LVS_EX_CHECKBOXES : kExtendedStyle);
  Ui::setControlHook(control, [this](HCONTROL, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM lParam) {
    return listProc(message, wParam, lParam);
  });
  for (std::size_t i = 0; i < columns.size(); ++i) {
    Column& column = columns[i];
    if (Ui::listViewInsertColumn(control, static_cast<int>(i), translateDialog(column.title), column.width) < 0)
      throw System::makeException(kPlace, "ListView_InsertColumn failed.");
    if (column.editor) {
      column.editor->container = control;
      column.editor->create(dialog, 0, 0, 0, 0);
      Ui::showControl(column.editor->control, false);
    }
  }
  for (std::size_t n = 0; n < items.size(); ++n) {
    const int line = Ui::listViewInsertItem(control, static_cast<int>(n), paramOf(items[n].get()));
    if (line < 0) throw System::makeException(kPlace, "ListView_InsertItem failed.");
    if (checkBoxes) showCheck(line, items[n]->isChecked());
  }
}

bool DialogItemListViewBase::submit() { return commitEdit(); }

void DialogItemListViewBase::update() { Ui::listViewUpdate(control, -1); }

bool DialogItemListViewBase::notify(Ui::NMHDR& header) {
  switch (header.code) {
    case Ui::LVN_BEGINSCROLL: commitEdit(); break;
    case Ui::LVN_GETDISPINFOW: {
      auto& info = reinterpret_cast<Ui::NMLVDISPINFOW&>(header);
      if (info.param != 0) info.text = reinterpret_cast<Item*>(info.param)->getText(info.subItem);
      break;
    }
    case Ui::LVN_COLUMNCLICK:
      commitEdit();
      sortByColumn(reinterpret_cast<Ui::NMLISTVIEW&>(header).subItem);
      break;
    case Ui::LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<Ui::NMLISTVIEW&>(header);
      if (change.item < 0 || change.param == 0 || (change.newState & Ui::LVIS_STATEIMAGEMASK) == 0) break;
      const bool shown = (change.newState & Ui::LVIS_STATEIMAGEMASK) == kCheckedImage;
      const bool checked = reinterpret_cast<Item*>(change.param)->isChecked();
      if (shown != checked) showCheck(change.item, checked);
      break;
    }
    default: break;
  }
  return false;
}

void DialogItemListViewBase::sortByColumn(int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= columns.size()) return;
  const bool ascending = columns[static_cast<std::size_t>(column)].ascending;
  Ui::listViewSortItems(control, [&](Ui::LPARAM a, Ui::LPARAM b) {
    const int order = System::compareStringLogical(reinterpret_cast<Item*>(a)->getText(column),
                                                   reinterpret_cast<Item*>(b)->getText(column));
    const int sign = (order > 0) - (order < 0);
    return ascending ? sign : -sign;
  });
  columns[static_cast<std::size_t>(column)].ascending = !ascending;
}

void DialogItemListViewBase::showCheck(int line, bool checked) {
  Ui::listViewSetItemState(control, line, checked ? kCheckedImage : kUncheckedImage, Ui::LVIS_STATEIMAGEMASK);
}

DialogItemListViewBase::Item* DialogItemListViewBase::getItem(int line) {
  Ui::LPARAM param = 0;
  if (!Ui::listViewGetItemParam(control, line, &param))
    throw System::makeException("Dialog::DialogItemListViewBase::getItem", "ListView_GetItem failed.");
  return reinterpret_cast<Item*>(param);
}

int DialogItemListViewBase::getItemLine(const Item* item) {
  const int line = Ui::listViewFindParam(control, paramOf(item));
  if (line < 0)
    throw System::makeException("Dialog::DialogItemListViewBase::getItemLine", "ListView_FindItem not found.");
  return line;
}

int DialogItemListViewBase::getLineCount() { return Ui::listViewGetItemCount(control); }

void DialogItemListViewBase::moveItem(int from, int to) {
  constexpr const char* kPlace = "Dialog::DialogItemListViewBase::moveItem";
  if (from < 0 || to < 0) return;
  const int last = getLineCount() - 1;
  if (last < 0) return;
  from = std::min(from, last);
  to = std::min(to, last);
  // One neighbour swap at a time: each line keeps its check box with it.
  while (from != to) {
    const int next = from < to ? from + 1 : from - 1;
    Ui::LPARAM a = 0, b = 0;
    if (!Ui::listViewGetItemParam(control, from, &a) || !Ui::listViewGetItemParam(control, next, &b))
      throw System::makeException(kPlace, "ListView_GetItem failed.");
    const Ui::UINT stateA = Ui::listViewGetItemState(control, from, Ui::LVIS_STATEIMAGEMASK);
    const Ui::UINT stateB = Ui::listViewGetItemState(control, next, Ui::LVIS_STATEIMAGEMASK);
    if (!Ui::listViewSetItemParam(control, from, b) || !Ui::listViewSetItemParam(control, next, a))
      throw System::makeException(kPlace, "ListView_SetItem failed.");
    if (checkBoxes) {
      Ui::listViewSetItemState(control, from, stateB, Ui::LVIS_STATEIMAGEMASK);
      Ui::listViewSetItemState(control, next, stateA, Ui::LVIS_STATEIMAGEMASK);
    }
    from = next;
  }
}

void DialogItemListViewBase::updateItemViewList() {
  if (control == nullptr) return;
  viewOrder.clear();
  const int count = getLineCount();
  for (int line = 0; line < count; ++line) {
    Ui::LPARAM param = 0;
    if (!Ui::listViewGetItemParam(control, line, &param))
      throw System::makeException("Dialog::DialogItemListViewBase::updateItemViewList", "ListView_GetItem failed.");
    viewOrder.push_back(reinterpret_cast<Item*>(param));
  }
}

void DialogItemListViewBase::setClickCursor() { Ui::setControlCursor(control, Ui::IDC_HAND); }
void DialogItemListViewBase::setDragCursor() { Ui::setControlCursor(control, Ui::IDC_SIZENS); }

void DialogItemListViewBase::selectLine(int line) {
  if (Ui::listViewGetItemState(control, line, Ui::LVIS_SELECTED) == 0)
    Ui::listViewSetItemState(control, line, Ui::LVIS_SELECTED, Ui::LVIS_SELECTED);
}

bool DialogItemListViewBase::commitEdit() {
  if (editLine < 0 || editColumn < 0) return true;
  DialogItem* editor = static_cast<std::size_t>(editColumn) < columns.size()
                           ? columns[static_cast<std::size_t>(editColumn)].editor.get()
                           : nullptr;
  if (editor == nullptr) {
    editLine = editColumn = -1;
    return true;
  }
  if (!editor->submit()) return false;
  const int line = editLine;
  getItem(line)->endEdit(editColumn, *editor);
  Ui::listViewUpdate(control, line);
  // Cleared first: hiding the editor takes its focus, which ends the edit
  // again.
  editLine = editColumn = -1;
  Ui::showControl(editor->control, false);
  Ui::setDialogFocus(dialog_);
  return true;
}

void DialogItemListViewBase::setFocus(int line, int column) {
  if (line == editLine && column == editColumn) return;
  if (!commitEdit()) return;
  editLine = line;
  editColumn = column;
  if (line < 0 || line >= getLineCount() || column < 0 || static_cast<std::size_t>(column) >= columns.size()) return;
  DialogItem* editor = columns[static_cast<std::size_t>(column)].editor.get();
  if (editor == nullptr) return;
  getItem(line)->beginEdit(column, *editor);
  editor->update();
  Ui::RECT cell;
  if (!Ui::listViewGetSubItemRect(control, line, column, &cell))
    throw System::makeException("Dialog::DialogItemListViewBase::setFocus", "ListView_GetItemIndexRect failed.");
  Ui::moveControl(editor->control, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
  Ui::showControl(editor->control, true);
  Ui::setControlFocus(editor->control);
}

Ui::LVHITTESTINFO DialogItemListViewBase::hitTest(Ui::POINT at) {
  Ui::LVHITTESTINFO hit;
  hit.pt = at;
  Ui::listViewSubItemHitTest(control, &hit);
  return hit;
}

bool DialogItemListViewBase::listProc(Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM lParam) {
  switch (message) {
    case Ui::WM_DESTROY:
      updateItemViewList();
      control = nullptr;
      return false;
    case Ui::WM_SETFOCUS: Ui::setDialogFocus(dialog_); return true;
    case Ui::WM_COMMAND: {
      const Ui::UINT code = (wParam >> 16) & 0xFFFF;
      if (code == Ui::CBN_KILLFOCUS || code == Ui::EN_KILLFOCUS) commitEdit();
      return false;
    }
    case Ui::WM_MOUSEMOVE: return mouseMove(Ui::pointFromParam(lParam));
    case Ui::WM_LBUTTONDOWN: leftButtonDown(Ui::pointFromParam(lParam)); return true;
    case Ui::WM_LBUTTONUP: Ui::releaseControlCapture(dialog_); return true;
    case Ui::WM_CAPTURECHANGED: dragging = false; return true;
    case Ui::WM_RBUTTONDOWN: commitEdit(); return true;
    case Ui::WM_RBUTTONUP: rightButtonUp(Ui::pointFromParam(lParam)); return true;
    default: return false;
  }
}

bool DialogItemListViewBase::mouseMove(Ui::POINT at) {
  if (dragging) {
    // Past the top or bottom the list scrolls toward the pointer.
    Ui::RECT client;
    Ui::listViewGetClientRect(control, &client);
    if (at.y < client.top) Ui::listViewScroll(control, 0, at.y - client.top);
    else if (at.y > client.bottom) Ui::listViewScroll(control, 0, at.y - client.bottom);
    const Ui::LVHITTESTINFO hit = hitTest(at);
    if (hit.item >= 0 && hit.subItem >= 0 && draggedItem != nullptr) {
      const int current = getItemLine(draggedItem);
      if (current != hit.item) {
        moveItem(current, hit.item);
        selectLine(hit.item);
      }
    }
    setDragCursor();
    return true;
  }
  const Ui::LVHITTESTINFO hit = hitTest(at);
  if (hit.item >= 0 && hit.subItem >= 0) {
    const bool onCheck = checkBoxes && (hit.flags & Ui::LVHT_ONITEMSTATEICON) != 0;
    if (dragReorder || onCheck || columns[static_cast<std::size_t>(hit.subItem)].editor) setClickCursor();
    selectLine(hit.item);
  }
  return true;
}

void DialogItemListViewBase::leftButtonDown(Ui::POINT at) {
  const Ui::LVHITTESTINFO hit = hitTest(at);
  if (!commitEdit() || hit.item < 0 || hit.subItem < 0) return;
  if (checkBoxes && (hit.flags & Ui::LVHT_ONITEMSTATEICON) != 0) {
    Item* item = getItem(hit.item);
    item->setChecked(!item->isChecked());
    showCheck(hit.item, item->isChecked());
  } else if (columns[static_cast<std::size_t>(hit.subItem)].editor) {
    setFocus(hit.item, hit.subItem);
  } else if (dragReorder) {
    draggedItem = getItem(hit.item);
    dragging = true;
    Ui::setControlCapture(control);
    setDragCursor();
  }
}

void DialogItemListViewBase::rightButtonUp(Ui::POINT at) {
  commitEdit();
  if (Ui::getMenuItemCount(contextMenu.menu) <= 0) return;
  const Ui::LVHITTESTINFO hit = hitTest(at);
  contextItem = hit.item >= 0 ? getItem(hit.item) : nullptr;
  if (beforeMenu) beforeMenu();
  contextMenu.show();
}

std::wstring ListViewDialog::ListViewItem::getText(int column) {
  return column >= 0 && static_cast<std::size_t>(column) < texts_.size() ? texts_[static_cast<std::size_t>(column)]
                                                                         : std::wstring();
}

bool ListViewDialog::open() {
  auto list = std::make_unique<DialogItemListView<ListViewItem>>(size, false);
  for (const ColumnSpec& column : columns) list->addColumn(column.title.c_str(), column.width);
  for (auto& line : lines) list->addItem(std::make_unique<ListViewItem>(std::move(line)));
  lines.clear();
  add(std::move(list));
  return create(size);
}

}  // namespace Dialog
