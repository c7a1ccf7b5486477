#pragma once
// Buffers under a byte budget in least-recently-used order, loaded on a
// "PreLoadCache" worker of their own. get waits for a load, preload only
// starts one, peek never loads. Callers that want the same missing key
// share one load. The mutex is never held while a caller waits, while a
// task is pushed (the push may block on the worker's bound) or while a
// loader runs.
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "system/sync.h"
#include "system/worker.h"

namespace System {

template <typename Key, typename Buffer, typename Hash = typename Key::Hasher>
class PreLoadCache {
 public:
  using BufferPtr = std::shared_ptr<Buffer>;
  using Loader = std::function<void()>;

  struct LoadTask {
    Sync::Event done;
    BufferPtr buffer;
    bool stale = false;  // dropped while pending: its result is not stored
  };

  // queueSlots bounds the loads that may wait in the worker's queue.
  explicit PreLoadCache(std::int32_t queueSlots) : worker_("PreLoadCache") {
    worker_.getSemaphore().setMax(queueSlots);
  }
  ~PreLoadCache() { shutdown(); }
  PreLoadCache(const PreLoadCache&) = delete;
  PreLoadCache& operator=(const PreLoadCache&) = delete;

  // The buffer, loaded and waited for when missing. Empty when the load
  // failed, or when the key is neither cached nor pending and no loader is
  // given: a get without loader waits only for a load someone started.
  BufferPtr get(const Key& key, const Loader& loader) {
    std::shared_ptr<LoadTask> task;
    bool queue = false;
    {
      std::lock_guard lock(mutex_);
      if (BufferPtr hit = touch(key)) return hit;
      if (stopped_) return {};
      auto found = pending_.find(key);
      if (found != pending_.end()) {
        task = found->second;
      } else {
        if (!loader) return {};
        task = std::make_shared<LoadTask>();
        pending_.emplace(key, task);
        queue = true;
      }
    }
    if (queue) pushLoad(key, loader, task);
    task->done.wait();
    std::lock_guard lock(mutex_);
    return task->buffer;
  }

  // Starts a load unless the key is cached or pending; never waits for it.
  // An empty loader resolves the pending key empty on the worker.
  void preload(const Key& key, const Loader& loader) {
    std::shared_ptr<LoadTask> task;
    {
      std::lock_guard lock(mutex_);
      if (stopped_ || index_.count(key) != 0 || pending_.count(key) != 0) return;
      task = std::make_shared<LoadTask>();
      pending_.emplace(key, task);
    }
    pushLoad(key, loader, task);
  }

  // For loads produced elsewhere (a render ordered by the owner): marks the
  // key pending and returns its ticket when the caller must now produce it
  // and hand the result to fulfil; empty when it is cached or pending.
  std::shared_ptr<LoadTask> reserve(const Key& key) {
    std::lock_guard lock(mutex_);
    if (stopped_ || index_.count(key) != 0 || pending_.count(key) != 0) return {};
    auto ticket = std::make_shared<LoadTask>();
    pending_.emplace(key, ticket);
    return ticket;
  }

  // Ends a reserved load: caches the buffer (none when it is empty or the
  // ticket went stale) and wakes the ticket's waiters with it.
  void fulfil(const Key& key, const std::shared_ptr<LoadTask>& ticket, BufferPtr buffer, std::int64_t size) {
    std::lock_guard lock(mutex_);
    if (ticket->stale || stopped_) buffer.reset();
    if (buffer) insert(key, buffer, size);
    ticket->buffer = std::move(buffer);
    ticket->done.set();
    auto found = pending_.find(key);
    if (found != pending_.end() && found->second == ticket) pending_.erase(found);
  }

  // The pending loads of the matching keys were started on data that has
  // changed: their results are not stored and their waiters return empty
  // now. A later request starts a new load.
  template <typename Predicate>
  void dropPendingIf(Predicate predicate) {
    std::lock_guard lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (predicate(it->first)) {
        it->second->stale = true;
        it->second->done.set();
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The cached buffer, moved to the front; never loads.
  BufferPtr peek(const Key& key) {
    std::lock_guard lock(mutex_);
    return touch(key);
  }

  // Caches the buffer (replacing an entry of the same key) and hands it to
  // the waiters of the key even when the budget evicts it at once.
  void store(const Key& key, BufferPtr buffer, std::int64_t size) {
    if (!buffer) return;
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    insert(key, buffer, size);
    auto found = pending_.find(key);
    if (found != pending_.end()) {
      found->second->buffer = std::move(buffer);
      found->second->done.set();
      pending_.erase(found);
    }
  }

  void setLimit(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    limit_ = bytes;
    evict();
  }

  template <typename Predicate>
  void removeIf(Predicate predicate) {
    std::lock_guard lock(mutex_);
    for (auto it = list_.begin(); it != list_.end();) {
      if (predicate(it->key)) {
        total_ -= it->size;
        index_.erase(it->key);
        it = list_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Waits for the loads queued so far, then empties the cache. Pending
  // loads are left alone.
  void clear() {
    worker_.flush();
    std::lock_guard lock(mutex_);
    index_.clear();
    list_.clear();
    total_ = 0;
  }

  // Stops the worker (queued loads are dropped) and wakes every waiter with
  // an empty buffer. Later gets and preloads return at once.
  void shutdown() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    worker_.stop();
    std::lock_guard lock(mutex_);
    for (auto& [key, task] : pending_) task->done.set();
    pending_.clear();
  }

  Worker::WorkerThread& worker() { return worker_; }
  std::int64_t getTotal() {
    std::lock_guard lock(mutex_);
    return total_;
  }
  std::int64_t getLimit() {
    std::lock_guard lock(mutex_);
    return limit_;
  }
  std::size_t getCount() {
    std::lock_guard lock(mutex_);
    return list_.size();
  }
  bool isPending(const Key& key) {
    std::lock_guard lock(mutex_);
    return pending_.count(key) != 0;
  }

 private:
  struct Entry {
    Key key;
    BufferPtr buffer;
    std::int64_t size = 0;
  };
  using List = std::list<Entry>;

  BufferPtr touch(const Key& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return {};
    list_.splice(list_.begin(), list_, found->second);
    return found->second->buffer;
  }

  void insert(const Key& key, const BufferPtr& buffer, std::int64_t size) {
    auto cached = index_.find(key);
    if (cached != index_.end()) {
      total_ -= cached->second->size;
      list_.erase(cached->second);
      index_.erase(cached);
    }
    list_.push_front(Entry{key, buffer, size});
    index_[key] = list_.begin();
    total_ += size;
    evict();
  }

  void evict() {
    while (total_ > limit_ && !list_.empty()) {
      Entry& last = list_.back();
      total_ -= last.size;
      index_.erase(last.key);
      list_.pop_back();
    }
  }

  void pushLoad(const Key& key, const Loader& loader, const std::shared_ptr<LoadTask>& task) {
    worker_.pushTask(0, [this, key, loader, task] { runLoad(key, loader, task); });
  }

  void runLoad(const Key& key, const Loader& loader, const std::shared_ptr<LoadTask>& task) {
    try {
      if (loader) loader();
    } catch (const std::exception&) {
      // A failed load leaves the key uncached; the next request tries again.
    }
    std::lock_guard lock(mutex_);
    auto found = pending_.find(key);
    // Only this load's own registration: with a tight budget the key may
    // already be pending again for a newer load.
    if (found != pending_.end() && found->second == task) {
      task->done.set();
      pending_.erase(found);
    }
  }

  Worker::WorkerThread worker_;
  std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> pending_;
  List list_;
  std::unordered_map<Key, typename List::iterator, Hash> index_;
  std::int64_t limit_ = 0;
  std::int64_t total_ = 0;
  bool stopped_ = false;
};

}  // namespace System
