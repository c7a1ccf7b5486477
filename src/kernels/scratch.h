#pragma once
// Internal: memory that a reader takes for its life and hands back to its
// thread, so that the next reader opened there reuses it.
#include <memory>
#include <utility>
#include <vector>

namespace Kernels {

template <typename T>
class Pooled {
 public:
  Pooled() {
    auto& kept = spare();
    if (kept.empty()) {
      value_ = std::make_unique<T>();
    } else {
      value_ = std::move(kept.back());
      kept.pop_back();
    }
  }
  ~Pooled() { spare().push_back(std::move(value_)); }
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;

  T& operator*() const { return *value_; }
  T* operator->() const { return value_.get(); }

 private:
  static std::vector<std::unique_ptr<T>>& spare() {
    thread_local std::vector<std::unique_ptr<T>> kept;
    return kept;
  }

  std::unique_ptr<T> value_;
};

}  // namespace Kernels
