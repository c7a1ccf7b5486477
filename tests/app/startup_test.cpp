#include "app/startup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "system/log.h"

namespace {

std::vector<std::string> g_events;
int g_throwingService = 0;

template <int N>
struct Stand : System::Service<Stand<N>> {
  Stand() {
    g_events.push_back("create " + std::to_string(N));
    if (N == g_throwingService) throw std::runtime_error("service " + std::to_string(N) + " failed");
  }
  ~Stand() { g_events.push_back("destroy " + std::to_string(N)); }
};

bool noneAlive() { return !Stand<1>::Get() && !Stand<2>::Get() && !Stand<3>::Get() && !Stand<4>::Get(); }

std::vector<App::Step> fourServices() {
  return {App::service<Stand<1>>("1"), App::service<Stand<2>>("2"),
          App::action("between", [] { g_events.push_back("action"); }), App::service<Stand<3>>("3"),
          App::service<Stand<4>>("4")};
}

struct Recorder {
  std::vector<std::string> shown;
  App::Frame frame() {
    App::Frame f;
    f.messageLoop = [] { g_events.push_back("loop"); };
    f.beforeRelease = [] { g_events.push_back("before release"); };
    f.applicationException = [](const std::exception& e) { g_events.push_back(std::string("application ") + e.what()); };
    f.showException = [this](const std::string& text) {
      // The box comes after the scope has unwound.
      EXPECT_TRUE(noneAlive());
      shown.push_back(text);
    };
    return f;
  }
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_throwingService = 0;
  }
};

TEST_F(StartupTest, ShutdownMirrorsStartUp) {
  Recorder recorder;
  App::Frame frame = recorder.frame();
  frame.messageLoop = [] {
    EXPECT_TRUE(Stand<1>::Get() && Stand<2>::Get() && Stand<3>::Get() && Stand<4>::Get());
    g_events.push_back("loop");
  };
  EXPECT_EQ(App::run(fourServices(), frame), 0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "create 2", "action", "create 3", "create 4", "loop",
                                                "before release", "destroy 4", "destroy 3", "destroy 2", "destroy 1"}));
  EXPECT_TRUE(noneAlive());
  EXPECT_TRUE(recorder.shown.empty());
}

TEST_F(StartupTest, FailingConstructorUnwindsInReverseAndIsShown) {
  g_throwingService = 3;
  Recorder recorder;
  EXPECT_EQ(App::run(fourServices(), recorder.frame()), 1) << "a start that failed";
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"create 1", "create 2", "action", "create 3", "destroy 2", "destroy 1"}));
  EXPECT_EQ(recorder.shown, std::vector<std::string>{"service 3 failed"});
  EXPECT_TRUE(noneAlive());
}

TEST_F(StartupTest, LoopExceptionGoesToApplicationHandlerThenRegularShutdown) {
  Recorder recorder;
  App::Frame frame = recorder.frame();
  frame.messageLoop = [] { throw std::runtime_error("in handler"); };
  App::run(fourServices(), frame);
  EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "create 2", "action", "create 3", "create 4",
                                                "application in handler", "before release", "destroy 4",
                                                "destroy 3", "destroy 2", "destroy 1"}));
  EXPECT_TRUE(recorder.shown.empty());
}

TEST_F(StartupTest, ShutdownExceptionStillReleasesEverythingAndIsShown) {
  Recorder recorder;
  App::Frame frame = recorder.frame();
  frame.beforeRelease = [] { throw std::runtime_error("exit listener failed"); };
  EXPECT_EQ(App::run(fourServices(), frame), 0) << "it ran";
  EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "create 2", "action", "create 3", "create 4", "loop",
                                                "destroy 4", "destroy 3", "destroy 2", "destroy 1"}));
  EXPECT_EQ(recorder.shown, std::vector<std::string>{"exit listener failed"});
}

TEST_F(StartupTest, FailingActionUnwindsWhatRanBefore) {
  Recorder recorder;
  std::vector<App::Step> steps = {App::service<Stand<1>>("1"),
                                  App::action("fails", [] { throw std::runtime_error("action failed"); }),
                                  App::service<Stand<2>>("2")};
  App::run(steps, recorder.frame());
  EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "destroy 1"}));
  EXPECT_EQ(recorder.shown, std::vector<std::string>{"action failed"});
}

// A stand-in logger: keeps what reaches it while it exists.
std::vector<std::string> g_logged;
struct StandLogger : System::Service<StandLogger> {
  static void onLog(const System::Log::Type& type, const char*, const char* message) {
    g_logged.push_back(std::string(type.name) + " " + message);
  }
  StandLogger() { System::Log::setHandler(&onLog); }
  ~StandLogger() { System::Log::setHandler(nullptr); }
};

TEST_F(StartupTest, ErrorsBeforeTheLoggerReachItOnceItExists) {
  g_logged.clear();
  Recorder recorder;
  std::vector<App::Step> steps = {
      App::holdEarlyErrors(),
      App::action("priority", [] {
        System::Log::error("System::Process::SetThreadPriority", "priority refused");
        System::Log::info("System::Process::SetThreadPriority", "not an error");
      }),
      App::service<StandLogger>("logger"),
      App::deliverEarlyErrors(),
      App::action("after", [] { System::Log::warn("x", "live"); }),
  };
  App::run(steps, recorder.frame());
  EXPECT_EQ(g_logged, (std::vector<std::string>{"ERROR priority refused", "WARN live"}));
  EXPECT_EQ(System::Log::getHandler(), &System::Log::defaultHandler);
}

TEST_F(StartupTest, HeldErrorsAreNotLostWhenTheLoggerFails) {
  Recorder recorder;
  g_throwingService = 2;
  std::vector<App::Step> steps = {
      App::holdEarlyErrors(),
      App::action("early", [] { System::Log::error("tag", "early failure"); }),
      App::service<Stand<2>>("logger"),
      App::deliverEarlyErrors(),
  };
  ::testing::internal::CaptureStderr();
  App::run(steps, recorder.frame());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ERROR] [tag] early failure"), std::string::npos) << err;
  EXPECT_EQ(System::Log::getHandler(), &System::Log::defaultHandler);
}

}  // namespace
