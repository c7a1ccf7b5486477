// Windows of the UI layer on the offscreen display: the messages their
// procedure hears, where a procedure's exception goes, posting to a window
// that is gone, the capture, the window's render target, and what an
// application leaves to the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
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
  EXPECT_EQ(TestSupport::runLoopFor(5s), 0);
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
