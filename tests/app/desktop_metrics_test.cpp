#include "platform/ui/desktop_metrics.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

namespace {

TEST(DesktopMetrics, NothingWithoutAnApplicationObject) {
  Platform::SystemMetrics metrics;
  Platform::Ui::queryDesktopMetrics(metrics);
  EXPECT_FALSE(metrics.screenWidth || metrics.dpi || metrics.doubleClickTime || metrics.caretBlinkTime);
}

TEST(DesktopMetrics, ValuesOfTheDesktop) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  Platform::SystemMetrics metrics;
  Platform::Ui::queryDesktopMetrics(metrics);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(metrics.screenWidth, screen->size().width() * screen->devicePixelRatio());
  EXPECT_EQ(metrics.screenHeight, screen->size().height() * screen->devicePixelRatio());
  EXPECT_EQ(metrics.dpi, 96);
  EXPECT_EQ(metrics.doubleClickTime, QGuiApplication::styleHints()->mouseDoubleClickInterval());
  EXPECT_EQ(metrics.caretBlinkTime, QGuiApplication::styleHints()->cursorFlashTime() / 2);
  EXPECT_FALSE(metrics.keyRepeatDelay) << "the desktop does not tell it";
}

}  // namespace
