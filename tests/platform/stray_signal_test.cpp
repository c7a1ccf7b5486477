#include <gtest/gtest.h>
#include <signal.h>

#include "platform/os/guard.h"

namespace {

// A profiler tick that arrives after the profiler stopped, or a pipe whose
// reader left, would end the process with its default action.
TEST(StraySignal, ATickOrABrokenPipeAfterUseLeavesTheProcessRunning) {
  Platform::absorbStraySignal(Platform::StraySignal::ProfilerTick);
  Platform::absorbStraySignal(Platform::StraySignal::BrokenPipe);
  for (const int signal : {SIGPROF, SIGPIPE}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(::raise(signal), 0);
    struct sigaction current {};
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    EXPECT_NE(current.sa_handler, SIG_IGN) << "a handler, so started programs get the default back";
  }
}

}  // namespace
