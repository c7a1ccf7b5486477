#pragma once
// Counted service singletons. A service class T derives from Service<T> and
// is reached through T::Get(), which is null while the service does not
// exist. acquire<T>() creates it on first use and counts; release<T>()
// destroys it when the count drops to zero. The pointer is published only
// after the constructor returns and cleared only after the destructor
// returns, so code inside either still sees the state from before.
#include <atomic>
#include <cstdint>

namespace System {

template <typename T>
struct ServiceRecord {
  // Atomic so that worker threads may call Get() while the user-interface
  // thread creates or releases services.
  static inline std::atomic<T*> instance{nullptr};
  static inline std::int32_t count = 0;
};

template <typename T>
class Service {
 public:
  static T* Get() { return ServiceRecord<T>::instance.load(std::memory_order_acquire); }
};

template <typename T>
void acquire() {
  if (ServiceRecord<T>::instance.load(std::memory_order_acquire) == nullptr) {
    T* created = new T();
    ServiceRecord<T>::instance.store(created, std::memory_order_release);
  }
  ++ServiceRecord<T>::count;
}

template <typename T>
void release() {
  const std::int32_t before = ServiceRecord<T>::count--;
  T* current = ServiceRecord<T>::instance.load(std::memory_order_acquire);
  if (before == 1 && current != nullptr) {
    delete current;
    ServiceRecord<T>::instance.store(nullptr, std::memory_order_release);
  }
}

// Scoped reference: acquires T on construction, releases it on destruction.
template <typename T>
class ServiceReference {
 public:
  ServiceReference() { acquire<T>(); }
  ~ServiceReference() { release<T>(); }
  ServiceReference(const ServiceReference&) = delete;
  ServiceReference& operator=(const ServiceReference&) = delete;
};

}  // namespace System
