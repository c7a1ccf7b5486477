#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/thread.h"
#include "platform/os/wait.h"
#include "platform/ui/application.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/clipboard.h"
#include "system/event_service.h"
#include "system/process.h"
#include "system/sync.h"
#include "system/worker.h"

using namespace std::chrono_literals;
using TestSupport::Deadline;
using TestSupport::eventually;
using Worker::WorkerThread;

namespace {

// Records the keys of the tasks that ran, in order.
struct Recorder {
  std::mutex mutex;
  std::vector<int> keys;
  WorkerThread::Task task(int key) {
    return [this, key] {
      std::lock_guard lock(mutex);
      keys.push_back(key);
    };
  }
  std::vector<int> get() {
    std::lock_guard lock(mutex);
    return keys;
  }
};

// A task that holds the worker until the gate opens.
struct Gate {
  Sync::Event open;
  std::atomic<bool> entered{false};
  WorkerThread::Task task() {
    return [this] {
      entered = true;
      open.wait();
    };
  }
  void holdWorker(WorkerThread& worker) {
    worker.pushTask(0, task());
    ASSERT_TRUE(eventually([this] { return entered.load(); }));
  }
};

}  // namespace

TEST(WorkerThread, BoundedQueueBlocksTheProducerUntilATaskIsTaken) {
  WorkerThread worker("Bounded");
  worker.getSemaphore().setMax(2);
  Gate gate;
  gate.holdWorker(worker);  // taken off the queue: both places are free
  Recorder recorder;
  worker.pushTask(1, recorder.task(1));
  worker.pushTask(2, recorder.task(2));
  std::atomic<bool> thirdPushed{false};
  std::thread producer([&] {
    worker.pushTask(3, recorder.task(3));
    thirdPushed = true;
  });
  EXPECT_FALSE(eventually([&] { return thirdPushed.load(); }, 50ms));
  EXPECT_EQ(worker.getTaskCount(), 2u);
  gate.open.set();
  EXPECT_TRUE(eventually([&] { return thirdPushed.load(); }));
  producer.join();
  Deadline deadline(60s, "flush");
  worker.flush();
  EXPECT_EQ(recorder.get(), (std::vector<int>{1, 2, 3}));
}

// Places freed by the worker go straight to the next pushes: the bound's
// semaphore (a kernel object) is used only by a producer that finds the
// queue really full, and that producer goes on once a place is given back.
TEST(WorkerThread, BoundIsTouchedOnlyWhenTheQueueIsReallyFull) {
  WorkerThread worker("Batches");
  worker.getSemaphore().setMax(8);
  auto& bound = *static_cast<Platform::SemaphoreObject*>(worker.getSemaphore().getHandle());
  std::atomic<int> ran{0};
  const auto small = [&ran] { ran.fetch_add(1); };
  Gate gate;
  const auto fill = [&] {
    for (int i = 0; i < 8; ++i) worker.pushTask(1, small);
  };
  gate.holdWorker(worker);
  fill();
  EXPECT_EQ(bound.count(), 0);
  gate.open.set();
  ASSERT_TRUE(eventually([&] { return ran.load() == 8; }));
  for (int round = 2; round <= 20; ++round) {
    fill();
    ASSERT_TRUE(eventually([&] { return ran.load() == 8 * round; }));
  }
  EXPECT_EQ(bound.count(), 0);  // the freed places stayed with the worker

  gate.open.reset();
  gate.entered = false;
  gate.holdWorker(worker);
  fill();
  std::atomic<bool> ninthPushed{false};
  std::thread producer([&] {
    worker.pushTask(1, small);
    ninthPushed = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(ninthPushed.load());
  EXPECT_EQ(worker.getTaskCount(), 8u);
  gate.open.set();
  EXPECT_TRUE(eventually([&] { return ninthPushed.load(); }));
  producer.join();
  EXPECT_TRUE(eventually([&] { return ran.load() == 8 * 21 + 1; }));
}

TEST(WorkerThread, RemoveTaskDropsEveryQueuedTaskOfTheKeyAndFreesTheirPlaces) {
  WorkerThread worker("Remove");
  worker.getSemaphore().setMax(4);
  Gate gate;
  gate.holdWorker(worker);
  Recorder recorder;
  for (int key : {1, 2, 1, 3}) worker.pushTask(key, recorder.task(key));
  worker.removeTask(1);
  EXPECT_EQ(worker.getTaskCount(), 2u);
  worker.removeTask(9);
  EXPECT_EQ(worker.getTaskCount(), 2u);
  // The two freed places take two more pushes without blocking.
  worker.pushTask(4, recorder.task(4));
  worker.pushTask(5, recorder.task(5));
  EXPECT_EQ(worker.getTaskCount(), 4u);
  gate.open.set();
  Deadline deadline(60s, "flush");
  worker.flush();
  EXPECT_EQ(recorder.get(), (std::vector<int>{2, 3, 4, 5}));
}

// What a task that runs again (a frame drawn anew) uses: queued unless one
// of its key already waits, in a bounded queue too.
TEST(WorkerThread, PushUnlessQueuedSkipsAKeyThatWaits) {
  WorkerThread worker("Unless");
  worker.getSemaphore().setMax(2);
  Gate gate;
  gate.holdWorker(worker);
  Recorder recorder;
  EXPECT_TRUE(worker.pushTaskUnlessQueued(1, recorder.task(1)));
  EXPECT_FALSE(worker.pushTaskUnlessQueued(1, recorder.task(10)));
  EXPECT_TRUE(worker.pushTaskUnlessQueued(2, recorder.task(2)));
  EXPECT_EQ(worker.getTaskCount(), 2u);
  gate.open.set();
  Deadline deadline(60s, "flush");
  worker.flush();
  EXPECT_TRUE(worker.pushTaskUnlessQueued(1, recorder.task(11)));
  worker.flush();
  EXPECT_EQ(recorder.get(), (std::vector<int>{1, 2, 11}));
}

TEST(WorkerThread, FlushReturnsAfterEveryEarlierTaskFinished) {
  WorkerThread worker("Flush");
  std::atomic<int> finished{0};
  std::atomic<bool> flushing{false};
  const pid_t caller = TestSupport::threadId();
  for (int i = 0; i < 3; ++i)
    worker.pushTask(1, [&] {
      // Still running while the caller waits in flush.
      eventually([&] { return flushing.load() && TestSupport::isBlocked(caller); });
      ++finished;
    });
  Deadline deadline(60s, "flush");
  flushing = true;
  worker.flush();
  EXPECT_EQ(finished.load(), 3);
}

TEST(WorkerThread, TaskExceptionIsLoggedAndTheNextTaskRuns) {
  TestSupport::LogCapture log;
  WorkerThread worker("PreLoadCache");
  Recorder recorder;
  worker.pushTask(1, [] { throw std::runtime_error("E"); });
  worker.pushTask(2, recorder.task(2));
  Deadline deadline(60s, "flush");
  worker.flush();
  EXPECT_EQ(recorder.get(), (std::vector<int>{2}));
  const auto errors = log.ofType("ERROR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].tag, "Worker::WorkerThread::processTask");
  EXPECT_EQ(errors[0].message, "[PreLoadCache] exception.\nE");
}

TEST(WorkerThread, TaskExceptionIsRethrownOnTheUiThread) {
  Platform::Ui::Application app;
  System::ServiceReference<Event::EventService> events;
  TestSupport::LogCapture log;
  WorkerThread worker("RenderVideoWorker");
  worker.pushTask(3, [] { throw std::runtime_error("render failed"); });
  TestSupport::LoopWatchdog watchdog(60s);
  try {
    Platform::Ui::runMessageLoop();
    ADD_FAILURE() << "the loop ended without the exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "render failed");
  }
}

TEST(WorkerThread, StopJoinsAfterTheRunningTaskAndDropsTheRest) {
  WorkerThread worker("Stop");
  Gate gate;
  gate.holdWorker(worker);
  Recorder recorder;
  worker.pushTask(1, recorder.task(1));
  worker.pushTask(2, recorder.task(2));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    Deadline deadline(60s, "stop");
    worker.stop();
    stopped = true;
  });
  ASSERT_TRUE(eventually([&] { return !worker.isRunning(); }));
  EXPECT_FALSE(eventually([&] { return stopped.load(); }, 30ms));  // still waiting for the running task
  gate.open.set();
  stopper.join();
  EXPECT_TRUE(recorder.get().empty());
  EXPECT_EQ(worker.getTaskCount(), 0u);
  worker.stop();  // a second stop does nothing
  worker.pushTask(3, recorder.task(3));
  worker.flush();  // returns at once on a stopped worker
  EXPECT_TRUE(recorder.get().empty());
}

TEST(WorkerThread, StopReleasesProducersBlockedOnAFullQueue) {
  WorkerThread worker("StopBounded");
  worker.getSemaphore().setMax(1);
  Gate gate;
  gate.holdWorker(worker);
  Recorder recorder;
  worker.pushTask(1, recorder.task(1));  // fills the queue
  std::atomic<int> released{0};
  std::vector<std::thread> producers;
  for (int i = 0; i < 3; ++i)
    producers.emplace_back([&, i] {
      worker.pushTask(10 + i, recorder.task(10 + i));
      ++released;
    });
  EXPECT_FALSE(eventually([&] { return released.load() != 0; }, 30ms));
  std::thread stopper([&] { worker.stop(); });
  // Released while the running task still holds the worker.
  EXPECT_TRUE(eventually([&] { return released.load() == 3; }));
  gate.open.set();
  stopper.join();
  for (auto& p : producers) p.join();
  EXPECT_TRUE(recorder.get().empty());
}

// A producer that may give up (a render that gives way) waits for a place
// only until its cancel event is set; with a place free it pushes even when
// the event is set already.
TEST(WorkerThread, APushGivesUpWaitingForAPlaceWhenCancelled) {
  WorkerThread worker("Cancel");
  worker.getSemaphore().setMax(1);
  Gate gate;
  gate.holdWorker(worker);
  Recorder recorder;
  Sync::Event cancel;
  cancel.set();
  EXPECT_TRUE(worker.pushTask(1, recorder.task(1), cancel)) << "a free place is taken";
  EXPECT_FALSE(worker.pushTask(2, recorder.task(2), cancel));
  cancel.reset();
  std::atomic<int> pushed{-1};
  std::thread producer([&] { pushed = worker.pushTask(3, recorder.task(3), cancel) ? 1 : 0; });
  EXPECT_FALSE(eventually([&] { return pushed.load() != -1; }, 30ms));
  cancel.set();
  EXPECT_TRUE(eventually([&] { return pushed.load() == 0; }));
  producer.join();
  gate.open.set();
  Deadline deadline(60s, "flush");
  worker.flush();
  EXPECT_EQ(recorder.get(), (std::vector<int>{1}));
}

TEST(WorkerThread, StopAndFlushFromTheWorkersOwnThreadAreRefused) {
  WorkerThread worker("Self");
  std::error_code stopError, flushError;
  Sync::Event done;
  worker.pushTask(1, [&] {
    try {
      worker.flush();
    } catch (const std::system_error& e) {
      flushError = e.code();
    }
    try {
      worker.stop();
    } catch (const std::system_error& e) {
      stopError = e.code();
    }
    done.set();
  });
  Deadline deadline(60s, "task that stops its own worker");
  done.wait();
  worker.stop();  // the owner still joins the thread
  EXPECT_EQ(flushError, std::errc::resource_deadlock_would_occur);
  EXPECT_EQ(stopError, std::errc::resource_deadlock_would_occur);
}

TEST(WorkerThread, ThreadNameAndPriority) {
  struct Source {
    static int lowest(const char* key) { return std::string(key) == "WorkerThreadPriority" ? -2 : 0; }
    static int absent(const char*) { return 0; }
  };
  const std::string name = "RenderObjectWorkerVideo";
  for (auto [source, nice] : {std::pair{&Source::absent, Platform::getThreadNice()}, std::pair{&Source::lowest, 10}}) {
    System::Process::setSettingSource(source);
    WorkerThread worker(name.c_str());
    std::string osName;
    int workerNice = -100;
    worker.pushTask(1, [&] {
      osName = Platform::getThreadName();
      workerNice = Platform::getThreadNice();
    });
    Deadline deadline(60s, "flush");
    worker.flush();
    EXPECT_EQ(worker.getName(), name);
    EXPECT_EQ(osName, "RenderObjectWor");
    EXPECT_EQ(workerNice, nice);
  }
  System::Process::setSettingSource(nullptr);
}

namespace {
struct TinyImage : System::Clipboard::Image {
  std::int32_t getWidth() const override { return 1; }
  std::int32_t getHeight() const override { return 1; }
  std::int32_t getFormat() const override { return System::Clipboard::kFormatBGRA8; }
  void copyToBitmap(std::uint8_t* pixels, int, std::size_t) const override { pixels[0] = 0x11; }
};
}  // namespace

// A task that sends to the user-interface thread must not deadlock with that
// thread waiting for the worker.
TEST(WorkerThread, UiThreadWaitingForAWorkerServesItsSends) {
  Platform::Ui::Application app;
  System::ServiceReference<Event::EventService> events;
  TinyImage image;
  std::atomic<int> sent{0};
  Sync::Event started;
  std::atomic<bool> waiting{false};
  const pid_t uiThread = TestSupport::threadId();
  // Sends once the user-interface thread waits for the worker.
  auto sendingTask = [&] {
    started.set();
    eventually([&] { return waiting.load() && TestSupport::isBlocked(uiThread); });
    if (Event::EventService::sendClipboardImage(image)) ++sent;
  };
  WorkerThread worker("RenderVideoWorker");
  Deadline deadline(60s, "flush or stop while the worker sends");
  worker.pushTask(3, sendingTask);
  waiting = true;
  worker.flush();
  EXPECT_EQ(sent.load(), 1);
  started.reset();
  waiting = false;
  worker.pushTask(3, sendingTask);
  started.wait();
  waiting = true;
  worker.stop();
  EXPECT_EQ(sent.load(), 2);
}
