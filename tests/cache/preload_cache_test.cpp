#include "cache/preload_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "cache/cache_key.h"
#include "system/code_budget.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using Cache::CacheKey;

struct Blob {
  int value = 0;
};
using TestCache = System::PreLoadCache<CacheKey, Blob>;

CacheKey key(int index, const wchar_t* path = L"a.mp4") { return CacheKey{path, index}; }

// A loader that stores value under `key` with the given size.
TestCache::Loader storing(TestCache& cache, const CacheKey& k, int value, std::int64_t size, std::atomic<int>* runs = nullptr) {
  return [&cache, k, value, size, runs] {
    if (runs) ++*runs;
    cache.store(k, std::make_shared<Blob>(Blob{value}), size);
  };
}

template <typename T>
T within(std::future<T>& f, std::chrono::milliseconds limit = 60s) {
  if (f.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "timed out";
    std::abort();
  }
  return f.get();
}

TEST(CacheKey, HashIsFnvOfIndexXorFnvOfUtf16Path) {
  struct Case {
    CacheKey key;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {{L"", 0}, 0x633564d6ac381ae0ull},
      {{L"a.wav", 3}, 0x10032367b41fe7b4ull},
      {{L"*12", -1}, 0xcf1a5280016a3c29ull},
      {{L"\U0001F600x", 7}, 0x07e9facfc7d2d2a0ull},  // a surrogate pair
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.hash(), c.hash) << c.key.index;
  EXPECT_FALSE((CacheKey{L"a", 1} == CacheKey{L"a", 2}));
  EXPECT_FALSE((CacheKey{L"a", 1} == CacheKey{L"A", 1}));
}

TEST(PreLoadCache, TwoGetsOfOneMissingKeyShareOneLoad) {
  TestCache cache(16);
  cache.setLimit(1000);
  std::atomic<int> runs{0};
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  auto loader = [&] {
    ++runs;
    gate.wait();
    cache.store(key(1), std::make_shared<Blob>(Blob{7}), 10);
  };
  auto first = std::async(std::launch::async, [&] { return cache.get(key(1), loader); });
  ASSERT_TRUE(TestSupport::eventually([&] { return cache.isPending(key(1)); }));
  auto second = std::async(std::launch::async, [&] { return cache.get(key(1), loader); });
  EXPECT_EQ(second.wait_for(20ms), std::future_status::timeout) << "the second get waits for the first load";
  release.set_value();
  auto a = within(first);
  auto b = within(second);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(runs.load(), 1);
}

TEST(PreLoadCache, GetAfterPreloadWaitsForThatLoad) {
  TestCache cache(16);
  cache.setLimit(1000);
  std::atomic<int> runs{0};
  cache.preload(key(2), storing(cache, key(2), 5, 10, &runs));
  auto got = std::async(std::launch::async, [&] { return cache.get(key(2), storing(cache, key(2), 6, 10, &runs)); });
  auto buffer = within(got);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->value, 5);
  EXPECT_EQ(runs.load(), 1);
}

TEST(PreLoadCache, AGetWithATimeLimitGivesUpWhileTheLoadGoesOn) {
  TestCache cache(16);
  cache.setLimit(1000);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  auto loader = [&] {
    gate.wait();
    cache.store(key(3), std::make_shared<Blob>(Blob{9}), 10);
  };
  // It returns while the load is held back: it gave up on the load.
  auto gaveUp = std::async(std::launch::async, [&] { return cache.get(key(3), loader, 50u); });
  const bool returned = gaveUp.wait_for(60s) == std::future_status::ready;
  release.set_value();
  ASSERT_TRUE(returned);
  EXPECT_EQ(gaveUp.get(), nullptr);
  auto later = std::async(std::launch::async, [&] { return cache.get(key(3), {}); });
  auto got = within(later);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->value, 9);
}

// A render that gives way to an edit stops waiting for a load, and for a
// place in a full queue, at once; the load it waited for goes on and is
// cached, and a key it could not queue is no longer pending.
TEST(PreLoadCache, ARenderThatGivesWayStopsWaitingWhileTheLoadGoesOn) {
  TestCache cache(1);
  cache.setLimit(1000);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> running{false};
  auto slow = [&] {
    running = true;
    gate.wait();
    cache.store(key(4), std::make_shared<Blob>(Blob{4}), 10);
  };
  auto budget = std::make_shared<System::CodeBudget>(true);
  auto waiting = std::async(std::launch::async, [&] {
    System::CodeBudgetScope render(budget);
    return cache.get(key(4), slow);
  });
  // The key is pending before its load is queued: the worker is busy only
  // once the load runs.
  ASSERT_TRUE(TestSupport::eventually([&] { return running.load(); }));
  cache.preload(key(5), {});  // fills the one slot
  auto queuing = std::async(std::launch::async, [&] {
    System::CodeBudgetScope render(budget);
    return cache.get(key(6), storing(cache, key(6), 6, 10));
  });
  EXPECT_EQ(waiting.wait_for(30ms), std::future_status::timeout);
  EXPECT_EQ(queuing.wait_for(30ms), std::future_status::timeout);
  System::CodeBudget::interruptAll();
  EXPECT_EQ(within(waiting), nullptr);
  EXPECT_EQ(within(queuing), nullptr);
  EXPECT_FALSE(cache.isPending(key(6)));
  release.set_value();
  auto later = std::async(std::launch::async, [&] { return cache.get(key(4), {}); });
  auto got = within(later);
  ASSERT_TRUE(got) << "the load went on";
  EXPECT_EQ(got->value, 4);
}

TEST(PreLoadCache, EvictsLeastRecentlyUsedAndOnlyAboveTheLimit) {
  TestCache cache(16);
  cache.setLimit(30);
  for (int i = 0; i < 3; ++i) cache.store(key(i), std::make_shared<Blob>(Blob{i}), 10);
  EXPECT_EQ(cache.getTotal(), 30);  // equal to the limit stays
  EXPECT_EQ(cache.getCount(), 3u);

  // A preload of a cached key keeps its place; peek and get move it up.
  std::atomic<int> runs{0};
  cache.preload(key(0), storing(cache, key(0), 9, 10, &runs));
  cache.store(key(3), std::make_shared<Blob>(Blob{3}), 10);  // evicts 0
  EXPECT_FALSE(cache.peek(key(0)));
  EXPECT_TRUE(cache.peek(key(1)));                        // order now 1, 3, 2
  EXPECT_TRUE(cache.get(key(2), {}));                     // order now 2, 1, 3
  cache.store(key(4), std::make_shared<Blob>(Blob{4}), 10);  // evicts 3
  EXPECT_FALSE(cache.peek(key(3)));
  EXPECT_TRUE(cache.peek(key(1)));
  EXPECT_TRUE(cache.peek(key(2)));
  EXPECT_EQ(runs.load(), 0);

  // Storing a key again replaces it.
  cache.store(key(1), std::make_shared<Blob>(Blob{11}), 5);
  EXPECT_EQ(cache.getTotal(), 25);
  EXPECT_EQ(cache.peek(key(1))->value, 11);

  // A smaller limit evicts from the back.
  cache.setLimit(5);
  EXPECT_EQ(cache.getCount(), 1u);
  EXPECT_TRUE(cache.peek(key(1)));
}

TEST(PreLoadCache, OversizedAndZeroBudgetLoadsStillReachTheirWaiters) {
  for (std::int64_t limit : {std::int64_t{0}, std::int64_t{50}}) {
    TestCache cache(16);
    cache.setLimit(limit);
    if (limit > 0) cache.store(key(9), std::make_shared<Blob>(), 40);
    auto got = std::async(std::launch::async, [&] { return cache.get(key(1), storing(cache, key(1), 3, 100)); });
    auto buffer = within(got);
    ASSERT_TRUE(buffer) << limit;
    EXPECT_EQ(buffer->value, 3);
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.getTotal(), 0);
  }
}

TEST(PreLoadCache, FailedLoadsGiveEmptyAndAreTriedAgain) {
  TestCache cache(16);
  cache.setLimit(1000);
  const TestCache::Loader failures[] = {
      [] {},                                                                   // stores nothing
      [&] { cache.store(key(1), nullptr, 10); },                               // stores empty
      [] { throw std::runtime_error("decoder failed"); },                      // throws
  };
  for (const auto& loader : failures) {
    auto got = std::async(std::launch::async, [&] { return cache.get(key(1), loader); });
    EXPECT_FALSE(within(got));
    EXPECT_FALSE(cache.isPending(key(1)));
  }
  auto retry = std::async(std::launch::async, [&] { return cache.get(key(1), storing(cache, key(1), 4, 10)); });
  ASSERT_TRUE(within(retry));
  // An empty loader in a preload resolves the key on the worker.
  cache.preload(key(2), {});
  cache.worker().flush();
  EXPECT_FALSE(cache.isPending(key(2)));
}

TEST(PreLoadCache, GetWithoutLoaderWaitsOnlyForALoadSomeoneStarted) {
  TestCache cache(16);
  cache.setLimit(1000);
  // Nothing ordered: empty at once, and nothing is left pending.
  auto none = std::async(std::launch::async, [&] { return cache.get(key(1), {}); });
  EXPECT_FALSE(within(none));
  EXPECT_FALSE(cache.isPending(key(1)));

  // A reserved key: the get waits for the owner's result, which may be none.
  const auto ticket = cache.reserve(key(1));
  ASSERT_TRUE(ticket);
  EXPECT_FALSE(cache.reserve(key(1)));
  auto stored = std::async(std::launch::async, [&] { return cache.get(key(1), {}); });
  EXPECT_EQ(stored.wait_for(20ms), std::future_status::timeout);
  cache.fulfil(key(1), ticket, std::make_shared<Blob>(Blob{8}), 10);
  ASSERT_TRUE(within(stored));
  EXPECT_TRUE(cache.peek(key(1)));

  const auto failed = cache.reserve(key(2));
  ASSERT_TRUE(failed);
  auto abandoned = std::async(std::launch::async, [&] { return cache.get(key(2), {}); });
  EXPECT_EQ(abandoned.wait_for(20ms), std::future_status::timeout);
  cache.fulfil(key(2), failed, nullptr, 0);
  EXPECT_FALSE(within(abandoned));
  EXPECT_FALSE(cache.isPending(key(2)));
}

TEST(PreLoadCache, APendingLoadDroppedAsStaleStoresNothing) {
  TestCache cache(16);
  cache.setLimit(1000);
  const auto old = cache.reserve(key(1, L"*3"));
  const auto other = cache.reserve(key(1, L"*4"));
  ASSERT_TRUE(old && other);
  auto waiting = std::async(std::launch::async, [&] { return cache.get(key(1, L"*3"), {}); });
  cache.dropPendingIf([](const CacheKey& k) { return k.path == L"*3"; });
  // Its waiters return empty at once; a new load may start meanwhile.
  EXPECT_FALSE(within(waiting));
  EXPECT_FALSE(cache.isPending(key(1, L"*3")));
  const auto fresh = cache.reserve(key(1, L"*3"));
  ASSERT_TRUE(fresh);
  // The old render finishing late neither caches nor ends the new load.
  cache.fulfil(key(1, L"*3"), old, std::make_shared<Blob>(Blob{1}), 10);
  EXPECT_FALSE(cache.peek(key(1, L"*3")));
  EXPECT_TRUE(cache.isPending(key(1, L"*3")));
  cache.fulfil(key(1, L"*3"), fresh, std::make_shared<Blob>(Blob{2}), 10);
  EXPECT_EQ(cache.peek(key(1, L"*3"))->value, 2);
  // Other keys keep their loads.
  EXPECT_TRUE(cache.isPending(key(1, L"*4")));
}

TEST(PreLoadCache, ANewerLoadOfTheSameKeyIsNotResolvedByAnOlderOne) {
  // Limit 0: a stored key leaves the cache at once, so a second get starts
  // a second load while the first loader's task is still finishing.
  TestCache cache(16);
  cache.setLimit(0);
  std::promise<void> secondQueued;
  std::shared_future<void> queued = secondQueued.get_future().share();
  std::atomic<bool> firstDone{false};
  auto first = std::async(std::launch::async, [&] {
    return cache.get(key(1), [&] {
      cache.store(key(1), std::make_shared<Blob>(Blob{1}), 1);
      firstDone = true;
      queued.wait_for(60s);
    });
  });
  ASSERT_TRUE(TestSupport::eventually([&] { return firstDone.load(); }));
  auto second = std::async(std::launch::async, [&] { return cache.get(key(1), storing(cache, key(1), 2, 1)); });
  ASSERT_TRUE(TestSupport::eventually([&] { return cache.isPending(key(1)); }));
  secondQueued.set_value();
  EXPECT_EQ(within(first)->value, 1);
  auto buffer = within(second);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->value, 2);
}

TEST(PreLoadCache, ShutdownWakesEveryWaiterWithEmpty) {
  TestCache cache(16);
  cache.setLimit(1000);
  std::promise<void> started;
  // The worker is busy until its stop begins, so the next load stays queued.
  cache.preload(key(0), [&] {
    started.set_value();
    TestSupport::eventually([&] { return !cache.worker().isRunning(); });
  });
  started.get_future().wait();
  auto a = std::async(std::launch::async, [&] { return cache.get(key(1), storing(cache, key(1), 1, 1)); });
  ASSERT_TRUE(TestSupport::eventually([&] { return cache.isPending(key(1)); }));
  auto b = std::async(std::launch::async, [&] { return cache.get(key(1), {}); });
  EXPECT_EQ(b.wait_for(20ms), std::future_status::timeout);
  EXPECT_EQ(a.wait_for(0ms), std::future_status::timeout);
  auto stopping = std::async(std::launch::async, [&] { cache.shutdown(); });
  within(stopping);
  EXPECT_FALSE(within(a));
  EXPECT_FALSE(within(b));
  // After shutdown nothing waits.
  auto late = std::async(std::launch::async, [&] { return cache.get(key(2), storing(cache, key(2), 1, 1)); });
  EXPECT_FALSE(within(late));
}

TEST(PreLoadCache, RemoveIfAndClearDropEntriesButNotPendingLoads) {
  TestCache cache(16);
  cache.setLimit(1000);
  cache.store(key(1, L"*3"), std::make_shared<Blob>(), 10);
  cache.store(key(2, L"*3"), std::make_shared<Blob>(), 10);
  cache.store(key(1, L"*33"), std::make_shared<Blob>(), 10);
  cache.removeIf([](const CacheKey& k) { return k.path == L"*3"; });
  EXPECT_EQ(cache.getCount(), 1u);
  EXPECT_EQ(cache.getTotal(), 10);
  const auto ticket = cache.reserve(key(5));
  ASSERT_TRUE(ticket);
  cache.preload(key(6), storing(cache, key(6), 1, 10));
  cache.clear();  // the queued load ran first, then everything went
  EXPECT_EQ(cache.getCount(), 0u);
  EXPECT_EQ(cache.getTotal(), 0);
  EXPECT_TRUE(cache.isPending(key(5)));
}

TEST(PreLoadCache, AFullQueueThrottlesTheProducer) {
  TestCache cache(1);
  cache.setLimit(1000);
  std::atomic<bool> release{false};
  std::promise<void> started;
  cache.preload(key(0), [&] {
    started.set_value();
    TestSupport::eventually([&] { return release.load(); });
  });
  started.get_future().wait();
  cache.preload(key(1), {});  // fills the one slot
  auto third = std::async(std::launch::async, [&] { cache.preload(key(2), {}); });
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);
  release = true;
  within(third);
}

}  // namespace
