#pragma once
// The scrollable list of the side panels: rows of their own heights stacked
// in the order of a key each row supplies, two rows that may move exchanging
// places, and a vertical scroll bar shown only while the rows do not fit.
// It scrolls with the bar, the wheel, or a drag with the right button.
//
// The owner builds each row's control in rowContainer(), hands the row to
// the list (which owns it), sorts, lays out and repaints.
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "control/scroll_bar.h"
#include "window/window_control.h"

namespace Control {

class ListItemControl;

class ListItemBase {
 public:
  virtual ~ListItemBase() = default;
  virtual std::int32_t getSortKey() { return 0; }
  virtual void setSortKey(std::int32_t) {}
  virtual bool canMove() { return false; }

  // Exchanges the keys of two movable rows and re-sorts the list.
  void swapItem(ListItemBase& other);

  ListItemControl* owner = nullptr;
  Window::WindowControl* control = nullptr;
};

class ListItemControl : public Window::WindowControlRenderTarget {
 public:
  // Fills the container's width from top to its bottom.
  ListItemControl(Window::WindowControlContainer& container, std::int32_t top);
  ~ListItemControl() override;

  Window::WindowControlContainer& rowContainer() { return rowContainer_; }
  void addItem(std::unique_ptr<ListItemBase> row);
  // Ascending keys; rows with equal keys may change order.
  void sortItems();
  void layoutItems();
  void setScroll(std::int32_t position);
  std::int32_t getScroll() const { return rowContainer_.scrollY; }
  std::int32_t getItemIndex(const ListItemBase* row) const;
  bool isScrollBarShown() const { return scrollBar_.visible; }
  const ScrollBarControl& scrollBar() const { return scrollBar_; }

  void procMove() override;
  void procPaint() override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;

  std::int32_t contentHeight = 0;
  std::int32_t dragStart = 0;
  std::vector<std::unique_ptr<ListItemBase>> rows;

 private:
  void placeBar(bool shown);

  Window::WindowControlContainer barContainer_;
  Window::WindowControlContainer rowContainer_;
  ScrollBarControl scrollBar_;
};

}  // namespace Control
