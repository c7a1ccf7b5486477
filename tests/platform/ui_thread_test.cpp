#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/rwlock.h"
#include "platform/os/ui_thread.h"
#include "platform/os/wait.h"
#include "platform/ui/application.h"
#include "support/ui_support.h"

using namespace Platform;
using namespace std::chrono_literals;

namespace {
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}
}  // namespace

TEST(UiThread, WithoutBoundThreadPostAndSendFail) {
  ASSERT_FALSE(UiThread::isBound());
  auto sentinel = std::make_shared<int>(0);
  EXPECT_FALSE(UiThread::post([sentinel] {}));
  EXPECT_EQ(getLastError(), ERROR_INVALID_THREAD_ID);
  EXPECT_EQ(sentinel.use_count(), 1);  // the refused task is gone
  bool ran = false;
  std::thread other([&] { EXPECT_FALSE(UiThread::send([&] { ran = true; })); });
  other.join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(UiThread::setTimer(0, 100, nullptr), 0u);
}

TEST(UiThread, PostedTasksRunInOrderOnTheUiThread) {
  Ui::Application app;
  ASSERT_EQ(app.status(), S_OK);
  std::vector<int> order;
  std::thread::id ranOn;
  std::thread poster([&] {
    for (int i = 0; i < 5; ++i) UiThread::post([&order, i] { order.push_back(i); });
    UiThread::post([&] { ranOn = std::this_thread::get_id(); });
    Ui::postQuitMessage(7);
  });
  poster.join();
  EXPECT_EQ(TestSupport::runLoopFor(60s), 7);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiThread, SendRunsOnUiThreadAndCarriesExceptionsBack) {
  Ui::Application app;
  std::thread::id ranOn;
  std::string caught;
  std::thread sender([&] {
    EXPECT_TRUE(UiThread::send([&] { ranOn = std::this_thread::get_id(); }));
    try {
      UiThread::send([] { throw std::runtime_error("from the ui thread"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    Ui::postQuitMessage(0);
  });
  EXPECT_EQ(TestSupport::runLoopFor(60s), 0);
  sender.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(caught, "from the ui thread");
  // On the user-interface thread itself a send runs at once.
  int value = 0;
  EXPECT_TRUE(UiThread::send([&] { value = 1; }));
  EXPECT_EQ(value, 1);
}

TEST(UiThread, UiThreadServesSendsWhileItWaits) {
  Ui::Application app;
  auto done = EventObject::create(true, false);
  int served = 0;
  std::thread worker([&] {
    // The user-interface thread waits for this thread below.
    EXPECT_TRUE(UiThread::send([&] { ++served; }));
    done->set();
  });
  EXPECT_EQ(waitForSingleObject(done.get(), 60000), WAIT_OBJECT_0);
  worker.join();
  EXPECT_EQ(served, 1);
}

TEST(UiThread, EndingTheBindingFreesPostsAndReleasesSenders) {
  auto sentinel = std::make_shared<int>(0);
  std::atomic<int> sendResult{-1};
  std::thread sender;
  {
    Ui::Application app;
    ASSERT_TRUE(UiThread::post([sentinel] {}));
    EXPECT_EQ(sentinel.use_count(), 2);
    sender = std::thread([&] { sendResult = UiThread::send([] {}) ? 1 : 0; });
    ASSERT_TRUE(readable(UiThread::sentFd(), 5000));
  }
  sender.join();
  EXPECT_EQ(sendResult.load(), 0);
  EXPECT_EQ(sentinel.use_count(), 1);
}

TEST(UiThread, ThreadTimersBelongToTheUiThread) {
  Ui::Application app;
  std::uintptr_t id = 0;
  std::thread other([&] { id = UiThread::setTimer(0, 100, nullptr); });
  other.join();
  EXPECT_EQ(id, 0u);
  const auto first = UiThread::setTimer(0, 100, nullptr);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(UiThread::setTimer(first, 50, nullptr), first);
  EXPECT_TRUE(UiThread::killTimer(first));
  EXPECT_FALSE(UiThread::killTimer(first));
}

TEST(ReaderWriterLock, WritersExcludeReaders) {
  ReaderWriterLock lock;
  lock.lock_shared();
  EXPECT_TRUE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock_shared();
  lock.unlock_shared();
  EXPECT_TRUE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock_shared());
  std::atomic<bool> readerIn{false};
  std::thread reader([&] {
    std::shared_lock shared(lock);
    readerIn = true;
  });
  EXPECT_FALSE(TestSupport::eventually([&] { return readerIn.load(); }, 20ms));
  lock.unlock();
  reader.join();
  EXPECT_TRUE(readerIn.load());
}

// A reader on a thread of its own that holds the lock shared from its
// construction until it is let go.
class HeldReader {
 public:
  explicit HeldReader(ReaderWriterLock& lock) : holding_(EventObject::create(true, false)) {
    thread_ = std::thread([this, &lock] {
      std::shared_lock shared(lock);
      holding_->set();
      TestSupport::eventually([this] { return letGo_.load(); }, 60s);
    });
    EXPECT_EQ(waitForSingleObject(holding_.get(), 60000), WAIT_OBJECT_0);
  }
  ~HeldReader() { join(); }
  void letGo() { letGo_ = true; }
  void join() {
    letGo();
    if (thread_.joinable()) thread_.join();
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::unique_ptr<EventObject> holding_;
  std::atomic<bool> letGo_{false};
  std::thread thread_;
};

// A writer that has waited its patience asks the readers once to give way,
// while it still holds new readers back; a free lock asks nothing. Both on
// the interface's thread (which serves sent tasks as it waits) and off it.
TEST(ReaderWriterLock, AnImpatientWriterAsksOnceAndKeepsNewReadersOut) {
  Ui::Application app;
  for (const bool onUiThread : {true, false}) {
    SCOPED_TRACE(onUiThread);
    ReaderWriterLock lock;
    int asked = 0;
    lock.lock(1ms, [&] { ++asked; });
    lock.unlock();
    EXPECT_EQ(asked, 0) << "a free lock is taken at once";
    HeldReader reader(lock);
    bool lateReaderIn = true;
    const auto writer = [&] {
      const auto started = std::chrono::steady_clock::now();
      lock.lock(50ms, [&] {
        ++asked;
        EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
        lateReaderIn = lock.try_lock_shared();
        if (lateReaderIn) lock.unlock_shared();
        reader.letGo();
      });
      lock.unlock();
    };
    if (onUiThread) {
      writer();
    } else {
      std::thread(writer).join();
    }
    reader.join();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(lateReaderIn) << "a reader came in while the writer waited";
  }
}

// A writer that does not wait: a free lock is taken at once; a held one is
// reserved, which keeps new readers out but for the writer's own thread,
// and tells once, on the thread that lets the lock go, that the writer may
// take it now.
TEST(ReaderWriterLock, AReservationKeepsOtherReadersOutAndTellsWhenFree) {
  ReaderWriterLock lock;
  int told = 0;
  ASSERT_TRUE(lock.lockOrReserve([&] { ++told; }));
  lock.unlock();
  EXPECT_EQ(told, 0);

  std::thread::id toldOn;
  HeldReader reader(lock);
  ASSERT_FALSE(lock.lockOrReserve([&] {
    ++told;
    toldOn = std::this_thread::get_id();
  }));
  EXPECT_FALSE(lock.tryLockReserved()) << "a reader holds it";
  std::atomic<bool> otherIn{false};
  std::thread other([&] { otherIn = lock.try_lock_shared(); });
  other.join();
  EXPECT_FALSE(otherIn.load()) << "another thread's reader waits for the writer";
  ASSERT_TRUE(lock.try_lock_shared()) << "the writer's own thread still reads";
  lock.unlock_shared();
  EXPECT_EQ(told, 0);

  const std::thread::id readerId = reader.id();
  reader.join();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(toldOn, readerId);
  ASSERT_TRUE(lock.tryLockReserved());
  EXPECT_FALSE(lock.try_lock_shared());
  lock.unlock();
  EXPECT_EQ(told, 1) << "the reservation ended with the lock taken";
  EXPECT_TRUE(lock.try_lock_shared());
  lock.unlock_shared();

  // A reservation given up lets readers in again and tells nothing.
  lock.lock_shared();
  ASSERT_FALSE(lock.lockOrReserve([&] { ++told; }));
  lock.cancelReservation();
  std::thread([&] { otherIn = lock.try_lock_shared(); if (otherIn) lock.unlock_shared(); }).join();
  EXPECT_TRUE(otherIn.load());
  lock.unlock_shared();
  EXPECT_EQ(told, 1);
}

TEST(ReaderWriterLock, UiThreadWaitingExclusivelyServesAReaderThatSends) {
  Ui::Application app;
  ReaderWriterLock lock;
  auto holding = EventObject::create(true, false);
  int served = 0;
  const pid_t uiThread = TestSupport::threadId();
  std::atomic<bool> locking{false};
  std::thread reader([&] {
    std::shared_lock shared(lock);
    holding->set();
    // Once the user-interface thread waits for the exclusive lock.
    TestSupport::eventually([&] { return locking.load() && TestSupport::isBlocked(uiThread); });
    UiThread::send([&] { ++served; });
  });
  ASSERT_EQ(waitForSingleObject(holding.get(), 60000), WAIT_OBJECT_0);
  {
    locking = true;
    std::unique_lock exclusive(lock);
    EXPECT_EQ(served, 1);
  }
  reader.join();
}
