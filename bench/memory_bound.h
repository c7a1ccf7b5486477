#pragma once
// A render rate held to what main memory allows, both measured in the same
// run: the frames a second that the bytes a frame must move allow at the
// bandwidth of a memcpy on every core (memcpy_rate.h), measured before the
// frame is made and checked and just after the frames were timed, so that
// the load they met weighs on both, and the rate over that bound. A rate past the bound cannot be (the
// timing or the frame's bytes are wrong): the run fails, naming it. A rate
// under the least share of the bound is a render that broke, in its work
// or in a wait between its frames: the run fails too. The share moves with
// the load and the machine (the copy and the kernels meet the other
// processes differently), so the least share stands well under every
// share measured here and says so when it fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "memcpy_rate.h"

// Past the slower of the two bandwidths by more than a copy's own noise.
constexpr double kPastMemoryBound = 1.25;

struct MemoryBound {
  double framesPerSecond = 0;  // what the bandwidth allows
  double share = 0;            // the measured rate over that
};

// The bandwidth before the frames were timed is given; the one after is
// measured here. Sets the counters and fails the run where the rate cannot
// be or is under leastShare of the bound.
inline MemoryBound holdToMemoryBound(benchmark::State& state, double fps, double frameBytes,
                                     const MemoryBandwidth& before, double leastShare) {
  const MemoryBandwidth after = measureMainMemory(true);
  const double bandwidth = (before.bytesPerSecond + after.bytesPerSecond) / 2;
  const MemoryBound bound{bandwidth / frameBytes, fps / (bandwidth / frameBytes)};
  state.counters["memory_bound_frames_per_s"] = bound.framesPerSecond;
  state.counters["x_memory_bound"] = bound.share;
  state.counters["memory_GB_per_s"] = bandwidth / 1e9;
  state.counters["memory_buffer_GiB"] = static_cast<double>(after.bufferBytes) / (1 << 30);
  state.counters["last_level_cache_MiB"] = static_cast<double>(after.cache.bytes) / (1 << 20);
  char said[256];
  std::snprintf(said, sizeof said,
                "%.1f frames a second, %.3f of the %.1f that %.1f GB/s of memory allow for %.0f MB a frame", fps,
                bound.share, bound.framesPerSecond, bandwidth / 1e9, frameBytes / 1e6);
  std::fprintf(stderr, "%s (the least share held to: %.3f)\n", said, leastShare);
  const double slower = std::min(before.bytesPerSecond, after.bytesPerSecond);
  if (fps > kPastMemoryBound * slower / frameBytes) {
    state.SkipWithError((std::string("a rate that cannot be, past what memory allows: ") + said).c_str());
  } else if (bound.share < leastShare) {
    state.SkipWithError((std::string("the render broke: ") + said + ", under the least share").c_str());
  }
  return bound;
}
