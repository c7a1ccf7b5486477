#pragma once
// Buffers under a byte budget in least-recently-used order, loaded on a
// "PreLoadCache" worker of their own. get waits for a load, preload only
// starts one, peek never loads. Callers that want the same missing key
// share one load. The mutex is never held while a caller waits, while a
// task is pushed (the push may block on the worker's bound) or while a
// loader runs.
//
// Keys are looked up through their views (Key::View), so a hit copies and
// allocates nothing; the key is copied only when an entry or a pending load
// is made. get, preload, peek and store do a fixed amount of work however
// many entries the cache holds: a hash-table find and constant-time moves in
// the recency list. Only the memory they touch grows with the cache: once the
// entries outgrow the processor's caches, a hit waits on a few more memory
// reads.
//
// A render that an edit interrupts (system/code_budget.h) does not wait for
// a load, nor for a place in the worker's queue: get returns empty at once,
// and the load goes on without it, so that the render drawn again after the
// edit finds its result cached, or still pending and waits for it then.
//
// What a load leaves out (system/left_out.h) is kept with it: each caller
// that get hands its result to hears it on its own thread, and tells the
// user as that caller's work does (a box, or the end of an export); the
// load itself tells no one.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/code_budget.h"
#include "system/left_out.h"
#include "system/notice.h"
#include "system/sync.h"
#include "system/worker.h"

namespace System {

template <typename Key, typename Buffer>
class PreLoadCache {
 public:
  using View = typename Key::View;
  using BufferPtr = std::shared_ptr<Buffer>;
  using Loader = std::function<void()>;

  struct LoadTask {
    Sync::Event done;
    BufferPtr buffer;
    bool stale = false;  // dropped while pending: its result is not stored
    std::vector<System::LeftOut::Note> leftOut;  // what the load left out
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
  // With a time limit, empty when the load has not finished by then (it
  // goes on and its result is cached); the same for a render that gives
  // way to an edit.
  BufferPtr get(View key, const Loader& loader, std::optional<std::uint32_t> waitMilliseconds = std::nullopt) {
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
        pending_.emplace(Key::fromView(key), task);
        queue = true;
      }
    }
    if (queue && !pushLoad(key, loader, task)) return {};
    if (!System::CodeBudget::waitUnlessInterrupted(task->done, waitMilliseconds)) return {};
    BufferPtr buffer;
    std::vector<System::LeftOut::Note> leftOut;
    {
      std::lock_guard lock(mutex_);
      buffer = task->buffer;
      leftOut = task->leftOut;
    }
    for (const System::LeftOut::Note& note : leftOut) System::LeftOut::note(note);
    return buffer;
  }

  // Starts a load unless the key is cached or pending; never waits for it.
  // An empty loader resolves the pending key empty on the worker.
  void preload(View key, const Loader& loader) {
    std::shared_ptr<LoadTask> task;
    {
      std::lock_guard lock(mutex_);
      if (stopped_ || entries_.count(key) != 0 || pending_.count(key) != 0) return;
      task = std::make_shared<LoadTask>();
      pending_.emplace(Key::fromView(key), task);
    }
    pushLoad(key, loader, task);
  }

  // For loads produced elsewhere (a render ordered by the owner): marks the
  // key pending and returns its ticket when the caller must now produce it
  // and hand the result to fulfil; empty when it is cached or pending.
  std::shared_ptr<LoadTask> reserve(View key) {
    std::lock_guard lock(mutex_);
    if (stopped_ || entries_.count(key) != 0 || pending_.count(key) != 0) return {};
    auto ticket = std::make_shared<LoadTask>();
    pending_.emplace(Key::fromView(key), ticket);
    return ticket;
  }

  // Ends a reserved load: caches the buffer (none when it is empty or the
  // ticket went stale) and wakes the ticket's waiters with it.
  void fulfil(View key, const std::shared_ptr<LoadTask>& ticket, BufferPtr buffer, std::int64_t size) {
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
  BufferPtr peek(View key) {
    std::lock_guard lock(mutex_);
    return touch(key);
  }

  // Caches the buffer (replacing an entry of the same key) and hands it to
  // the waiters of the key even when the budget evicts it at once.
  void store(View key, BufferPtr buffer, std::int64_t size) {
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
    for (Node* node = front_; node != nullptr;) {
      Node* next = node->second.next;
      if (predicate(node->first)) drop(node);
      node = next;
    }
  }

  // Drops the entries that no one but the cache holds, least recently used
  // first: what can be given back at once without taking a buffer from a
  // caller.
  void dropIdle() {
    std::lock_guard lock(mutex_);
    for (Node* node = back_; node != nullptr;) {
      Node* previous = node->second.previous;
      if (node->second.buffer.use_count() == 1) drop(node);
      node = previous;
    }
  }

  // Waits for the loads queued so far, then empties the cache. Pending
  // loads are left alone.
  void clear() {
    worker_.flush();
    std::lock_guard lock(mutex_);
    entries_.clear();
    front_ = back_ = nullptr;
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
    return entries_.size();
  }
  bool isPending(View key) {
    std::lock_guard lock(mutex_);
    return pending_.count(key) != 0;
  }
  // Cached or pending; the recency order stays as it is.
  bool holds(View key) {
    std::lock_guard lock(mutex_);
    return entries_.count(key) != 0 || pending_.count(key) != 0;
  }

 private:
  // The recency list runs through the table's own nodes, which never move.
  struct Entry;
  using Table = std::unordered_map<Key, Entry, typename Key::Hasher, typename Key::Equal>;
  using Node = typename Table::value_type;
  struct Entry {
    BufferPtr buffer;
    std::int64_t size = 0;
    Node* previous = nullptr;  // more recently used
    Node* next = nullptr;      // less recently used
  };

  void unlink(Node* node) {
    Entry& e = node->second;
    (e.previous != nullptr ? e.previous->second.next : front_) = e.next;
    (e.next != nullptr ? e.next->second.previous : back_) = e.previous;
    e.previous = e.next = nullptr;
  }

  void linkFront(Node* node) {
    node->second.next = front_;
    (front_ != nullptr ? front_->second.previous : back_) = node;
    front_ = node;
  }

  void drop(Node* node) {
    total_ -= node->second.size;
    unlink(node);
    entries_.erase(node->first);
  }

  BufferPtr touch(View key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return {};
    Node* node = &*found;
    if (node != front_) {
      unlink(node);
      linkFront(node);
    }
    return node->second.buffer;
  }

  void insert(View key, const BufferPtr& buffer, std::int64_t size) {
    auto cached = entries_.find(key);
    if (cached == entries_.end()) {
      cached = entries_.emplace(Key::fromView(key), Entry{}).first;
    } else {
      total_ -= cached->second.size;
      unlink(&*cached);
    }
    cached->second.buffer = buffer;
    cached->second.size = size;
    linkFront(&*cached);
    total_ += size;
    evict();
  }

  void evict() {
    while (total_ > limit_ && back_ != nullptr) drop(back_);
  }

  // False when a render gave way before the queue had room: the key is then
  // no longer pending and its waiters return empty.
  bool pushLoad(View key, const Loader& loader, const std::shared_ptr<LoadTask>& task) {
    // What the load tells the user goes with the boxes of the render that
    // asked for it.
    auto load = [this, key = Key::fromView(key), loader, task,
                 told = System::Notice::Gathering::current()]() mutable {
      std::optional<System::Notice::Gathering> gathering;
      if (told) gathering.emplace(std::exchange(told, nullptr));
      runLoad(key, loader, std::move(task));
    };
    const Sync::Event* interruption = System::CodeBudget::interruption();
    if (interruption == nullptr) {
      worker_.pushTask(0, std::move(load));
      return true;
    }
    if (worker_.pushTask(0, std::move(load), *interruption)) return true;
    std::lock_guard lock(mutex_);
    resolve(key, task);
    return false;
  }

  // With the mutex held: ends the task's registration (only its own: with a
  // tight budget the key may already be pending again for a newer load) and
  // wakes its waiters.
  void resolve(View key, const std::shared_ptr<LoadTask>& task) {
    auto found = pending_.find(key);
    if (found != pending_.end() && found->second == task) {
      task->done.set();
      pending_.erase(found);
    }
  }

  void runLoad(const Key& key, const Loader& loader, std::shared_ptr<LoadTask> task) {
    std::vector<System::LeftOut::Note> leftOut;
    try {
      System::LeftOut::Listening listening([&leftOut](const System::LeftOut::Note& note) { leftOut.push_back(note); });
      if (loader) loader();
    } catch (const std::exception&) {
      // A failed load leaves the key uncached; the next request tries again.
    }
    std::lock_guard lock(mutex_);
    task->leftOut = std::move(leftOut);
    resolve(key, task);
    // Let go before a waiter can read the buffer: a buffer the cache did
    // not keep is then held by its waiters alone.
    task.reset();
  }

  Worker::WorkerThread worker_;
  std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<LoadTask>, typename Key::Hasher, typename Key::Equal> pending_;
  Table entries_;
  Node* front_ = nullptr;  // most recently used
  Node* back_ = nullptr;
  std::int64_t limit_ = 0;
  std::int64_t total_ = 0;
  bool stopped_ = false;
};

}  // namespace System
