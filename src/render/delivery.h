#pragma once
// A render result that reaches its callback exactly once: with the result
// when the render finishes, or with nothing when the last holder lets go
// first (a walk that threw, a task that a stopped worker dropped). The
// tasks of a render share it, so nobody is left waiting for a result that
// will never come.
//
// What a render that an edit interrupted made is not its result, and never
// reaches a cache: it is not delivered, and the render drawn again after
// the edit delivers, or nothing is when the last holder lets go.
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "system/code_budget.h"
#include "system/log.h"

namespace Render {

template <typename T>
class Delivery {
 public:
  using Callback = std::function<void(std::shared_ptr<T>)>;

  explicit Delivery(Callback callback) : callback_(std::move(callback)) {}
  ~Delivery() {
    try {
      deliver(nullptr);
    } catch (const std::exception& e) {
      System::Log::error("Render::Delivery::~Delivery", "%s", e.what());
    }
  }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  // The first call wins; later ones do nothing. Called by the render's own
  // tasks, which run with its budget: a result of an interrupted render is
  // dropped and the call does not count.
  void deliver(std::shared_ptr<T> result) {
    if (result && System::CodeBudget::currentInterrupted()) return;
    Callback callback = std::exchange(callback_, nullptr);
    if (callback) callback(std::move(result));
  }

 private:
  Callback callback_;
};

}  // namespace Render
