#pragma once
// The machine's memory bandwidth as the benchmarks compare with it: the
// best time of a memcpy of the given bytes, on one thread or split over
// every core (what a render that uses all cores can reach).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

inline double timeMemcpy(std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes);
  double best = 1e9;
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The same bytes copied by one thread per core, each its own slice.
inline double timeParallelMemcpy(std::size_t bytes) {
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes, 0);
  const std::size_t slice = bytes / threads;
  double best = 1e9;
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> copies;
    for (std::size_t t = 0; t < threads; ++t)
      copies.emplace_back([&, t] { std::memcpy(to.data() + t * slice, from.data() + t * slice, slice); });
    for (auto& copy : copies) copy.join();
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best * static_cast<double>(bytes) / static_cast<double>(slice * threads);
}

// Bytes a second that memory moves (read plus written) for buffers larger
// than the last-level cache (about 512 MB reported here), on all cores.
inline double memoryBandwidth() {
  constexpr std::size_t kLarge = std::size_t{640} << 20;
  static const double rate = 2.0 * static_cast<double>(kLarge) / timeParallelMemcpy(kLarge);
  return rate;
}
