#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clipboard.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/notice.h"

using namespace std::chrono_literals;
using Event::EventCommandType;
using Event::EventService;
using Render::RenderTaskType;

namespace {

std::vector<std::string> g_shown;

void recordException(const std::string& text) { g_shown.push_back("exception:" + text); }
void recordError(const std::wstring& text) { g_shown.push_back("error:" + std::string(text.begin(), text.end())); }

class EventServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown.clear();
    installed_.install(System::neighbours().showException, &recordException);
    installed_.install(System::neighbours().showError, &recordError);
  }
  void TearDown() override { installed_.remove(); }
  System::Installer installed_;
  System::ServiceReference<EventService> reference;
  EventService& service = *EventService::Get();
  std::vector<std::string> calls;
};

std::int64_t param(void* p) { return reinterpret_cast<std::int64_t>(p); }

}  // namespace

TEST_F(EventServiceTest, ListenersRunInOrderWithIdenticalArguments) {
  service.onChangeSelectFrame.add([&](int a, int b) { calls.push_back("1:" + std::to_string(a) + "," + std::to_string(b)); });
  service.onChangeSelectFrame.add([&](int a, int b) { calls.push_back("2:" + std::to_string(a) + "," + std::to_string(b)); });
  service.onChangeSelectFrame.add({});  // an empty callable is not added
  EXPECT_EQ(service.onChangeSelectFrame.size(), 2u);
  service.onChangeSelectFrame(-1, -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"1:-1,-1", "2:-1,-1"}));
  service.onApplicationReady();  // no listeners: nothing happens
}

TEST_F(EventServiceTest, ListenerAddedWhileFiringWaitsForTheNextFiring) {
  service.onApplicationExit.add([&] {
    calls.push_back("first");
    service.onApplicationExit.add([&] { calls.push_back("late"); });
  });
  service.onApplicationExit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(EventServiceTest, ListenerExceptionEndsTheFiring) {
  service.onChangePlayState.add([&](bool) { throw std::runtime_error("listener"); });
  service.onChangePlayState.add([&](bool) { calls.push_back("second"); });
  EXPECT_THROW(service.onChangePlayState(true), std::runtime_error);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventServiceTest, CommandsFireTheirLists) {
  service.onRenderVideo.add([&](RenderTaskType t, int f) { calls.push_back("video1:" + std::to_string(int(t)) + "," + std::to_string(f)); });
  service.onRenderVideo.add([&](RenderTaskType t, int f) { calls.push_back("video2:" + std::to_string(int(t)) + "," + std::to_string(f)); });
  service.onRenderAudio.add([&](RenderTaskType t, int f) { calls.push_back("audio:" + std::to_string(int(t)) + "," + std::to_string(f)); });
  service.onLoadWaveform.add([&] { calls.push_back("waveform"); });
  service.processEventCommandMessage(EventCommandType::RenderVideo, 120);
  service.processEventCommandMessage(EventCommandType::RenderAudio, 7);
  service.processEventCommandMessage(EventCommandType::LoadWaveform, 0);
  service.processEventCommandMessage(EventCommandType::OutputFileEnd, 0);  // no receiver yet
  EXPECT_TRUE(g_shown.empty());
  System::Installer output(System::neighbours().outputFileEnd, [] { g_shown.push_back("output end"); });
  service.processEventCommandMessage(EventCommandType::OutputFileEnd, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"video1:1,120", "video2:1,120", "audio:1,7", "waveform"}));
  EXPECT_EQ(g_shown, std::vector<std::string>{"output end"});
}

TEST_F(EventServiceTest, CommandsWithPayloadsTakeThemOver) {
  try {
    service.processEventCommandMessage(EventCommandType::ThrowException, param(new System::Exception("worker failed")));
    ADD_FAILURE() << "command 3 did not throw";
  } catch (const System::Exception& e) {
    EXPECT_STREQ(e.what(), "worker failed");
  }
  service.processEventCommandMessage(EventCommandType::ShowException, param(new System::Exception("shown")));
  service.processEventCommandMessage(EventCommandType::ShowError, param(new std::wstring(L"error text")));
  EXPECT_EQ(g_shown, (std::vector<std::string>{"exception:shown", "error:error text"}));
}

TEST_F(EventServiceTest, UnknownCommandIsLoggedAndIgnored) {
  service.onRenderVideo.add([&](RenderTaskType, int) { calls.push_back("video"); });
  TestSupport::LogCapture log;
  for (std::uint32_t wParam : {8u, 0xFFFFFFFFu})
    service.processEventCommandMessage(static_cast<EventCommandType>(static_cast<std::int32_t>(wParam)), 0);
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].tag, "Event::EventService::processEventCommandMessage");
  EXPECT_EQ(warnings[0].message, "unknown EventCommandType.");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(EventServiceTest, EventInstanceHoldsTheService) {
  struct Probe : Event::EventInstance {
    EventService* get() const { return eventService; }
  } probe;
  EXPECT_EQ(probe.get(), &service);
}

TEST_F(EventServiceTest, WithoutUserInterfaceThreadPostsFail) {
  EXPECT_FALSE(EventService::postEventCommand(EventCommandType::LoadWaveform));
  EXPECT_FALSE(EventService::postError(L"lost"));
  EXPECT_FALSE(EventService::postException(EventCommandType::ShowException, std::runtime_error("lost")));
}

TEST_F(EventServiceTest, PostedCommandsRunInPostingOrderOnTheUiThread) {
  Platform::Ui::Application app;
  service.onRenderVideo.add([&](RenderTaskType, int f) { calls.push_back("frame " + std::to_string(f)); });
  service.onLoadWaveform.add([&] { calls.push_back("waveform"); });
  std::thread worker([] {
    EventService::postEventCommand(EventCommandType::RenderVideo, 5);
    EventService::postError(L"disk full");
    EventService::postEventCommand(EventCommandType::LoadWaveform);
    EventService::postException(EventCommandType::ShowException, std::runtime_error("boom"));
    Platform::Ui::postQuitMessage(0);
  });
  worker.join();
  EXPECT_EQ(TestSupport::runLoopFor(60s), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame 5", "waveform"}));
  EXPECT_EQ(g_shown, (std::vector<std::string>{"error:disk full", "exception:boom"}));
}

// Errors that workers post while the window is being closed, the close
// telling what waits (System::Notice::tellWaiting) between turns of the
// queue: each is shown once, whether the queue or the close ran it first.
TEST_F(EventServiceTest, ErrorsPostedWhileTheCloseTellsWhatWaitsAreShownOnceEach) {
  Platform::Ui::Application app;
  constexpr int kThreads = 4, kEach = 250;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kThreads; ++w)
    workers.emplace_back([w, &finished] {
      for (int i = 0; i < kEach; ++i) EventService::postError(L"failed " + std::to_wstring(w * kEach + i));
      ++finished;
    });
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (finished < kThreads && std::chrono::steady_clock::now() < end) {
    System::Notice::tellWaiting();
    Platform::UiThread::dispatchPosted();
  }
  for (std::thread& worker : workers) worker.join();
  System::Notice::tellWaiting();
  for (int turn = 0; turn < 3; ++turn) Platform::UiThread::dispatchPosted();
  EXPECT_EQ(g_shown.size(), std::size_t{kThreads * kEach});
  EXPECT_EQ(std::set<std::string>(g_shown.begin(), g_shown.end()).size(), std::size_t{kThreads * kEach});
}

TEST_F(EventServiceTest, PostedExceptionEndsTheLoop) {
  Platform::Ui::Application app;
  std::thread worker([] { EventService::postException(EventCommandType::ThrowException, std::runtime_error("E")); });
  worker.join();
  TestSupport::LoopWatchdog watchdog(60s);
  EXPECT_THROW(Platform::Ui::runMessageLoop(), System::Exception);
}

namespace {
// A 2 x 1 stand-in for the CPU image.
struct StandInImage : System::Clipboard::Image {
  std::int32_t getWidth() const override { return 2; }
  std::int32_t getHeight() const override { return 1; }
  std::int32_t getFormat() const override { return System::Clipboard::kFormatBGRA8; }
  void copyToBitmap(std::uint8_t* pixels, int, std::size_t) const override {
    for (int i = 0; i < 8; ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
  }
};
}  // namespace

TEST_F(EventServiceTest, SentImageIsOnTheClipboardWhenTheSendReturns) {
  Platform::Ui::Application app;
  StandInImage image;
  bool sent = false;
  Platform::Clipboard::Data onClipboard;
  std::thread worker([&] {
    sent = EventService::sendClipboardImage(image);
    // Still inside the sender: the clipboard holds the copy already.
    if (Platform::Clipboard::open()) {
      Platform::Clipboard::getData(Platform::Clipboard::CF_DIB, onClipboard);
      Platform::Clipboard::close();
    }
    Platform::Ui::postQuitMessage(0);
  });
  EXPECT_EQ(TestSupport::runLoopFor(60s), 0);
  worker.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(onClipboard, System::Clipboard::makeBitmap(image));
}
