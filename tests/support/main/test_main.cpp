// The main of every test program. After each test it takes back what the
// test left in the process's own state, so that a test meets the process
// as it would alone: run whole, in any order, each test program gives the
// results that one test a process gives. A shuffled run names its seed, so
// that a failure can be repeated (--gtest_random_seed).
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/os/ui_thread.h"
#include "system/event_service.h"
#include "system/notice.h"

namespace Platform::Ui {
// Weak: present only where the program links the boxes and dialogs of the
// user-interface layer, and only there can a test have used their script.
[[gnu::weak]] void resetDialogScript();
}  // namespace Platform::Ui

namespace {

class ProcessStateReset : public ::testing::EmptyTestEventListener {
  void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
    // The full printer names it itself.
    if (!GTEST_FLAG_GET(shuffle) || !GTEST_FLAG_GET(brief)) return;
    std::printf("Shuffled with seed %d.\n", unit.random_seed());
    std::fflush(stdout);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // The texts told once: told again in the next test, as in a new project.
    Event::EventService::forgetErrorsShownOnce();
    // The boxes waiting for a loop that ended with the test, and its holds.
    if (!Platform::UiThread::isBound()) System::Notice::forgetTurn();
    // The boxes a test saw and the answers it left unused.
    if (Platform::Ui::resetDialogScript != nullptr) Platform::Ui::resetDialogScript();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
  return RUN_ALL_TESTS();
}
