#pragma once
// A device object made on first use by a generator and kept by its owner.
#include <functional>
#include <memory>
#include <utility>

#include "system/exception.h"

namespace Media {

template <typename T>
class ComResource {
 public:
  using Generator = std::function<void(std::shared_ptr<T>* resource)>;

  ComResource() = default;
  explicit ComResource(Generator generator) : generator_(std::move(generator)) {}
  ComResource(const ComResource&) = delete;
  ComResource& operator=(const ComResource&) = delete;

  // The object, made now when there is none yet. A generator that throws
  // leaves it empty, so the next call tries again. `place` names the
  // instantiation in the error without a generator.
  const std::shared_ptr<T>& createResource(const char* place) {
    if (!ptr_) {
      if (!generator_) throw System::makeException(place, "resource generator not set.");
      Generator generator = generator_;
      generator(&ptr_);
    }
    return ptr_;
  }

  const std::shared_ptr<T>& get() const { return ptr_; }
  void setGenerator(Generator generator) { generator_ = std::move(generator); }
  // Holds an object made elsewhere (or none), for holders without generator.
  void reset(std::shared_ptr<T> resource = {}) { ptr_ = std::move(resource); }

 private:
  Generator generator_;
  std::shared_ptr<T> ptr_;
};

}  // namespace Media
