#pragma once
// The offscreen application with the boxes and dialogs in their test mode:
// each test scripts the answers and reads what was shown.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <memory>
#include <utility>

#include "dialog/dialog_template.h"
#include "fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/tooltip.h"
#include "window/tooltip.h"

namespace DialogTest {

// The rows' tooltip belongs to the application of one test: it goes with it.
inline void dropToolTip() {
  Window::ToolTips::hide();
  Window::ToolTips::timer.clear();
  if (Window::ToolTips::window != nullptr) Platform::Ui::destroyToolTip(Window::ToolTips::window);
  Window::ToolTips::window = nullptr;
}

// The offscreen application, the boxes and dialogs in their test mode
// whatever display the run was given.
inline std::unique_ptr<Platform::Ui::Application> testApplication() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Platform::Ui::setDialogTestMode(true);
  return std::make_unique<Platform::Ui::Application>();
}

// Plays the user on the next dialog.
inline void play(std::function<void(Platform::Ui::HDIALOG)> action) {
  Platform::Ui::dialogScript().dialogActions.push_back(std::move(action));
}
inline void pressOk(Platform::Ui::HDIALOG dialog) {
  Platform::Ui::clickControl(Platform::Ui::findControl(dialog, Dialog::kOkButtonId));
}

class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture() : application_(testApplication()) {
    Platform::Ui::resetDialogScript();
  }
  ~DialogFixture() override {
    dropToolTip();
    Platform::Ui::resetDialogScript();
  }
  Platform::Ui::DialogScript& script() { return Platform::Ui::dialogScript(); }

 private:
  std::unique_ptr<Platform::Ui::Application> application_;
};

// The same over the edit model's services on a temporary installation.
class EditDialogFixture : public EditTest::EditFixture {
 protected:
  EditDialogFixture() { Platform::Ui::resetDialogScript(); }
  ~EditDialogFixture() override {
    dropToolTip();
    Platform::Ui::resetDialogScript();
  }

 private:
  std::unique_ptr<Platform::Ui::Application> application_ = testApplication();
};

}  // namespace DialogTest
