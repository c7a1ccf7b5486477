#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/output_ui.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "platform/ui/synthetic_input.h"

namespace {

namespace Ui = Platform::Ui;

TEST(OutputUiTest, ASaversChoiceComesFromAPopUpOfRadioItems) {
  Ui::Application application;
  Plugin::OutputUi& ui = *App::outputWindowUi();
  std::int32_t checked = 1;
  bool open = false;
  Platform::UiThread::post([&] {
    open = Ui::Synthetic::isMenuOpen();
    Ui::Synthetic::chooseMenuItemText(L"透過なし");
  });
  EXPECT_TRUE(ui.choosePopupItem({L"透過なし", L"透過あり"}, checked));
  EXPECT_TRUE(open);
  EXPECT_EQ(checked, 0);
  // Closed without a choice: nothing changes.
  Platform::UiThread::post([] { Ui::endMenu(); });
  EXPECT_FALSE(ui.choosePopupItem({L"透過なし", L"透過あり"}, checked));
  EXPECT_EQ(checked, 0);
}

}  // namespace
