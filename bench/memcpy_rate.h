#pragma once
// The machine's memory bandwidth as the benchmarks compare with it: the
// best time of a memcpy of the given bytes, on one thread or split over
// every core (what a render that uses all cores can reach). The bound of
// main memory copies buffers many times the last-level cache (read from
// sysfs, the C library or CPUID, whichever gives it first, and printed with
// its source), their pages touched before the timing, so that neither the
// cache nor first-touch faults move it; it is measured once, in the run that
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
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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

// The last-level cache: its size in bytes (0 when nothing gives one) and
// where that was read, printed beside the figures measured over it.
struct CacheSize {
  std::size_t bytes = 0;
  std::string source;
};

// The largest cache of the first core, the highest level its sysfs lists;
// many virtual machines list none.
inline CacheSize sysfsCache() {
  namespace fs = std::filesystem;
  std::error_code error;
  int highest = 0;
  CacheSize found;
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
    found = {std::strtoull(size.c_str(), nullptr, 10) * scale,
             "sysfs, cpu0 " + entry.path().filename().string() + " (level " + std::to_string(level) + ")"};
  }
  return found;
}

// The highest level the C library knows a size of (on x86 it asks CPUID).
inline CacheSize sysconfCache() {
  const std::pair<int, const char*> levels[] = {{_SC_LEVEL4_CACHE_SIZE, "sysconf(_SC_LEVEL4_CACHE_SIZE)"},
                                                {_SC_LEVEL3_CACHE_SIZE, "sysconf(_SC_LEVEL3_CACHE_SIZE)"},
                                                {_SC_LEVEL2_CACHE_SIZE, "sysconf(_SC_LEVEL2_CACHE_SIZE)"}};
  for (const auto& [name, source] : levels) {
    const long bytes = sysconf(name);
    if (bytes > 0) return {static_cast<std::size_t>(bytes), source};
  }
  return {};
}

// The processor's own description of its caches: on Intel the highest
// data or unified level of leaf 4; on AMD the L3 of leaf 0x80000006 (in
// 512 KiB units), else its L2 (in KiB).
inline CacheSize cpuidCache() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return {};
  if (b == 0x68747541) {  // "Auth"enticAMD
    if (__get_cpuid(0x80000006, &a, &b, &c, &d) == 0) return {};
    if (d >> 18 != 0) return {std::size_t{d >> 18} << 19, "CPUID leaf 0x80000006 (L3)"};
    return {std::size_t{c >> 16} << 10, "CPUID leaf 0x80000006 (L2)"};
  }
  if (a < 4) return {};
  CacheSize found;
  for (unsigned index = 0, highest = 0; index < 16; ++index) {
    __cpuid_count(4, index, a, b, c, d);
    const unsigned type = a & 0x1f, level = (a >> 5) & 0x7;
    if (type == 0) break;
    if (type == 2 || level < highest) continue;  // 2: instructions only
    const std::size_t ways = (b >> 22) + 1, partitions = ((b >> 12) & 0x3ff) + 1, line = (b & 0xfff) + 1;
    highest = level;
    found = {ways * partitions * line * (std::size_t{c} + 1), "CPUID leaf 4 (L" + std::to_string(level) + ")"};
  }
  return found;
#else
  return {};
#endif
}

// The first source that gives a size: sysfs, the C library, CPUID.
inline CacheSize lastLevelCache() {
  for (CacheSize (*source)() : {sysfsCache, sysconfCache, cpuidCache}) {
    CacheSize found = source();
    if (found.bytes > 0) return found;
  }
  return {0, "no source gives it"};
}

// What main memory moves a second, and what that was measured over.
struct MemoryBandwidth {
  double bytesPerSecond = 0;  // read plus written
  CacheSize cache;
  std::size_t bufferBytes = 0;  // each of the two buffers
  int threads = 1;

  void print() const {
    std::fprintf(stderr,
                 "memory bandwidth: %.1f GB/s read and written, a memcpy on %d thread%s between buffers of %.2f GiB, "
                 "pages touched before the timing (last-level cache %.0f MiB, from %s)\n",
                 bytesPerSecond / 1e9, threads, threads == 1 ? "" : "s", static_cast<double>(bufferBytes) / (1 << 30),
                 static_cast<double>(cache.bytes) / (1 << 20), cache.source.c_str());
    std::fflush(stderr);
  }
};

// Four times the last-level cache, at least 2 GiB.
inline std::size_t mainMemoryBufferBytes(const CacheSize& cache) {
  return std::max<std::size_t>(4 * cache.bytes, std::size_t{2} << 30);
}

inline MemoryBandwidth measureMainMemory(bool everyCore) {
  MemoryBandwidth m;
  m.cache = lastLevelCache();
  m.bufferBytes = mainMemoryBufferBytes(m.cache);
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
