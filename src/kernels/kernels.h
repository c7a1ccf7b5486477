#pragma once
// The CPU bodies of built-in shaders, for the render path that runs on the
// CPU (platform/gpu/host.h). Each kernel gives the image its shader gives,
// within the half-float rounding of the working format; a frame's bytes do
// not depend on the number of threads (rows go in fixed bands, and nothing
// is summed across bands).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/host.h"

namespace Kernels {

// The kernel of the built-in shader of that name; null when it has none.
const Platform::Gpu::HostKernel* find(std::string_view shaderName);

// At most this many threads run the kernels while it lives (tests: the
// bytes of a frame with one thread and with many).
class ThreadLimit {
 public:
  explicit ThreadLimit(std::uint32_t threads);
  ~ThreadLimit();
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The SIMD units that this machine runs the kernels on, widest first.
std::vector<std::string> simdUnits();

// Only that unit runs the kernels while it lives (tests: every unit's
// bodies give the shaders' images).
class SimdUnit {
 public:
  explicit SimdUnit(std::string_view name);
  ~SimdUnit();
  SimdUnit(const SimdUnit&) = delete;
  SimdUnit& operator=(const SimdUnit&) = delete;
};

}  // namespace Kernels
