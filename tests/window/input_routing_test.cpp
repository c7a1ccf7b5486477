// Input routing on the offscreen display: display events made up for the
// main window reach the targets by depth and distance, with presses,
// double clicks, drags and their threshold, the wheel, keys, the input
// method, hover, focus and colour picking.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/ui/input.h"
#include "system/setting_service.h"
#include "window/shortcut_manager.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Strings = std::vector<std::string>;
using WindowTest::Probe;

class InputRoutingTest : public WindowTest::InputFixture {
 protected:
  std::uint64_t doubleClickTime() const { return static_cast<std::uint64_t>(Setting::SettingService::Get()->doubleClickTime); }
  void click(std::int32_t x, std::int32_t y) {
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, x, y);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x, y);
  }
  // Entries of one probe and event kind.
  static Strings only(const Strings& log, const std::string& prefix) {
    Strings kept;
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    return kept;
  }
};

TEST_F(InputRoutingTest, TargetsAreFoundByDepthThenTheNearestCentre) {
  Probe a(log_, "a", {100, 100, 200, 100}, 201);  // centre 200, 150
  Probe b(log_, "b", {250, 100, 200, 100}, 201);  // centre 350, 150
  Probe low(log_, "low", {0, 0, 1000, 1000}, 100);
  Probe disabled(log_, "off", {600, 600, 100, 100}, 300);
  disabled.enabled = false;

  S::mouseMove(window(), 260, 150);  // in both, nearer a's centre
  EXPECT_EQ(take(), (Strings{"a:enter", "a:move 160 50"}));
  S::mouseMove(window(), 290, 150);  // nearer b's
  EXPECT_EQ(take(), (Strings{"a:leave", "b:enter", "b:move 40 50"}));
  S::mouseMove(window(), 500, 500);
  EXPECT_EQ(take(), (Strings{"b:leave", "low:enter", "low:move 500 500"}));

  // A disabled target on top swallows the click: the one below hears nothing.
  S::mouseMove(window(), 650, 650);
  click(650, 650);
  EXPECT_EQ(take(), (Strings{"low:leave"}));
}

TEST_F(InputRoutingTest, QuickPressesAtOnePointAreDoubleClicks) {
  Probe p(log_, "p", {0, 0, 400, 400}, 201);
  S::mouseMove(window(), 50, 50);
  take();
  click(50, 50);
  advance(doubleClickTime() / 4);
  click(50, 50);
  advance(doubleClickTime() / 4);
  click(50, 50);  // still within the time of the first press
  advance(doubleClickTime());
  click(50, 50);
  advance(10);
  click(51, 50);  // another point
  EXPECT_EQ(only(take(), "p:l"), (Strings{"p:ldown 50 50", "p:ldouble 50 50", "p:ldouble 50 50", "p:ldown 50 50",
                                          "p:ldown 51 50"}));
}

TEST_F(InputRoutingTest, DragsStartPastTheThresholdOrTheDoubleClickTime) {
  Probe p(log_, "p", {100, 100, 400, 400}, 201);
  p.onPress = Probe::Press::Drag;
  S::mouseMove(window(), 300, 300);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 300, 300);
  S::mouseMove(window(), 301, 300, 0, true);  // within the drag size, in time: nothing
  EXPECT_TRUE(only(take(), "p:drag").empty());
  advance(doubleClickTime());
  S::mouseMove(window(), 302, 300, 0, true);  // the same size, but late: the drag starts
  S::mouseMove(window(), 310, 295, 0, true);
  EXPECT_EQ(only(take(), "p:drag"), (Strings{"p:drag 2 0", "p:drag 10 -5"}));
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 310, 295);
  EXPECT_EQ(take(), (Strings{"p:lup 210 195", "p:lost"}));
  EXPECT_EQ(mouse().captured, nullptr);

  // A move of the drag width passes at once.
  const int width = Setting::SettingService::Get()->dragWidth;
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 300, 300);
  S::mouseMove(window(), 300 + width, 300, 0, true);
  EXPECT_EQ(only(take(), "p:drag"), (Strings{"p:drag " + std::to_string(width) + " 0"}));
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 300 + width, 300);
}

TEST_F(InputRoutingTest, AHiddenCursorDragKeepsTheCursorAndReportsUnboundedTravel) {
  Probe p(log_, "p", {100, 100, 400, 400}, 201);
  p.onPress = Probe::Press::HiddenDrag;
  S::mouseMove(window(), 300, 300);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 300, 300);
  const Ui::POINT pinned = mouse().pinnedPoint;
  S::mouseMove(window(), 320, 300, 0, true);
  std::int32_t last = 0;
  for (const std::int32_t x : {340, 360, 380}) {
    S::mouseMove(window(), x, 330, 0, true);
    // The cursor is put back, which brings a move at the pinned point.
    ASSERT_TRUE(pumpUntil([&] { return !only(log_, "p:drag").empty() && only(log_, "p:drag").back() != "p:drag " + std::to_string(last) + " 0"; }));
    const std::string drag = only(take(), "p:drag").back();
    const std::int32_t now = std::stoi(drag.substr(7));
    EXPECT_GT(now, last) << drag;
    EXPECT_EQ(drag.substr(drag.rfind(' ')), " 0") << "the vertical displacement stays";
    last = now;
    Ui::POINT cursor;
    Ui::getCursorPos(&cursor);
    EXPECT_EQ(cursor.x, pinned.x);
    EXPECT_EQ(cursor.y, pinned.y);
  }
  EXPECT_GT(last, 380 - 300) << "more than the window's own travel";
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 300, 300);
}

TEST_F(InputRoutingTest, AWheelGestureStaysWithItsTargetUntilItRests) {
  Probe outer(log_, "outer", {0, 0, 600, 600}, 201);
  Probe inner(log_, "inner", {300, 300, 100, 100}, 202);
  Probe deaf(log_, "deaf", {500, 0, 100, 100}, 203);
  outer.acceptsWheel = inner.acceptsWheel = true;
  S::wheel(window(), 100, 100, -120);
  advance(10);
  S::wheel(window(), 350, 350, 120);  // the inner target slides under the mouse
  advance(doubleClickTime() + 1);
  S::wheel(window(), 350, 350, -240);  // the wheel rested: the inner one now
  S::wheel(window(), 550, 50, 120);     // a target that takes no wheel is passed over
  EXPECT_EQ(only(take(), ""), (Strings{"outer:wheel 100 100 -120", "outer:wheel 350 350 120",
                                       "inner:wheel 50 50 -240"}));
  advance(doubleClickTime() + 1);
  S::wheel(window(), 550, 50, 120);
  EXPECT_EQ(take(), (Strings{"outer:wheel 550 50 120"}));
}

TEST_F(InputRoutingTest, KeysGoToTheFocusAndQueuedRepeatsAreDropped) {
  Probe p(log_, "p", {0, 0, 100, 100}, 201);
  mouse().setFocus(&p, false);
  S::keyPress(window(), 'K', u"k");
  S::flushInput();
  EXPECT_EQ(take(), (Strings{"p:key 75", "p:char 107"}));

  // Held down: the repeats that wait behind a later one are dropped.
  for (int i = 0; i < 3; ++i) S::keyPress(window(), Ui::VK_DOWN, u"", S::None, i > 0);
  S::flushInput();
  EXPECT_EQ(take(), (Strings{"p:key 40"}));

  // A held key tells its holder when it goes up.
  mouse().holdKey(&p, Ui::VK_CONTROL);
  S::keyPress(window(), Ui::VK_CONTROL, u"", S::Ctrl);
  S::keyRelease(window(), Ui::VK_CONTROL);
  S::flushInput();
  EXPECT_EQ(only(take(), "p:keyrelease"), (Strings{"p:keyrelease"}));
}

TEST_F(InputRoutingTest, ARightClickThatTakesTheFocusShowsNoContextMenu) {
  Probe edit(log_, "edit", {0, 0, 100, 100}, 201);
  Probe panel(log_, "panel", {200, 0, 300, 300}, 100);
  panel.acceptsContextMenu = true;
  mouse().setFocus(&edit, true);
  S::mouseMove(window(), 300, 100);
  take();
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, 300, 100);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, 300, 100);
  EXPECT_EQ(take(), (Strings{"edit:killfocus"}));
  EXPECT_EQ(mouse().focus, nullptr);
  // Without a focus to take, the release asks for the context menu.
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, 300, 100);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, 300, 100);
  EXPECT_EQ(take(), (Strings{"panel:context 100 100"}));
}

// A shortcut ends the press it interrupts as the press's end would, before
// its command runs: a drag hears the cancel, and every press that was
// taken hears its end once, so that what it opened at the press closes;
// the release reaches nobody.
TEST_F(InputRoutingTest, AShortcutEndsThePressItInterruptsBeforeItsCommand) {
  System::acquire<Window::ShortcutManager>();
  Window::ShortcutManager::Get()->registerCommand(L"test", 'K', [this] { log_.push_back("command"); });
  struct Case {
    const char* name;
    Probe::Press press;
    std::int32_t move;  // before the key
    Strings atKey;
  };
  const Case cases[] = {
      {"a drag", Probe::Press::Drag, 50, {"p:dragcancel", "p:lost", "command"}},
      {"a drag under the threshold", Probe::Press::Drag, 0, {"p:dragcancel", "p:lost", "command"}},
      {"a press without a drag", Probe::Press::Mark, 0, {"p:lost", "command"}},
      {"a press nobody took", Probe::Press::Nothing, 0, {"command"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p(log_, "p", {100, 100, 400, 400}, 201);
    p.onPress = c.press;
    S::mouseMove(window(), 300, 300);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, 300, 300);
    if (c.move != 0) S::mouseMove(window(), 300 + c.move, 300, 0, true);
    S::flushInput();
    if (c.move != 0) {
      EXPECT_EQ(take().back(), "p:drag 50 0");
    }
    take();
    S::keyPress(window(), 'K');
    S::flushInput();
    EXPECT_EQ(take(), c.atKey);
    EXPECT_FALSE(p.pressed);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 300 + c.move, 300);
    S::flushInput();
    EXPECT_EQ(take(), Strings{}) << "the release reached the target";
    advance(doubleClickTime() + 1);
  }
  System::release<Window::ShortcutManager>();
}

TEST_F(InputRoutingTest, TheInputMethodComposesOnlyForATargetThatAsks) {
  Probe p(log_, "p", {0, 0, 100, 100}, 201);
  mouse().setFocus(&p, true);
  S::imeEvent(window(), u"かん", u"");
  S::imeEvent(window(), u"", u"漢字");
  EXPECT_EQ(take(), (Strings{"p:ime", "p:string 漢字"}));
  EXPECT_TRUE(Ui::immIsContextAssociated(window()));

  p.acceptsIme = false;
  S::imeEvent(window(), u"か", u"");
  S::imeEvent(window(), u"", u"か");
  EXPECT_EQ(take(), (Strings{"p:ime"}));
  EXPECT_FALSE(mouse().imeState.open);
  EXPECT_FALSE(Ui::immIsContextAssociated(window()));
}

TEST_F(InputRoutingTest, HoverFollowsTheRestingMouseAndLeaveEndsIt) {
  Probe p(log_, "p", {0, 0, 200, 200}, 201);
  S::mouseMove(window(), 50, 50);
  ASSERT_TRUE(pumpUntil([&] { return !only(log_, "p:hover").empty(); }));
  S::leave(window());
  EXPECT_EQ(take(), (Strings{"p:enter", "p:move 50 50", "p:hover", "p:leave"}));
  EXPECT_FALSE(p.hovered);
}

TEST_F(InputRoutingTest, ColourPickingEndsWithTheNextPress) {
  Probe picker(log_, "picker", {0, 0, 100, 100}, 201);
  Probe other(log_, "other", {200, 0, 100, 100}, 201);
  mouse().startColorPick(&picker);
  S::mouseMove(window(), 50, 50);  // no hover while picking
  click(50, 50);
  EXPECT_EQ(take(), (Strings{"picker:nopick"})) << "a press on the picker itself picks nothing";
  mouse().startColorPick(&picker);
  S::mouseMove(window(), 250, 50);
  click(250, 50);
  EXPECT_EQ(only(take(), "picker:"), (Strings{"picker:pick"}));
  mouse().startColorPick(&picker);
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, 250, 50);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, 250, 50);
  EXPECT_EQ(only(take(), "picker:"), (Strings{"picker:nopick"}));
  EXPECT_EQ(mouse().colorPick, nullptr);
}

TEST_F(InputRoutingTest, LeavingTheWindowPicksAndComingBackEndsAReleasedKeyHold) {
  Probe picker(log_, "picker", {0, 0, 100, 100}, 201);
  mouse().startColorPick(&picker);
  S::mouseMove(window(), 250, 50);
  Ui::sendMessage(window(), Ui::WM_ACTIVATE, Ui::WA_INACTIVE, 0);
  EXPECT_EQ(take(), (Strings{"picker:pick"})) << "the colour comes from wherever the pointer went";
  EXPECT_EQ(mouse().colorPick, nullptr);

  mouse().holdKey(&picker, Ui::VK_CONTROL);  // Ctrl is not down
  Ui::sendMessage(window(), Ui::WM_ACTIVATE, Ui::WA_ACTIVE, 0);
  EXPECT_EQ(take(), (Strings{"picker:keyrelease"}));
  EXPECT_EQ(mouse().keyHold, nullptr);
}

// A target that, while it handles a press, sends the window a move over
// another target, as a target running a modal loop would.
class Nesting : public Probe {
 public:
  using Probe::Probe;
  void procLButtonDown(std::int32_t x, std::int32_t y) override {
    Probe::procLButtonDown(x, y);
    Ui::sendMessage(mouseService->window, Ui::WM_MOUSEMOVE, 0, Ui::makeLParam(550, 50));
  }
};

TEST_F(InputRoutingTest, MessagesSentWhileATargetHandlesOneFindNoTarget) {
  Nesting outer(log_, "outer", {0, 0, 100, 100}, 201);
  Probe other(log_, "other", {500, 0, 100, 100}, 201);
  S::mouseMove(window(), 50, 50);
  take();
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 50, 50);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 50, 50);
  EXPECT_TRUE(only(take(), "other:").empty());
  S::mouseMove(window(), 560, 50);
  EXPECT_EQ(only(take(), "other:"), (Strings{"other:enter", "other:move 60 50"})) << "afterwards targets are found again";
}

TEST_F(InputRoutingTest, ARemovedTargetLeavesNoSlotBehind) {
  auto p = std::make_unique<Probe>(log_, "p", Window::Rect{0, 0, 200, 200}, 201);
  p->onPress = Probe::Press::Drag;
  S::mouseMove(window(), 50, 50);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, 50, 50);
  mouse().setFocus(p.get(), false);
  mouse().holdKey(p.get(), Window::WindowMouseService::kHoldUntilFocusChange);
  EXPECT_EQ(mouse().hover, p.get());
  EXPECT_EQ(mouse().captured, p.get());
  p.reset();
  take();
  EXPECT_EQ(mouse().hover, nullptr);
  EXPECT_EQ(mouse().captured, nullptr);
  EXPECT_EQ(mouse().focus, nullptr);
  EXPECT_EQ(mouse().keyHold, nullptr);
  EXPECT_FALSE(mouse().dragging);
  // Later input finds nothing stale.
  S::mouseMove(window(), 60, 60, 0, true);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 60, 60);
  S::keyPress(window(), 'A', u"a");
  S::flushInput();
  EXPECT_TRUE(take().empty());
}

}  // namespace
