#include "platform/ui/list_view.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <vector>

#include "platform/ui/dialog_widget.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

constexpr UINT kUnchecked = indexToStateImageMask(1);
constexpr UINT kChecked = indexToStateImageMask(2);

// The lines and columns; texts come from the dialog on demand.
class ListModel final : public QAbstractTableModel {
 public:
  struct Line {
    LPARAM param = 0;
    UINT stateImage = 0;
  };

  explicit ListModel(ControlWindow* control) : control_(control) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(titles.size());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(titles.size()))
      return {};
    return titles[static_cast<std::size_t>(section)];
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkBoxes && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(lines.size())) return {};
    const Line& line = lines[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole && checkBoxes && index.column() == 0)
      return line.stateImage == kChecked ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole) return {};
    NMLVDISPINFOW info;
    info.hdr = {control_, control_->id, LVN_GETDISPINFOW};
    info.item = index.row();
    info.subItem = index.column();
    info.param = line.param;
    notifyDialog(control_, &info.hdr);
    return QString::fromStdWString(info.text);
  }
  // The view's own check toggles (a key on the check box).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    setStateImage(index.row(), value.toInt() == Qt::Checked ? kChecked : kUnchecked);
    return true;
  }

  void setStateImage(int row, UINT image) {
    Line& line = lines[static_cast<std::size_t>(row)];
    const UINT old = line.stateImage;
    if (old == image) return;
    line.stateImage = image;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    NMLISTVIEW change;
    change.hdr = {control_, control_->id, LVN_ITEMCHANGED};
    change.item = row;
    change.newState = image;
    change.oldState = old;
    change.param = line.param;
    notifyDialog(control_, &change.hdr);
  }
  void refresh(int first, int last) {
    if (first <= last && !titles.empty()) emit dataChanged(index(first, 0), index(last, columnCount({}) - 1));
  }
  void insertColumn(int column, const QString& title) {
    beginInsertColumns({}, column, column);
    titles.insert(titles.begin() + column, title);
    endInsertColumns();
  }
  void insertLine(int row, LPARAM param) {
    beginInsertRows({}, row, row);
    lines.insert(lines.begin() + row, Line{param, checkBoxes ? kUnchecked : 0});
    endInsertRows();
  }
  void sortLines(const std::function<int(LPARAM, LPARAM)>& compare) {
    emit layoutAboutToBeChanged();
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const Line& a, const Line& b) { return compare(a.param, b.param) < 0; });
    emit layoutChanged();
  }

  std::vector<Line> lines;
  std::vector<QString> titles;
  bool checkBoxes = false;

 private:
  ControlWindow* control_;
};

class Delegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  using QStyledItemDelegate::initStyleOption;
};

class ListView final : public QTreeView {
 public:
  ListView(ControlWindow* control, QWidget* parent) : QTreeView(parent), model_(control), delegate_(this) {
    setModel(&model_);
    setItemDelegate(&delegate_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAllColumnsShowFocus(true);
    // The list never keeps the keyboard: its editors and the dialog do.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    QObject::connect(header(), &QHeaderView::sectionClicked, this, [control](int column) {
      NMLISTVIEW click;
      click.hdr = {control, control->id, LVN_COLUMNCLICK};
      click.subItem = column;
      notifyDialog(control, &click.hdr);
    });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [control] {
      NMHDR scroll{control, control->id, LVN_BEGINSCROLL};
      notifyDialog(control, &scroll);
    });
  }

  // The scroll range and line places, also while the dialog is not shown
  // (the test mode), when Qt would compute them on showing.
  void settle() {
    if (!isVisible()) {
      QResizeEvent resize(size(), size());
      QApplication::sendEvent(this, &resize);
    }
    executeDelayedItemsLayout();
    updateGeometries();
  }

  QRect subElement(const QModelIndex& index, QStyle::SubElement element) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    delegate_.initStyleOption(&option, index);
    return style()->subElementRect(element, &option, this);
  }
  QRect checkRect(const QModelIndex& index) {
    if (!model_.checkBoxes || index.column() != 0) return {};
    return subElement(index, QStyle::SE_ItemViewItemCheckIndicator);
  }
  QRect labelRect(const QModelIndex& index) {
    if (!model_.checkBoxes || index.column() != 0) return visualRect(index);
    QRect text = subElement(index, QStyle::SE_ItemViewItemText);
    const QRect cell = visualRect(index);
    text.setTop(cell.top());
    text.setBottom(cell.bottom());
    return text;
  }

  ListModel model_;

 private:
  Delegate delegate_;
};

// Hands the lines' mouse to the control's hook first.
class MouseFilter final : public QObject {
 public:
  MouseFilter(ControlWindow* control, QObject* parent) : QObject(parent), control_(control) {}
  bool eventFilter(QObject*, QEvent* event) override {
    UINT message = 0;
    switch (event->type()) {
      case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        message = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        break;
      case QEvent::MouseButtonRelease:
        message = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
        break;
      default: return false;
    }
    if (!control_->hook || control_->dialog->ended) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    return control_->hook(control_, message, 0, makePointParam(at.x(), at.y()));
  }

 private:
  ControlWindow* control_;
};

ListView* listOf(HCONTROL control) {
  return control != nullptr ? dynamic_cast<ListView*>(control->widget) : nullptr;
}

bool validLine(ListView* view, int line) {
  return view != nullptr && line >= 0 && line < static_cast<int>(view->model_.lines.size());
}

}  // namespace

QWidget* makeListView(ControlWindow* control, QWidget* parent) {
  auto* view = new ListView(control, parent);
  view->viewport()->installEventFilter(new MouseFilter(control, view));
  return view;
}

QWidget* childParentOf(ControlWindow* control) {
  if (ListView* view = listOf(control)) return view->viewport();
  return control->widget;
}

QWidget* mouseWidgetOf(ControlWindow* control) { return childParentOf(control); }

bool listViewSetExtendedStyle(HCONTROL list, UINT exStyle) {
  ListView* view = listOf(list);
  if (view == nullptr) return false;
  view->model_.checkBoxes = (exStyle & LVS_EX_CHECKBOXES) != 0;
  return true;
}

int listViewInsertColumn(HCONTROL list, int column, const std::wstring& title, std::int32_t width) {
  ListView* view = listOf(list);
  if (view == nullptr || column < 0) return -1;
  column = std::min(column, static_cast<int>(view->model_.titles.size()));
  view->model_.insertColumn(column, QString::fromStdWString(title));
  view->header()->resizeSection(column, std::max(0, width));
  return column;
}

int listViewInsertItem(HCONTROL list, int line, LPARAM param) {
  ListView* view = listOf(list);
  if (view == nullptr || line < 0) return -1;
  line = std::min(line, static_cast<int>(view->model_.lines.size()));
  view->model_.insertLine(line, param);
  return line;
}

int listViewGetItemCount(HCONTROL list) {
  ListView* view = listOf(list);
  return view != nullptr ? static_cast<int>(view->model_.lines.size()) : 0;
}

int listViewGetColumnCount(HCONTROL list) {
  ListView* view = listOf(list);
  return view != nullptr ? static_cast<int>(view->model_.titles.size()) : 0;
}

std::wstring listViewGetColumnTitle(HCONTROL list, int column) {
  ListView* view = listOf(list);
  if (view == nullptr) return {};
  return view->model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdWString();
}

std::wstring listViewGetItemText(HCONTROL list, int line, int column) {
  ListView* view = listOf(list);
  if (!validLine(view, line) || column < 0 || column >= static_cast<int>(view->model_.titles.size())) return {};
  return view->model_.data(view->model_.index(line, column), Qt::DisplayRole).toString().toStdWString();
}

bool listViewGetItemParam(HCONTROL list, int line, LPARAM* param) {
  ListView* view = listOf(list);
  if (!validLine(view, line) || param == nullptr) return false;
  *param = view->model_.lines[static_cast<std::size_t>(line)].param;
  return true;
}

bool listViewSetItemParam(HCONTROL list, int line, LPARAM param) {
  ListView* view = listOf(list);
  if (!validLine(view, line)) return false;
  view->model_.lines[static_cast<std::size_t>(line)].param = param;
  view->model_.refresh(line, line);
  return true;
}

int listViewFindParam(HCONTROL list, LPARAM param) {
  ListView* view = listOf(list);
  if (view == nullptr) return -1;
  const auto& lines = view->model_.lines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].param == param) return static_cast<int>(i);
  return -1;
}

UINT listViewGetItemState(HCONTROL list, int line, UINT mask) {
  ListView* view = listOf(list);
  if (!validLine(view, line)) return 0;
  UINT state = view->model_.lines[static_cast<std::size_t>(line)].stateImage;
  if (view->selectionModel()->isRowSelected(line, {})) state |= LVIS_SELECTED;
  return state & mask;
}

bool listViewSetItemState(HCONTROL list, int line, UINT state, UINT mask) {
  ListView* view = listOf(list);
  if (!validLine(view, line)) return false;
  if ((mask & LVIS_STATEIMAGEMASK) != 0) view->model_.setStateImage(line, state & LVIS_STATEIMAGEMASK);
  if ((mask & LVIS_SELECTED) != 0) {
    const QModelIndex index = view->model_.index(line, 0);
    if ((state & LVIS_SELECTED) != 0)
      view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      view->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
  return true;
}

bool listViewUpdate(HCONTROL list, int line) {
  ListView* view = listOf(list);
  if (view == nullptr) return false;
  const int last = static_cast<int>(view->model_.lines.size()) - 1;
  if (line < 0) view->model_.refresh(0, last);
  else if (line <= last) view->model_.refresh(line, line);
  return true;
}

bool listViewSortItems(HCONTROL list, const std::function<int(LPARAM, LPARAM)>& compare) {
  ListView* view = listOf(list);
  if (view == nullptr || !compare) return false;
  // The selection stays with its line's item.
  const QModelIndex current = view->selectionModel()->currentIndex();
  const bool selected = current.isValid() && view->selectionModel()->isRowSelected(current.row(), {});
  const LPARAM param = current.isValid() ? view->model_.lines[static_cast<std::size_t>(current.row())].param : 0;
  view->model_.sortLines(compare);
  if (selected) listViewSetItemState(list, listViewFindParam(list, param), LVIS_SELECTED, LVIS_SELECTED);
  return true;
}

int listViewSubItemHitTest(HCONTROL list, LVHITTESTINFO* hit) {
  ListView* view = listOf(list);
  if (view == nullptr || hit == nullptr) return -1;
  view->settle();
  const QPoint at(hit->pt.x, hit->pt.y);
  QModelIndex index = view->indexAt(at);
  // Lines above or below the visible ones are hit too, as far as they go.
  const int count = static_cast<int>(view->model_.lines.size());
  if (!index.isValid() && count > 0 && (at.y() < 0 || at.y() >= view->viewport()->height())) {
    const int lineHeight = std::max(1, view->sizeHintForRow(0));
    const int offset = at.y() >= 0 ? at.y() / lineHeight : -((lineHeight - 1 - at.y()) / lineHeight);
    const int row = view->verticalScrollBar()->value() + offset;
    const int column = view->header()->logicalIndexAt(at.x());
    if (row >= 0 && row < count && column >= 0) index = view->model_.index(row, column);
  }
  if (!index.isValid()) {
    *hit = {hit->pt, LVHT_NOWHERE, -1, -1};
    return -1;
  }
  hit->item = index.row();
  hit->subItem = index.column();
  hit->flags = view->checkRect(index).contains(at) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
  return hit->item;
}

bool listViewScroll(HCONTROL list, std::int32_t, std::int32_t dy) {
  ListView* view = listOf(list);
  if (view == nullptr) return false;
  if (dy == 0) return true;
  view->settle();
  const int lineHeight = std::max(1, view->sizeHintForRow(0));
  int lines = dy / lineHeight;
  if (lines == 0) lines = dy < 0 ? -1 : 1;
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(bar->value() + lines);
  return true;
}

bool listViewGetSubItemRect(HCONTROL list, int line, int column, RECT* rect) {
  ListView* view = listOf(list);
  if (!validLine(view, line) || rect == nullptr || column < 0 || column >= view->model_.columnCount({}))
    return false;
  view->settle();
  const QRect r = view->labelRect(view->model_.index(line, column));
  *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return true;
}

bool listViewGetClientRect(HCONTROL list, RECT* rect) {
  ListView* view = listOf(list);
  if (view == nullptr || rect == nullptr) return false;
  view->settle();
  *rect = {0, 0, view->viewport()->width(), view->viewport()->height()};
  return true;
}

int listViewGetTopIndex(HCONTROL list) {
  ListView* view = listOf(list);
  if (view == nullptr) return -1;
  return view->model_.lines.empty() ? 0 : view->verticalScrollBar()->value();
}

bool setControlCursor(HCONTROL control, std::uint32_t systemCursor) {
  if (control == nullptr) return false;
  control->cursor = systemCursor;
  mouseWidgetOf(control)->setCursor(cursorShape(systemCursor));
  return true;
}

std::uint32_t getControlCursor(HCONTROL control) { return control != nullptr ? control->cursor : 0; }

bool setControlCapture(HCONTROL control) {
  if (control == nullptr) return false;
  if (control->dialog->capture != control) releaseControlCapture(control->dialog);
  control->dialog->capture = control;
  return true;
}

bool releaseControlCapture(HDIALOG dialog) {
  if (dialog == nullptr || dialog->capture == nullptr) return false;
  HCONTROL held = dialog->capture;
  dialog->capture = nullptr;
  if (held->hook) held->hook(held, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HCONTROL getControlCapture(HDIALOG dialog) { return dialog != nullptr ? dialog->capture : nullptr; }

bool setDialogFocus(HDIALOG dialog) {
  if (dialog == nullptr) return false;
  dialog->widget->setFocus(Qt::OtherFocusReason);
  return true;
}

bool sendMouse(HCONTROL control, UINT message, std::int32_t x, std::int32_t y) {
  if (control == nullptr) return false;
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (message) {
    case WM_MOUSEMOVE: break;
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    default: return false;
  }
  QWidget* target = mouseWidgetOf(control);
  const QPointF at(x, y);
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
  return true;
}

bool clickColumnTitle(HCONTROL list, int column) {
  ListView* view = listOf(list);
  if (view == nullptr || column < 0 || column >= view->model_.columnCount({})) return false;
  emit view->header()->sectionClicked(column);
  return true;
}

}  // namespace Platform::Ui
