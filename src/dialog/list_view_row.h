#pragma once
// The list-view row of the dialogs: a table with column titles, one line
// per item object, optional check boxes, reordering by dragging a line,
// sorting by a click on a column title, cells edited in place by an
// ordinary dialog row, and a context menu. The row owns its items and the
// list view holds only pointers to them; texts are asked for when shown,
// so the items are the data and the list only their view.
//
// An item's check box changes only by a click on it: a change the list
// view makes by itself is turned back. The editor of a cell opens on a
// click and closes (storing its value) when it loses the focus, the list
// scrolls, a column is sorted, another click lands or the dialog submits;
// an editor that refuses its value keeps the cell open and the dialog.
//
// The order the lines are shown in (the view order) is read when the
// dialog closes, and on request while it runs (getItemViewList).
//
// Also the read-only table dialog, ListViewDialog. User-interface thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/dialog_template.h"
#include "system/exception.h"
#include "window/menu.h"

namespace Dialog {

class DialogItemListViewBase : public DialogItem {
 public:
  class Item {
   public:
    virtual ~Item() = default;
    virtual std::wstring getText(int column) = 0;
    // Puts the cell's value into the editor row, and takes it back.
    virtual void beginEdit(int column, DialogItem& editor) = 0;
    virtual void endEdit(int column, DialogItem& editor) = 0;
    virtual void setChecked(bool) {}
    virtual bool isChecked() { return false; }
  };
  struct Column {
    const wchar_t* title = nullptr;
    std::int32_t width = 0;
    std::unique_ptr<DialogItem> editor;
    bool ascending = true;
  };

  DialogItemListViewBase(std::int32_t rowHeight, bool reorder);

  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  // Ends the edit: false while the editor refuses its value.
  bool submit() override;
  void update() override;
  bool notify(Platform::Ui::NMHDR& header) override;

  // Builders, before create.
  void addColumn(const wchar_t* title, std::int32_t columnWidth, std::unique_ptr<DialogItem> editor = nullptr);
  Item* addItem(std::unique_ptr<Item> item);

  Item* getItem(int line);
  int getItemLine(const Item* item);
  // Moves the line's item to the target line; the lines between shift by
  // one. Lines past the end count as the last line.
  void moveItem(int from, int to);
  void updateItemViewList();
  // Starts editing a cell.
  void setFocus(int line, int column);
  void setClickCursor();
  void setDragCursor();
  void selectLine(int line);
  bool commitEdit();
  // The line count shown.
  int getLineCount();
  // Shows the line's check box checked or not (the item is not asked).
  void showCheck(int line, bool checked);

  int editLine = -1;
  int editColumn = -1;
  std::function<void()> beforeMenu;
  Window::PopupMenu contextMenu;
  bool checkBoxes = false;
  bool dragReorder;
  bool dragging = false;
  Item* draggedItem = nullptr;
  Item* contextItem = nullptr;
  std::vector<Column> columns;
  std::vector<std::unique_ptr<Item>> items;
  std::vector<Item*> viewOrder;

 private:
  bool listProc(Platform::Ui::UINT message, Platform::Ui::WPARAM wParam, Platform::Ui::LPARAM lParam);
  bool mouseMove(Platform::Ui::POINT at);
  void leftButtonDown(Platform::Ui::POINT at);
  void rightButtonUp(Platform::Ui::POINT at);
  void sortByColumn(int column);
  Platform::Ui::LVHITTESTINFO hitTest(Platform::Ui::POINT at);
  HDIALOG dialog_ = nullptr;
};

// Typed views of the items of one class.
template <typename T>
class DialogItemListView : public DialogItemListViewBase {
 public:
  using DialogItemListViewBase::DialogItemListViewBase;

  // In the order they were added.
  std::vector<T*> getItemList() {
    std::vector<T*> list;
    for (auto& item : items) list.push_back(cast(item.get()));
    return list;
  }
  // In the order shown.
  std::vector<T*> getItemViewList() {
    updateItemViewList();
    std::vector<T*> list;
    for (Item* item : viewOrder) list.push_back(cast(item));
    return list;
  }

  static T* cast(Item* item) {
    T* typed = dynamic_cast<T*>(item);
    if (typed == nullptr) throw System::makeException("Dialog::DialogItemListView::cast", "invalid item class.");
    return typed;
  }
};

// A read-only table: one line of texts per line, one text per column.
class ListViewDialog : public DialogTemplate {
 public:
  struct ColumnSpec {
    std::wstring title;
    std::int32_t width = 0;
  };
  class ListViewItem final : public DialogItemListViewBase::Item {
   public:
    explicit ListViewItem(std::vector<std::wstring> line) : texts_(std::move(line)) {}
    std::wstring getText(int column) override;
    void beginEdit(int, DialogItem&) override {}
    void endEdit(int, DialogItem&) override {}

   private:
    std::vector<std::wstring> texts_;
  };

  using DialogTemplate::DialogTemplate;
  bool open();

  std::vector<ColumnSpec> columns;
  std::vector<std::vector<std::wstring>> lines;
  std::int32_t size = 400;
};

}  // namespace Dialog
