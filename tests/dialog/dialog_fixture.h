#pragma once
// The offscreen application with the boxes and dialogs in their test mode:
// each test scripts the answers and reads what was shown.
#include <gtest/gtest.h>

#include <memory>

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

class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture() : application_(std::make_unique<Platform::Ui::Application>()) {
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

}  // namespace DialogTest
