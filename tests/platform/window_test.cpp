// Windows of the UI layer on the offscreen display: the messages their
// procedure hears, where a procedure's exception goes, posting to a window
// that is gone, the capture, the window's render target and what its
// draws show, what the program's pop-ups take of it, and what an
// application leaves to the next one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/window.h"
#include "platform/ui/window_target.h"
#include "support/ui_support.h"

namespace {

using namespace Platform;
using namespace Platform::Ui;
using namespace std::chrono_literals;

std::vector<UINT> g_heard;
bool g_throwOnSize = false;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_heard.push_back(message);
  if (message == WM_SIZE && g_throwOnSize) throw std::runtime_error("size failed");
  if (message == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lParam)->minTrackSize = {300, 200};
  return defWindowProc(window, message, wParam, lParam);
}

// The regions of the paint events a widget receives.
class PaintRecorder : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_heard.clear();
    g_throwOnSize = false;
    EXPECT_TRUE(registerClass({L"test", &recordingProc, 0}));
  }
  ~WindowTest() override {
    if (isWindow(window_)) destroyWindow(window_);
    unregisterClass(L"test");
  }
  HWND create() { return window_ = createWindow(L"test", L"title", WS_OVERLAPPEDWINDOW, 10, 20, 640, 480); }
  int count(UINT message) const { return static_cast<int>(std::count(g_heard.begin(), g_heard.end(), message)); }

  Application application_;
  HWND window_ = nullptr;
};

TEST_F(WindowTest, ClassesAndWindowsNeedTheirPreconditions) {
  EXPECT_FALSE(registerClass({L"test", &recordingProc, 0}));
  EXPECT_EQ(getLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(createWindow(L"missing", L"", 0, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(getLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_FALSE(destroyWindow(nullptr));
  EXPECT_EQ(sendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, TheProcedureHearsTheWindowsLife) {
  create();
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(g_heard, std::vector<UINT>{WM_CREATE});
  showWindow(window_, SW_SHOW);
  EXPECT_EQ(count(WM_GETMINMAXINFO), 1);
  EXPECT_TRUE(isWindowVisible(window_));
  // Painting follows once the queue is served.
  EXPECT_TRUE(TestSupport::eventually([&] {
    postQuitMessage(0);
    runMessageLoop();
    return count(WM_PAINT) > 0;
  }));

  // A move and a resize arrive before the call returns; the smallest
  // tracking size holds.
  g_heard.clear();
  setWindowPos(window_, 50, 60, 100, 100, 0);
  EXPECT_EQ(count(WM_WINDOWPOSCHANGED), 1);
  EXPECT_EQ(count(WM_SIZE), 1);
  EXPECT_EQ(count(WM_MOVE), 1);
  RECT client;
  ASSERT_TRUE(getClientRect(window_, &client));
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  // The same placement again reports nothing.
  setWindowPos(window_, 50, 60, 300, 200, 0);
  EXPECT_EQ(count(WM_WINDOWPOSCHANGED), 1);

  // The default handling of a close destroys the window.
  g_heard.clear();
  sendMessage(window_, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_heard, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(isWindow(window_));
}

TEST_F(WindowTest, AProceduresExceptionLeavesTheCallThatCausedIt) {
  create();
  showWindow(window_, SW_SHOW);
  g_throwOnSize = true;
  EXPECT_THROW(setWindowPos(window_, 0, 0, 800, 600, SWP_NOMOVE), std::runtime_error);
  g_throwOnSize = false;
  EXPECT_TRUE(isWindow(window_));
}

TEST_F(WindowTest, AMessagePostedToAWindowThatIsGoneIsDropped) {
  create();
  EXPECT_TRUE(postMessage(window_, WM_USER, 1, 2));
  destroyWindow(window_);
  g_heard.clear();
  postQuitMessage(0);
  EXPECT_EQ(TestSupport::runLoopFor(60s), 0);
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(WindowTest, CaptureChangesAreReportedToTheLoser) {
  create();
  EXPECT_EQ(setCapture(window_), nullptr);
  EXPECT_EQ(getCapture(), window_);
  g_heard.clear();
  releaseCapture();
  EXPECT_EQ(g_heard, std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(getCapture(), nullptr);
}

// A pop-up list that opens under a press takes the pointer, and the
// release with it: the press ends there. A tooltip takes nothing.
TEST_F(WindowTest, APopUpListTakesTheCaptureATooltipDoesNot) {
  create();
  showWindow(window_, SW_SHOW);
  HTOOLTIP tip = createToolTip(window_);
  toolTipSetText(tip, L"tip");
  setCapture(window_);
  g_heard.clear();
  toolTipTrackActivate(tip, true);
  EXPECT_EQ(getCapture(), window_);
  HLISTBOX list = createListBox(window_, [](HLISTBOX, UINT, WPARAM, LPARAM) { return false; });
  listBoxAddString(list, L"item");
  listBoxShow(list, true);
  EXPECT_EQ(g_heard, std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(getCapture(), nullptr);
  destroyListBox(list);
  destroyToolTip(tip);
}

TEST_F(WindowTest, RenderTargetDrawsTheClientAreaAndReportsALostSurface) {
  create();
  showWindow(window_, SW_SHOW);
  std::shared_ptr<WindowRenderTarget> target;
  ASSERT_EQ(createWindowRenderTarget(window_, &target), S_OK);
  EXPECT_EQ(target->getPixelSize().width, 640u);
  std::shared_ptr<D2d::SolidColorBrush> red;
  target->createSolidColorBrush({1, 0, 0, 1}, &red);

  // The surface changes size only between draws.
  target->beginDraw();
  EXPECT_EQ(target->resize({320, 240}), D2d::D2DERR_WRONG_STATE);
  EXPECT_EQ(target->endDraw(), S_OK);
  EXPECT_EQ(target->resize({320, 240}), S_OK);
  EXPECT_EQ(target->getPixelSize().width, 320u);

  target->loseSurface();
  target->beginDraw();
  EXPECT_EQ(target->endDraw(), D2DERR_RECREATE_TARGET);
  EXPECT_EQ(target->recreateSurface(), S_OK);
  EXPECT_EQ(target->getPixelSize().width, 640u);
  target->beginDraw();
  target->fillRectangle({0, 0, 10, 10}, *red);
  EXPECT_EQ(target->endDraw(), S_OK);
  D2d::MappedRect mapped;
  ASSERT_EQ(target->getTarget()->map(&mapped), S_OK);
  EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(mapped.bits), 0xFFFF0000u);
}

// The end of a draw shows at once what the draw can have changed and no
// more: the area of its outermost clip, or the whole client area for a
// draw outside any clip; a draw that drew nothing shows nothing. A frame of
// the preview must not repaint the whole window at the frame rate.
TEST_F(WindowTest, TheEndOfADrawShowsOnlyWhatItDrew) {
  create();
  showWindow(window_, SW_SHOW);
  std::shared_ptr<WindowRenderTarget> target;
  ASSERT_EQ(createWindowRenderTarget(window_, &target), S_OK);
  postQuitMessage(0);
  runMessageLoop();
  QWidget* widget = QApplication::topLevelWidgets().value(0);
  ASSERT_NE(widget, nullptr);
  PaintRecorder painted;
  widget->installEventFilter(&painted);
  std::shared_ptr<D2d::SolidColorBrush> red;
  target->createSolidColorBrush({1, 0, 0, 1}, &red);

  struct Case {
    const char* name;
    std::vector<D2d::RectF> clips;  // nested
    bool draws;
    QRegion shown;
  };
  const Case cases[] = {
      {"in a clip", {{100, 50, 200, 90}}, true, QRegion(100, 50, 100, 40)},
      {"in nested clips", {{100, 50, 200, 90}, {120, 60, 130, 70}}, true, QRegion(100, 50, 100, 40)},
      {"outside any clip", {}, true, QRegion(0, 0, 640, 480)},
      {"nothing drawn", {{100, 50, 200, 90}}, false, QRegion()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    painted.regions.clear();
    target->beginDraw();
    for (const D2d::RectF& clip : c.clips) target->pushAxisAlignedClip(clip, D2d::AntialiasMode::Aliased);
    if (c.draws) target->fillRectangle({0, 0, 640, 480}, *red);
    for (std::size_t i = 0; i < c.clips.size(); ++i) target->popAxisAlignedClip();
    EXPECT_EQ(target->endDraw(), S_OK);
    if (c.shown.isEmpty()) {
      EXPECT_TRUE(painted.regions.empty());
    } else {
      ASSERT_EQ(painted.regions.size(), 1u);
      EXPECT_EQ(painted.regions[0], c.shown);
    }
  }
  widget->removeEventFilter(&painted);
}

// The cursor set over a window just before its application goes makes a
// move that no loop served: the next application in the process starts
// without it, as tests that run one after the other need.
TEST(ApplicationTest, InputLeftQueuedDoesNotReachTheNextApplication) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    Application application;
    ASSERT_EQ(application.status(), S_OK);
    ASSERT_TRUE(registerClass({L"queued", &recordingProc, 0}));
    HWND window = createWindow(L"queued", L"title", WS_OVERLAPPEDWINDOW, 10, 20, 640, 480);
    showWindow(window, SW_SHOW);
    POINT inside{100 + run, 100};
    clientToScreen(window, &inside);
    EXPECT_TRUE(setCursorPos(inside.x, inside.y));
    destroyWindow(window);
    unregisterClass(L"queued");
  }
}

}  // namespace
