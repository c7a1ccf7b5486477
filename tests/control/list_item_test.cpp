// The row list and the simple controls on the offscreen main window:
// stacking, the scroll bar that shows only while rows do not fit, wheel and
// right-button scrolling, swapping rows, fractions of a layout box, and what
// the text and title controls paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "control/list_item.h"
#include "control/simple_controls.h"
#include "control/widget_paint.h"
#include "input_fixture.h"
#include "system/setting_values.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Control::ListItemControl;
using WindowTest::styleColor;

class Row : public Control::ListItemBase {
 public:
  Row(ListItemControl& list, std::int32_t sortKey, bool movable)
      : rect(list.rowContainer(), 0, 0, 0, 24), key(sortKey), movable(movable) {
    rect.fillBrush = &Control::brush(Window::WindowBrushSet::ButtonBody);
    control = &rect;
  }
  std::int32_t getSortKey() override { return key; }
  void setSortKey(std::int32_t value) override { key = value; }
  bool canMove() override { return movable; }

  Control::RectControl rect;
  std::int32_t key;
  bool movable;
};

class ListTest : public WindowTest::InputFixture {
 protected:
  // Rows with keys 0, 10, 20 ...
  std::vector<Row*> fill(std::int32_t count, bool movable = true) {
    std::vector<Row*> made;
    for (std::int32_t i = 0; i < count; ++i) {
      auto row = std::make_unique<Row>(list_, 10 * i, movable);
      made.push_back(row.get());
      list_.addItem(std::move(row));
    }
    list_.sortItems();
    list_.layoutItems();
    list_.procMove();
    list_.procPaint();
    return made;
  }

  Window::Rect host_{100, 100, 300, 100};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  ListItemControl list_{container_, 0};
};

TEST_F(ListTest, RowsThatFitStackWithoutABarAndTheRestIsBackground) {
  S::mouseMove(window(), 600, 600);
  const std::vector<Row*> rows = fill(3);
  EXPECT_EQ(list_.contentHeight, 72);
  EXPECT_FALSE(list_.isScrollBarShown());
  EXPECT_EQ(rows[2]->rect.fullRect, (Window::Rect{100, 148, 300, 24}));
  EXPECT_EQ(pixel(250, 160), styleColor("ButtonBody"));
  EXPECT_EQ(pixel(250, 185), styleColor("Background"));
}

TEST_F(ListTest, RowsThatDoNotFitShowTheBarAndScroll) {
  const std::vector<Row*> rows = fill(5);
  const std::int32_t bar = Setting::scrollBarSize;
  ASSERT_GT(bar, 0);
  EXPECT_TRUE(list_.isScrollBarShown());
  EXPECT_EQ(rows[0]->rect.fullRect.width, 300 - bar);
  EXPECT_EQ(list_.scrollBar().step, 48);
  list_.setScroll(1000);
  EXPECT_EQ(list_.getScroll(), 20);
  list_.setScroll(0);
  S::wheel(window(), 150, 150, -120);
  EXPECT_EQ(list_.getScroll(), 20) << "a notch of 48 stops at the end";
  EXPECT_EQ(rows[0]->rect.fullRect.y, 100 - 20);
  // A right-button drag moves the content with the pointer.
  S::mouseMove(window(), 150, 150);
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, 150, 150);
  S::mouseMove(window(), 150, 165);
  S::mouseMove(window(), 150, 160);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, 150, 160);
  EXPECT_EQ(list_.getScroll(), 10);
  // Fewer rows: the bar goes and the rows take the whole width again.
  list_.rows.resize(2);
  list_.layoutItems();
  list_.procMove();
  EXPECT_FALSE(list_.isScrollBarShown());
  EXPECT_EQ(list_.getScroll(), 0);
  EXPECT_EQ(rows[0]->rect.fullRect.width, 300);
}

TEST_F(ListTest, MovableRowsSwapKeysAndPlaces) {
  std::vector<Row*> rows = fill(3);
  rows[0]->key = 3;
  rows[2]->key = 7;
  rows[1]->movable = false;
  rows[0]->swapItem(*rows[1]);
  EXPECT_EQ(rows[0]->key, 3) << "one refuses: nothing";
  EXPECT_EQ(rows[1]->key, 10);
  rows[0]->swapItem(*rows[2]);
  EXPECT_EQ(rows[0]->key, 7);
  EXPECT_EQ(rows[2]->key, 3);
  EXPECT_EQ(list_.getItemIndex(rows[2]), 0);
  EXPECT_EQ(list_.getItemIndex(rows[0]), 1);
  EXPECT_EQ(list_.getItemIndex(rows[1]), 2);
  EXPECT_EQ(rows[0]->rect.fullRect.y, 124);
  Row stranger(list_, 0, true);
  EXPECT_EQ(list_.getItemIndex(&stranger), -1);
}

TEST_F(ListTest, ALayoutBoxTakesFractionsOfItsArea) {
  Window::Rect host{10, 20, 101, 40};
  Window::WindowControlContainer container(&host, &host, 200);
  Control::LayoutControl box(container, 0, 0, 0, 0);
  box.leftFraction = 0.5f;
  box.topFraction = 0.25f;
  container.updateLayout();
  EXPECT_EQ(box.fullRect, (Window::Rect{60, 30, 51, 30}));
  EXPECT_EQ(std::count(mouse().targets.begin(), mouse().targets.end(), &box), 0) << "no input target";
}

TEST_F(ListTest, TextAndTitleControlsPaint) {
  Control::LayoutControl parent(container_, 0, 0, 0, 0);
  Control::TextControl text(parent, 0, 0, 120, 30, L"centre", Control::TextControl::Alignment::Centred);
  text.backgroundBrush = &Control::brush(Window::WindowBrushSet::ButtonBody);
  text.frameBrush = &Control::brush(Window::WindowBrushSet::Border);
  text.procPaint();
  const std::uint32_t body = styleColor("ButtonBody");
  std::int32_t first = -1, last = -1;
  for (std::int32_t x = 102; x < 218; ++x)
    for (std::int32_t y = 102; y < 128; ++y)
      if (pixel(x, y) != body) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first - 100) + (last - 100), 2 * 2 + 120 - 4 + 1, 5) << "centred inside the padding of 2";
  EXPECT_EQ(pixel(100, 115), styleColor("Border"));

  Window::Rect panel{500, 100, 200, 100};
  Window::WindowControlContainer panelContainer(&panel, &panel, 200);
  Control::TitleHeaderControl title(panelContainer, L"Title");
  EXPECT_EQ(title.fullRect.height, Setting::titleHeaderHeight + 2);
  title.procPaint();
  EXPECT_EQ(pixel(690, 101), styleColor("TitleHeader"));
  EXPECT_EQ(pixel(690, 100 + Setting::titleHeaderHeight + 1), styleColor("Background"));
}

}  // namespace
