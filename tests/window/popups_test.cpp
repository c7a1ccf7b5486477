// The tooltip with its time-outs (its timer fired by the test), the pop-up
// list box, and the notice of the notification icon.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/ui/input.h"
#include "platform/ui/list_box.h"
#include "platform/ui/notify_icon.h"
#include "platform/ui/tooltip.h"
#include "system/event_service.h"
#include "system/log.h"
#include "window/list_box.h"
#include "window/tooltip.h"
#include "window/window_control.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Window::ListBox;
using Window::ToolTips;

class PopupsTest : public WindowTest::InputFixture {
 protected:
  ~PopupsTest() override {
    ToolTips::hide();
    ListBox::hide();
  }
  // The time-out passes: the tip's timer fires.
  static void timeoutPasses() { System::Timer::timerProc(ToolTips::timer.getId()); }
};

TEST_F(PopupsTest, APositiveTimeoutHidesTheTipWhenItsTimeComes) {
  ToolTips::show({100, 100}, L"ヒント", 3000);
  EXPECT_TRUE(ToolTips::isShown());
  EXPECT_TRUE(Ui::isToolTipVisible(ToolTips::window));
  EXPECT_EQ(Ui::getToolTipText(ToolTips::window), L"ヒント");
  EXPECT_TRUE(ToolTips::timer.isRunning());
  timeoutPasses();
  EXPECT_FALSE(ToolTips::isShown());
  EXPECT_FALSE(Ui::isToolTipVisible(ToolTips::window));
  EXPECT_FALSE(ToolTips::timer.isRunning());
}

TEST_F(PopupsTest, ANegativeTimeoutWaitsForTheMouseToMoveOrPress) {
  S::mouseMove(window(), 10, 10);
  ToolTips::show({100, 100}, L"tip", -1);
  S::mouseMove(window(), 10, 10);
  EXPECT_TRUE(ToolTips::isShown()) << "a move to the same point keeps it";
  S::mouseMove(window(), 11, 10);
  EXPECT_FALSE(ToolTips::isShown());
  ToolTips::show({100, 100}, L"tip", -1);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 11, 10);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 11, 10);
  EXPECT_FALSE(ToolTips::isShown());
}

TEST_F(PopupsTest, ASecondTextMovesTheSameTipAndAZeroTimeoutCancelsTheTimer) {
  ToolTips::show({100, 100}, L"one", 3000);
  const Ui::HTOOLTIP tip = ToolTips::window;
  ToolTips::show({200, 150}, L"two", 0);
  EXPECT_EQ(ToolTips::window, tip);
  EXPECT_TRUE(Ui::isToolTipVisible(tip));
  EXPECT_EQ(Ui::getToolTipText(tip), L"two");
  Ui::RECT at;
  Ui::getToolTipRect(tip, &at);
  EXPECT_EQ(at.left, 200);
  EXPECT_EQ(at.top, 150);
  EXPECT_FALSE(ToolTips::timer.isRunning());
  EXPECT_EQ(ToolTips::getTimeout(), 0);
}

TEST_F(PopupsTest, LongTextsAreCutAndTipsStayLeftOfTheScreensEdge) {
  ToolTips::show({10, 10}, std::wstring(2000, L'x'), 0);
  EXPECT_EQ(ToolTips::getText().size(), ToolTips::kMaxText);
  const Ui::RECT screens = Ui::getVirtualScreenRect();
  ToolTips::show({screens.right - 5, 10}, L"near the right edge", 0);
  Ui::RECT at;
  Ui::getToolTipRect(ToolTips::window, &at);
  EXPECT_EQ(at.right, screens.right);
  EXPECT_EQ(at.top, 10) << "the vertical position is kept";
}

TEST_F(PopupsTest, TipsBesideAControlBelowAWindowAndAtTheCursor) {
  Window::Rect host{100, 100, 400, 300};
  Window::WindowControlContainer container(&host, &host, 200);
  struct Box : Window::WindowControl {
    using WindowControl::WindowControl;
    void procPaint() override {}
  } box(container, 10, 20, 50, 30);
  Ui::POINT expected{110 + 50 + 2, 120};
  Ui::clientToScreen(window(), &expected);
  Ui::RECT at;
  ToolTips::showBeside(box, L"beside");
  Ui::getToolTipRect(ToolTips::window, &at);
  EXPECT_EQ(at.left, expected.x);
  EXPECT_EQ(at.top, expected.y);
  EXPECT_EQ(ToolTips::getTimeout(), 0);

  Ui::RECT frame;
  Ui::getWindowRect(window(), &frame);
  ToolTips::showBelowWindow(window(), L"題", L"本文");
  Ui::getToolTipRect(ToolTips::window, &at);
  EXPECT_EQ(at.left, frame.left);
  EXPECT_EQ(at.top, frame.bottom + 1);
  EXPECT_EQ(ToolTips::getText(), L"題 本文");
  EXPECT_EQ(ToolTips::getTimeout(), 3000);

  S::mouseMove(window(), 30, 40);
  Ui::POINT cursor;
  Ui::getCursorPos(&cursor);
  ToolTips::showAtCursor(L"cursor", -1);
  Ui::getToolTipRect(ToolTips::window, &at);
  EXPECT_EQ(at.left, cursor.x);
  EXPECT_EQ(at.top, cursor.y + Ui::getCursorHeight());
}

// A target whose hover shows a tip without a time limit naming an object,
// as a row of the object list does.
class TipProbe : public WindowTest::Probe {
 public:
  using Probe::Probe;
  void procMouseHover() override { ToolTips::showAtCursor(L"Layer1 : 図形", 0); }
};

// A hover's tip goes when the pointer leaves its target, when the target
// goes (rows rebuilt after a delete) and when objects change; a tip that
// no hover showed (a drag's) stays.
TEST_F(PopupsTest, AHoverTipGoesWithThePointerItsTargetOrAChangedObject) {
  WindowTest::Probe other(log_, "other", {300, 0, 100, 100}, 201);
  auto row = std::make_unique<TipProbe>(log_, "row", Window::Rect{0, 0, 200, 200}, 201);
  const auto hoverRow = [&] {
    S::mouseMove(window(), 350, 50);
    S::mouseMove(window(), 50, 50);
    return pumpUntil([] { return ToolTips::isShown(); });
  };
  ASSERT_TRUE(hoverRow());
  S::mouseMove(window(), 350, 50);
  EXPECT_FALSE(ToolTips::isShown()) << "the pointer left the row";

  ASSERT_TRUE(hoverRow());
  row.reset();
  EXPECT_FALSE(ToolTips::isShown()) << "the row went";

  row = std::make_unique<TipProbe>(log_, "row", Window::Rect{0, 0, 200, 200}, 201);
  ASSERT_TRUE(hoverRow());
  Event::EventService::Get()->onUpdateObject(nullptr);
  EXPECT_FALSE(ToolTips::isShown()) << "the object it names may be gone";

  ToolTips::show({10, 10}, L"drag", 0);
  S::mouseMove(window(), 350, 50);
  Event::EventService::Get()->onUpdateObject(nullptr);
  EXPECT_TRUE(ToolTips::isShown());
}

class ListBoxTest : public PopupsTest {
 protected:
  void fill(int items, std::vector<int>* chosen) {
    ListBox::initialize();
    for (int i = 0; i < items; ++i) ListBox::addItem(L"item " + std::to_wstring(i), [chosen, i] { chosen->push_back(i); });
    ListBox::setCurrentIndex(1);
  }
  Ui::RECT listRect() {
    Ui::RECT r;
    Ui::getListBoxRect(ListBox::window, &r);
    return r;
  }
  Ui::POINT screenOf(std::int32_t x, std::int32_t y) {
    Ui::POINT p{x, y};
    Ui::clientToScreen(window(), &p);
    return p;
  }
};

TEST_F(ListBoxTest, TheListOpensBelowTheControlSizedToItsItems) {
  std::vector<int> chosen;
  fill(3, &chosen);
  const int item = Ui::listBoxGetItemHeight(ListBox::window);
  ListBox::show(100, 100, 200, 20, this);
  ASSERT_TRUE(ListBox::isShown());
  EXPECT_EQ(ListBox::owner, this);
  const Ui::RECT r = listRect();
  EXPECT_EQ(r.bottom - r.top, 3 * item + 4);
  EXPECT_EQ(r.top, screenOf(100, 100).y + 20);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(Ui::listBoxGetCurSel(ListBox::window), 1);
  EXPECT_FALSE(Ui::listBoxHasScrollBar(ListBox::window));
  ListBox::hide();

  // Near the bottom of the screens it opens above the point.
  const Ui::RECT screens = Ui::getVirtualScreenRect();
  Ui::POINT client{0, screens.bottom - 10};
  Ui::screenToClient(window(), &client);
  fill(3, &chosen);
  ListBox::show(100, client.y, 200, 20, this);
  EXPECT_EQ(listRect().top, screens.bottom - 10 - (3 * item + 4));
}

TEST_F(ListBoxTest, ALongListIsCutToAQuarterOfTheWindowWithAScrollBar) {
  std::vector<int> chosen;
  fill(200, &chosen);
  ListBox::show(100, 100, 200, 20, this);
  Ui::RECT client;
  Ui::getClientRect(window(), &client);
  EXPECT_EQ(listRect().bottom - listRect().top, std::max(client.bottom / 4, 256) + 4);
  EXPECT_TRUE(Ui::listBoxHasScrollBar(ListBox::window));
}

TEST_F(ListBoxTest, ClicksChooseAndCloseButCtrlClicksKeepItOpen) {
  std::vector<int> chosen;
  fill(3, &chosen);
  ListBox::show(100, 100, 200, 20, this);
  S::listBoxClickItem(ListBox::window, 2, S::Ctrl);
  EXPECT_TRUE(ListBox::isShown());
  S::listBoxClickItem(ListBox::window, 0);
  EXPECT_FALSE(ListBox::isShown());
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));

  fill(3, &chosen);
  ListBox::show(100, 100, 200, 20, this);
  S::listBoxKey(ListBox::window, Ui::VK_ESCAPE);
  EXPECT_FALSE(ListBox::isShown());
  EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(ListBoxTest, TheSelectionFollowsTheMouseAndTheWheelScrollsTwoItems) {
  std::vector<int> chosen;
  fill(200, &chosen);
  ListBox::show(100, 100, 200, 20, this);
  ASSERT_TRUE(S::listBoxHoverItem(ListBox::window, 3));
  EXPECT_EQ(Ui::listBoxGetCurSel(ListBox::window), 3);
  EXPECT_TRUE(chosen.empty()) << "following the mouse chooses nothing";
  Ui::listBoxSetTopIndex(ListBox::window, 0);
  S::listBoxWheel(ListBox::window, -120);
  EXPECT_EQ(Ui::listBoxGetTopIndex(ListBox::window), 2);
  S::listBoxWheel(ListBox::window, 120);
  S::listBoxWheel(ListBox::window, 120);
  EXPECT_EQ(Ui::listBoxGetTopIndex(ListBox::window), 0) << "never above the first item";
  EXPECT_TRUE(ListBox::isShown());

  // A selection control's wheel moves the choice within the items.
  ListBox::moveSelection(1000);
  ListBox::moveSelection(-1);
  ListBox::moveSelection(-1000);
  EXPECT_EQ(chosen, (std::vector<int>{199, 198, 0}));
}

TEST_F(ListBoxTest, APressInTheWindowClosesTheListWithoutReachingTheControl) {
  WindowTest::Probe control(log_, "control", {0, 0, 400, 400}, 201);
  control.acceptsRightButton = control.acceptsContextMenu = true;
  std::vector<int> chosen;
  fill(3, &chosen);
  ListBox::show(100, 100, 200, 20, this);
  S::mouseMove(window(), 50, 50);
  take();
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, 50, 50);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, 50, 50);
  EXPECT_TRUE(ListBox::isShown());
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 50, 50);
  EXPECT_FALSE(ListBox::isShown());
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 50, 50);
  for (const std::string& entry : take()) {
    EXPECT_EQ(entry.find("down"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("context"), std::string::npos) << entry;
  }
  EXPECT_TRUE(chosen.empty());
}

std::vector<std::string> g_logged;

// The user still sees the notice: in a window of its own at the main
// window's lower right corner, for 5 seconds; it is logged too.
TEST_F(PopupsTest, WithoutANotificationAreaTheNoticeShowsInAWindowOfItsOwn) {
  if (Ui::isNotificationAreaAvailable()) GTEST_SKIP() << "this desktop has a notification area";
  g_logged.clear();
  System::Log::setHandler([](const System::Log::Type&, const char* tag, const char* message) {
    if (std::string(tag) == "Window::NotifyIcon::show") g_logged.push_back(message);
  });
  Window::NotifyIcon::show(L"出力完了", L"movie.avi");
  System::Log::setHandler(nullptr);
  EXPECT_EQ(g_logged, std::vector<std::string>{"出力完了\nmovie.avi"});
  EXPECT_TRUE(Window::NotifyIcon::shown);
  EXPECT_TRUE(Ui::isNoticeWindowVisible());
  EXPECT_EQ(Ui::getNoticeWindowText(), L"出力完了\nmovie.avi");
  EXPECT_TRUE(Window::NotifyIcon::timer.isRunning());
  System::Timer::timerProc(Window::NotifyIcon::timer.getId());
  EXPECT_FALSE(Window::NotifyIcon::shown);
  EXPECT_FALSE(Ui::isNoticeWindowVisible());
}

}  // namespace
