#pragma once
// Internal: memory that a reader takes for its life and hands back to its
// thread, so that the next reader opened there reuses it. A thread keeps
// at most kKeptBytes of it (T::bytes()), so what it keeps does not grow
// with the readers it once had open at once.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Kernels {

template <typename T>
class Pooled {
 public:
  static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

  Pooled() {
    Kept& kept = spare();
    if (kept.values.empty()) {
      value_ = std::make_unique<T>();
    } else {
      value_ = std::move(kept.values.back());
      kept.values.pop_back();
      kept.bytes -= value_->bytes();
    }
  }
  ~Pooled() {
    Kept& kept = spare();
    const std::size_t bytes = value_->bytes();
    if (kept.bytes + bytes > kKeptBytes) return;
    kept.bytes += bytes;
    kept.values.push_back(std::move(value_));
  }
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;

  T& operator*() const { return *value_; }
  T* operator->() const { return value_.get(); }

 private:
  struct Kept {
    std::vector<std::unique_ptr<T>> values;
    std::size_t bytes = 0;  // of the values as they were handed back
  };
  static Kept& spare() {
    thread_local Kept kept;
    return kept;
  }

  std::unique_ptr<T> value_;
};

// The bytes a vector holds.
template <typename V>
std::size_t heldBytes(const std::vector<V>& v) {
  return v.capacity() * sizeof(V);
}

}  // namespace Kernels
