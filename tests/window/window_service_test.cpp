// The main window: its placement across runs, its smallest size, closing,
// the user-interface lock, the message loop's wait handles and a lost
// drawing surface.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/os/wait.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/synthetic_input.h"
#include "plugin/user_interface.h"
#include "platform/ui/input.h"
#include "support/ui_support.h"
#include "system/setting_service.h"
#include "window/window_footer.h"
#include "window_fixture.h"

namespace {

namespace Ui = Platform::Ui;
using Ui::HWND;
using namespace std::chrono_literals;
using WindowTest::StandIn;
using WindowTest::styleColor;

class WindowServiceTest : public WindowTest::WindowFixture {
 protected:
  WindowServiceTest() = default;
  explicit WindowServiceTest(const std::string& section) : WindowFixture(section) {}
  ~WindowServiceTest() override { Plugin::setUserInterfaceEnabled(true, {}); }
};

// A first start (no stored placement) on a screen of a size.
template <int Width, int Height>
class FirstStartOn : private TestSupport::OffscreenScreen, public WindowServiceTest {
 protected:
  FirstStartOn() : OffscreenScreen(Width, Height), WindowServiceTest("") {}
};
using FirstStartTest = FirstStartOn<1600, 1000>;
using SmallScreenFirstStartTest = FirstStartOn<1280, 720>;

TEST_F(FirstStartTest, ShowsA1280x720WindowAtTheOriginNotMaximised) {
  startWindows();
  Ui::RECT client;
  ASSERT_TRUE(Ui::getClientRect(service().getWindow(), &client));
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 720);
  EXPECT_FALSE(Ui::isZoomed(service().getWindow()));
  EXPECT_EQ(Ui::getWindowText(service().getWindow()), L"Tavren Montax2");
  EXPECT_TRUE(Ui::isWindowVisible(service().getWindow()));
}

// The default size with the menu bar is taller than a 1280 x 720 screen:
// the first window is fitted to it, so that the footer, where an export
// shows its progress, is on the screen; the fitted place is kept.
TEST_F(SmallScreenFirstStartTest, TheWindowFitsTheScreenAndItsFooterIsSeen) {
  startWindows();
  const HWND window = service().getWindow();
  Ui::RECT frame, client;
  ASSERT_TRUE(Ui::getWindowRect(window, &frame));
  ASSERT_TRUE(Ui::getClientRect(window, &client));
  EXPECT_GE(frame.left, 0);
  EXPECT_GE(frame.top, 0);
  EXPECT_LE(frame.right, 1280);
  EXPECT_LE(frame.bottom, 720);
  EXPECT_GT(client.right, 1200) << "no smaller than the screen needs";
  // The screen's last rows show the footer.
  const Ui::POINT footer{640, 720 - 6};
  const std::uint32_t expected = styleColor("Footer");
  const auto onScreen = [&] {
    std::uint8_t rgb[3] = {};
    return Ui::getScreenPixel(footer.x, footer.y, rgb) &&
           (0xFF000000u | static_cast<std::uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]) == expected;
  };
  EXPECT_TRUE(pumpUntil(onScreen)) << "the footer is not seen at " << footer.x << ", " << footer.y;
  stopWindows();
  EXPECT_EQ(Setting::getMainIniFile()->getValue("Window", "h").text, std::to_string(client.bottom));
}

TEST_F(WindowServiceTest, PlacementWrittenAtCloseIsReadAtTheNextStart) {
  startWindows();
  Ui::setWindowPos(service().getWindow(), 40, 30, 1000, 600, 0);
  EXPECT_EQ(service().w, 1000);
  stopWindows();
  EXPECT_EQ(Setting::getMainIniFile()->getValue("Window", "x").text, "40");
  EXPECT_EQ(Setting::getMainIniFile()->getValue("Window", "h").text, "600");

  startWindows();
  Ui::RECT client;
  Ui::getClientRect(service().getWindow(), &client);
  EXPECT_EQ(client.right, 1000);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_EQ(service().x, 40);
  EXPECT_EQ(service().y, 30);
  EXPECT_EQ(service().zoom, 0);
}

TEST_F(WindowServiceTest, MaximisedKeepsTheRestoredPlacementForTheNextStart) {
  startWindows();
  Ui::showWindow(service().getWindow(), Ui::SW_MAXIMIZE);
  ASSERT_TRUE(pumpUntil([&] { return service().zoom == 1; }));
  EXPECT_EQ(service().w, 1920);
  EXPECT_EQ(service().h, 1080);
  stopWindows();

  startWindows();
  EXPECT_TRUE(pumpUntil([&] { return Ui::isZoomed(service().getWindow()); }));
  Ui::showWindow(service().getWindow(), Ui::SW_RESTORE);
  ASSERT_TRUE(pumpUntil([&] { return service().zoom == 0; }));
  Ui::RECT client;
  ASSERT_TRUE(pumpUntil([&] {
    Ui::getClientRect(service().getWindow(), &client);
    return client.right == 1920 && client.bottom == 1080;
  }));
}

TEST_F(WindowServiceTest, CannotBeMadeSmallerThan256Pixels) {
  startWindows();
  Ui::setWindowPos(service().getWindow(), 0, 0, 100, 300, 0);
  Ui::RECT client;
  Ui::getClientRect(service().getWindow(), &client);
  EXPECT_EQ(client.right, 256);
  EXPECT_EQ(client.bottom, 300);
}

TEST_F(WindowServiceTest, ResizingLaysTheClientsOutForTheNewSize) {
  startWindows();
  StandIn left("Window.a", {0, 0, 0.5f, 1, 0, true});
  StandIn right("Window.b", {0.5f, 0, 1, 1, 1, true});
  service().updateLayout();
  Ui::setWindowPos(service().getWindow(), 0, 0, 800, 600, Ui::SWP_NOMOVE);
  EXPECT_EQ(service().layoutWidth, 803);
  EXPECT_EQ(right.bounds.x + right.bounds.width, 799);
  EXPECT_EQ(pixel(700, 300), styleColor("TitleHeader"));
  EXPECT_EQ(pixel(700, 590), styleColor("Footer"));
}

TEST_F(WindowServiceTest, ClosingDestroysTheWindowAndEndsTheLoop) {
  startWindows();
  Ui::postMessage(service().getWindow(), Ui::WM_CLOSE, 0, 0);
  TestSupport::LoopWatchdog watchdog(60s);
  Window::WindowService::processMessage();
  EXPECT_EQ(service().getWindow(), nullptr);
  // With no window the loop would wait for nothing: it returns at once.
  Window::WindowService::processMessage();
}

TEST_F(WindowServiceTest, LockSwallowsInputAndClosingButPassesPaintAndCommands) {
  startWindows();
  StandIn client("Window.a", {0, 0, 0.5f, 1, 0, true});
  StandIn other("Window.b", {0.5f, 0, 1, 1, 1, true});
  service().updateLayout();
  const HWND window = service().getWindow();
  std::vector<Ui::UINT> hooked;
  Plugin::setUserInterfaceEnabled(false, [&](HWND, Ui::UINT message, Ui::WPARAM, Ui::LPARAM) {
    hooked.push_back(message);
    return false;
  });
  const Ui::LPARAM gap = Ui::makeLParam(client.bounds.x + client.bounds.width + 2, 500);
  for (const Ui::UINT message : {Ui::WM_MOUSEMOVE, Ui::WM_LBUTTONDOWN, Ui::WM_KEYDOWN, Ui::WM_CHAR,
                                 Ui::WM_COMMAND, Ui::WM_USER + 2, Ui::WM_CLOSE}) {
    SCOPED_TRACE(message);
    Ui::sendMessage(window, message, 0, gap);
  }
  EXPECT_TRUE(Ui::isWindow(window));
  EXPECT_TRUE(service().splitterSet.empty());
  EXPECT_FALSE(service().isDragging());
  const int paints = client.paints;
  Ui::sendMessage(window, Ui::WM_PAINT, 0, 0);
  EXPECT_EQ(client.paints, paints + 1);
  EXPECT_EQ(hooked.size(), 8u);

  // A hook that handles a message keeps even painting from the window.
  Plugin::setUserInterfaceEnabled(true, {});
  Plugin::setUserInterfaceEnabled(false, [](HWND, Ui::UINT, Ui::WPARAM, Ui::LPARAM) { return true; });
  Ui::sendMessage(window, Ui::WM_PAINT, 0, 0);
  EXPECT_EQ(client.paints, paints + 1);

  // Unlocked, the same press grabs the splitter.
  Plugin::setUserInterfaceEnabled(true, {});
  Ui::sendMessage(window, Ui::WM_LBUTTONDOWN, 0, gap);
  EXPECT_EQ(service().splitterSet.size(), 2u);
  Ui::sendMessage(window, Ui::WM_LBUTTONUP, 0, gap);
  EXPECT_TRUE(service().splitterSet.empty());
}

Ui::LRESULT plainProc(HWND window, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM lParam) {
  return Ui::defWindowProc(window, message, wParam, lParam);
}

TEST_F(WindowServiceTest, TheClickThatActivatesTheWindowDoesNothingElse) {
  namespace S = Ui::Synthetic;
  startWindows();
  StandIn left("Window.a", {0, 0, 0.5f, 1, 0, true});
  StandIn right("Window.b", {0.5f, 0, 1, 1, 1, true});
  service().updateLayout();
  const HWND window = service().getWindow();
  ASSERT_TRUE(Ui::registerClass({L"tavren2Other", &plainProc}));
  const HWND other = Ui::createWindow(L"tavren2Other", L"other", Ui::WS_OVERLAPPEDWINDOW, 0, 0, 300, 300);
  Ui::showWindow(other, Ui::SW_SHOW);
  Ui::setForegroundWindow(other);
  ASSERT_TRUE(pumpUntil([&] { return Ui::getActiveWindow() == other; }));

  // A press on the splitter between the two: the first only activates.
  const std::int32_t x = left.bounds.x + left.bounds.width + 2, y = 500;
  S::mouseMove(window, x, y);
  S::mousePress(window, Ui::WM_LBUTTONDOWN, x, y);
  EXPECT_FALSE(service().isDragging());
  S::mouseRelease(window, Ui::WM_LBUTTONDOWN, x, y);
  ASSERT_TRUE(pumpUntil([&] { return Ui::getActiveWindow() == window; }));
  S::mousePress(window, Ui::WM_LBUTTONDOWN, x, y);
  S::mouseMove(window, x + 40, y, S::None, true);
  EXPECT_TRUE(service().isDragging());
  EXPECT_GT(left.edge(Window::EdgeRight), 0.5f);
  S::mouseRelease(window, Ui::WM_LBUTTONDOWN, x + 40, y);
  Ui::destroyWindow(other);
  Ui::unregisterClass(L"tavren2Other");
}

TEST_F(WindowServiceTest, WaitHandlesRunOnTheLoopAndGoWithTheService) {
  startWindows();
  auto first = Platform::EventObject::create(false, true);
  auto second = Platform::EventObject::create(false, true);
  int firstRuns = 0, secondRuns = 0, replaced = 0;
  Window::WindowService::addWaitHandle(first.get(), [&] {
    ++firstRuns;
    // A callback may remove its own handle.
    Window::WindowService::removeWaitHandle(first.get());
  });
  Window::WindowService::addWaitHandle(first.get(), [&] { ++replaced; });
  Window::WindowService::addWaitHandle(second.get(), [&] {
    ++secondRuns;
    Ui::postQuitMessage(0);
  });
  EXPECT_EQ(TestSupport::runLoopFor(60s), 0);
  EXPECT_EQ(firstRuns, 1);
  EXPECT_EQ(secondRuns, 1);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(Ui::getWaitHandleCount(), 1u);
  stopWindows();
  EXPECT_EQ(Ui::getWaitHandleCount(), 0u);
}

TEST_F(WindowServiceTest, ALostSurfaceIsMadeAgainAndPaintedNotFatal) {
  startWindows();
  StandIn client("Window.a", {0, 0, 1, 1, 4, true});
  service().updateLayout();
  service().brushSet[Window::WindowBrushSet::Anchor];
  service().hwndTarget->loseSurface();
  const int paints = client.paints;
  // The draw that finds the surface lost makes a new one and asks for a
  // repaint instead of failing.
  EXPECT_NO_THROW(service().getFooter()->setText(L"left", L"right"));
  EXPECT_EQ(service().brushSet.createdCount(), 0u);
  ASSERT_TRUE(pumpUntil([&] { return client.paints > paints; }));
  EXPECT_EQ(pixel(500, 500), styleColor("TitleHeader"));
  EXPECT_EQ(pixel(500, 1070), styleColor("Footer"));
}

}  // namespace
