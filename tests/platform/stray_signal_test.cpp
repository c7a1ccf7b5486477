#include <gtest/gtest.h>
#include <signal.h>

#include <utility>

#include "platform/os/guard.h"

namespace {

// A profiler tick that arrives after the profiler stopped, a pipe whose
// reader left, or a write past a file-size limit would end the process with
// its default action.
TEST(StraySignal, ATickABrokenPipeOrAFileSizeLimitLeavesTheProcessRunning) {
  using Platform::StraySignal;
  for (const auto& [stray, signal] : {std::pair{StraySignal::ProfilerTick, SIGPROF},
                                      std::pair{StraySignal::BrokenPipe, SIGPIPE},
                                      std::pair{StraySignal::FileSizeLimit, SIGXFSZ}}) {
    SCOPED_TRACE(signal);
    Platform::absorbStraySignal(stray);
    ASSERT_EQ(::raise(signal), 0);
    struct sigaction current {};
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    EXPECT_NE(current.sa_handler, SIG_IGN) << "a handler, so started programs get the default back";
  }
}

}  // namespace
