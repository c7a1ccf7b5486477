#pragma once
// The machine's memory bandwidth as the benchmarks compare with it: the
// best time of a memcpy of the given bytes, on one thread or split over
// every core (what a render that uses all cores can reach). The bound of
// main memory copies buffers many times the last-level cache (read from
// sysfs), their pages touched before the timing, so that neither the cache
// nor first-touch faults move it; it is measured once, in the run that
// compares with it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// Buffers filled before the timing: every page touched.
inline double timeMemcpy(std::size_t bytes, int repeats = 20) {
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes, 2);
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The same bytes copied by one thread per core, each its own slice.
inline double timeParallelMemcpy(std::size_t bytes, int repeats = 10) {
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes, 2);
  const std::size_t slice = bytes / threads;
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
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

// The largest cache of the first core (the highest level its sysfs lists),
// in bytes; 0 when none is listed.
inline std::size_t lastLevelCacheBytes() {
  namespace fs = std::filesystem;
  std::error_code error;
  int highest = 0;
  std::size_t bytes = 0;
  for (const auto& entry : fs::directory_iterator("/sys/devices/system/cpu/cpu0/cache", error)) {
    if (entry.path().filename().string().rfind("index", 0) != 0) continue;
    std::string type, size;
    int level = 0;
    std::ifstream(entry.path() / "type") >> type;
    std::ifstream(entry.path() / "level") >> level;
    std::ifstream(entry.path() / "size") >> size;
    if (type == "Instruction" || level < highest || size.empty()) continue;
    const char unit = size.back();
    const std::size_t scale = unit == 'K' ? 1 << 10 : unit == 'M' ? 1 << 20 : unit == 'G' ? 1 << 30 : 1;
    highest = level;
    bytes = std::strtoull(size.c_str(), nullptr, 10) * scale;
  }
  return bytes;
}

// What main memory moves a second, and what that was measured over.
struct MemoryBandwidth {
  double bytesPerSecond = 0;  // read plus written
  std::size_t cacheBytes = 0;
  std::size_t bufferBytes = 0;  // each of the two buffers
  int threads = 1;

  void print() const {
    std::printf(
        "memory bandwidth: %.1f GB/s read and written, a memcpy on %d thread%s between buffers of %.2f GiB, "
        "pages touched before the timing (last-level cache %.0f MiB)\n",
        bytesPerSecond / 1e9, threads, threads == 1 ? "" : "s", static_cast<double>(bufferBytes) / (1 << 30),
        static_cast<double>(cacheBytes) / (1 << 20));
    std::fflush(stdout);
  }
};

// Four times the last-level cache, at least 2 GiB.
inline std::size_t mainMemoryBufferBytes() {
  return std::max<std::size_t>(4 * lastLevelCacheBytes(), std::size_t{2} << 30);
}

inline MemoryBandwidth measureMainMemory(bool everyCore) {
  MemoryBandwidth m;
  m.cacheBytes = lastLevelCacheBytes();
  m.bufferBytes = mainMemoryBufferBytes();
  m.threads = everyCore ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : 1;
  const double seconds = everyCore ? timeParallelMemcpy(m.bufferBytes) : timeMemcpy(m.bufferBytes, 5);
  m.bytesPerSecond = 2.0 * static_cast<double>(m.bufferBytes) / seconds;
  m.print();
  return m;
}

// Main memory's bandwidth on all cores, measured on first use.
inline const MemoryBandwidth& memoryBandwidth() {
  static const MemoryBandwidth measured = measureMainMemory(true);
  return measured;
}

// The same on one thread, what a pass on one core is held to.
inline const MemoryBandwidth& singleThreadMemoryBandwidth() {
  static const MemoryBandwidth measured = measureMainMemory(false);
  return measured;
}
