#pragma once
// Helpers for the eventfd and timerfd descriptors of this layer (internal).
#include <unistd.h>

#include <cstdint>

namespace Platform::detail {

// Makes an eventfd readable. A write only fails when the counter would
// overflow, which leaves it readable anyway.
inline void signalFd(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(fd, &one, sizeof(one));
}

// Takes whatever the descriptor holds; nothing happens when it is empty.
inline void drainFd(int fd) {
  std::uint64_t value;
  [[maybe_unused]] auto got = ::read(fd, &value, sizeof(value));
}

}  // namespace Platform::detail
