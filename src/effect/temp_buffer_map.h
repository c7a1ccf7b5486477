#pragma once
// The named temporary images of one render, which effects and scripts
// store and look up by name; the render's cache bounds their pixels.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace Media {
class ResourceBuffer;
}

namespace Effect {

// Named temporary buffers of one render, most recently used first. Each
// entry costs its pixels; storing trims from the least recently used end
// while the total exceeds the capacity, but never the entry just stored: a
// buffer larger than the whole capacity stays until the next store.
class TempBufferMap {
 public:
  explicit TempBufferMap(std::int64_t capacity = INT64_MAX) : capacity_(capacity) {}
  TempBufferMap(const TempBufferMap&) = delete;
  TempBufferMap& operator=(const TempBufferMap&) = delete;

  std::shared_ptr<Media::ResourceBuffer> find(const std::string& name) {
    const auto it = index_.find(name);
    if (it == index_.end()) return {};
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->buffer;
  }
  void insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> buffer, std::int64_t cost = 0) {
    erase(name);
    entries_.push_front(Entry{cost, std::move(buffer), name});
    index_.emplace(name, entries_.begin());
    totalCost_ += cost;
    trim();
  }
  void erase(const std::string& name) {
    const auto it = index_.find(name);
    if (it == index_.end()) return;
    totalCost_ -= it->second->cost;
    entries_.erase(it->second);
    index_.erase(it);
  }
  void clear() {
    index_.clear();
    entries_.clear();
    totalCost_ = 0;
  }
  std::size_t size() const { return entries_.size(); }
  std::int64_t getTotalCost() const { return totalCost_; }
  std::int64_t getCapacity() const { return capacity_; }

 private:
  struct Entry {
    std::int64_t cost;
    std::shared_ptr<Media::ResourceBuffer> buffer;
    std::string name;
  };
  void trim() {
    while (totalCost_ > capacity_ && entries_.size() > 1) {
      totalCost_ -= entries_.back().cost;
      index_.erase(entries_.back().name);
      entries_.pop_back();
    }
  }
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::int64_t capacity_;
  std::int64_t totalCost_ = 0;
};

}  // namespace Effect
