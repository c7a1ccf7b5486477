#pragma once
// The offscreen application with the boxes and dialogs in their test mode:
// each test scripts the answers and reads what was shown.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/application.h"
#include "platform/ui/dialog_test.h"

namespace DialogTest {

class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture() : application_(std::make_unique<Platform::Ui::Application>()) {
    Platform::Ui::resetDialogScript();
  }
  ~DialogFixture() override { Platform::Ui::resetDialogScript(); }
  Platform::Ui::DialogScript& script() { return Platform::Ui::dialogScript(); }

 private:
  std::unique_ptr<Platform::Ui::Application> application_;
};

}  // namespace DialogTest
