// The log panel on the offscreen main window: it polls the logger's
// counter, shows the newest line at the bottom in its type's colour,
// scrolls, copies every kept line and clears the list.
#include <gtest/gtest.h>

#include "component/log_component.h"
#include "panel_fixture.h"
#include "system/clipboard.h"
#include "system/log.h"
#include "system/logger.h"
#include "system/service.h"

namespace {

using Component::LogComponent;
using Component::LogViewControl;

class LogPanelTest : public PanelTest::PanelFixture {
 protected:
  LogPanelTest() { show(panel_); }
  ~LogPanelTest() override { System::release<System::Logger>(); }

  System::Logger& logger() { return *System::Logger::Get(); }
  // Whether some pixel of the view's row (0 = bottom) has the colour.
  bool rowHasColor(std::int32_t row, std::uint32_t rgb) {
    const LogViewControl& view = panel_.view;
    const std::int32_t bottom = view.fullRect.y + view.fullRect.height - row * view.lineHeight;
    for (std::int32_t y = bottom - view.lineHeight; y < bottom; ++y)
      for (std::int32_t x = view.fullRect.x; x < view.fullRect.x + 200; ++x)
        if ((pixel(x, y) & 0xFFFFFF) == rgb) return true;
    return false;
  }

  bool logger_ = (System::acquire<System::Logger>(), true);
  LogComponent panel_;
};

TEST_F(LogPanelTest, NewLinesShowAtTheBottomInTheirColours) {
  EXPECT_TRUE(panel_.view.isTimerRunning()) << "shown with a size: it polls";
  System::Log::error("Test::tag", "broken thing");
  System::Log::info("Test::tag", "plain line");
  panel_.view.tick();
  const std::int32_t kept = static_cast<std::int32_t>(logger().viewList.size());
  EXPECT_EQ(panel_.view.lineCount, kept);
  EXPECT_EQ(panel_.view.topLine, std::min(kept, kept - panel_.view.visibleRows));
  EXPECT_TRUE(rowHasColor(0, 0xFFFFFF)) << "the newest, INFO, at the bottom";
  EXPECT_TRUE(rowHasColor(1, 0xFF7F7F)) << "the ERROR line above it";
  EXPECT_FALSE(rowHasColor(0, 0xFF7F7F));
  // Nothing new: the tick does nothing, not even when scrolled away.
  panel_.view.topLine = -3;
  panel_.view.tick();
  EXPECT_EQ(panel_.view.topLine, -3);
  // While the scene plays new lines wait for the first tick after it.
  scene().playing = true;
  System::Log::warn("Test::tag", "while playing");
  panel_.view.tick();
  EXPECT_EQ(panel_.view.topLine, -3);
  scene().playing = false;
  panel_.view.tick();
  EXPECT_TRUE(rowHasColor(0, 0xFFFF7F));

  // Hidden, it stops polling; shown again it polls.
  panel_.setVisible(false);
  service().updateLayout();
  EXPECT_FALSE(panel_.view.isTimerRunning());
  show(panel_);
  EXPECT_TRUE(panel_.view.isTimerRunning());
}

TEST_F(LogPanelTest, ManyLinesScrollAndTheViewFollowsTheEnd) {
  for (int i = 0; i < 100; ++i) System::Log::info("Test::tag", "line %d", i);
  panel_.view.tick();
  const std::int32_t total = panel_.view.lineCount, rows = panel_.view.visibleRows;
  ASSERT_GT(total, rows);
  EXPECT_EQ(panel_.view.topLine, total - rows);
  EXPECT_EQ(panel_.scrollBar.maximum, total - 1);
  EXPECT_EQ(panel_.scrollBar.windowStart, total - rows);
  // The wheel moves three lines a notch, towards older lines when turned up.
  const Window::Rect view = panel_.view.fullRect;
  Platform::Ui::Synthetic::wheel(window(), view.x + 20, view.y + 20, 120);
  EXPECT_EQ(panel_.view.topLine, total - rows - 3);
  panel_.view.copyLines();
  ASSERT_EQ(panel_.view.copiedLines.size(), static_cast<std::size_t>(rows));
  EXPECT_NE(panel_.view.copiedLines.front().text.find("line 96"), std::string::npos) << "the bottom row";
}

TEST_F(LogPanelTest, CopyingGivesEveryKeptLineOldestFirstAndClearingEmptiesTheList) {
  System::Log::info("Test::tag", "first");
  System::Log::info("Test::<lambda_1f2e>::operator ()", "second");
  const std::wstring text = LogComponent::collectLog();
  const std::size_t first = text.find(L"first"), second = text.find(L"second");
  ASSERT_NE(first, std::wstring::npos);
  ASSERT_NE(second, std::wstring::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(text.find(L"[Test::<lambda>]"), std::wstring::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");

  PanelTest::MenuRecorder menu;
  panel_.addMenuItems(menu);
  const std::vector<std::wstring> texts = menu.texts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::wstring>(texts.begin(), texts.begin() + 4),
            (std::vector<std::wstring>{L"ログをコピー", L"ログをクリア", L"-", L"オプション>"}));
  ASSERT_TRUE(menu.run(L"ログをコピー"));
  std::wstring clipboard;
  ASSERT_TRUE(System::Clipboard::getText(clipboard));
  EXPECT_EQ(clipboard, text);
  ASSERT_TRUE(menu.run(L"ログをクリア"));
  EXPECT_TRUE(logger().viewList.empty());
  System::Log::info("Test::tag", "fresh");
  panel_.view.tick();
  EXPECT_EQ(panel_.view.lineCount, 1);
}

TEST(LogViewText, ALambdaTagReadsLambda) {
  EXPECT_EQ(LogViewControl::toDisplayText("[01/02 03:04:05] [INFO] [A::<lambda_9a8b7c>::operator ()] x"),
            L"[01/02 03:04:05] [INFO] [A::<lambda>] x");
  EXPECT_EQ(LogViewControl::toDisplayText("日本語"), L"日本語");
}

}  // namespace
