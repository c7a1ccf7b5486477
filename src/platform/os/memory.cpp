#include "platform/os/memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREN_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif

namespace Platform {
namespace {

constexpr std::uint64_t kMappedApart = std::uint64_t{32} << 20;
constexpr std::uint64_t kKeptFreed = std::uint64_t{64} << 20;

// Blocks freed since the heap last gave its pages back, and blocks freed
// or about to be taken since the last look at the process's memory.
std::atomic<std::uint64_t> g_freedSinceGiveBack{0};
std::atomic<std::uint64_t> g_sinceLook{kKeptFreed};  // the first block looks
std::atomic<std::uint64_t> g_residentBound{0};
std::atomic<std::uint64_t> g_residentBase{0};

// A small file of /proc read whole into the buffer, ended by a zero; false
// when it cannot be read.
bool readProcFile(const char* path, char* buffer, std::size_t size) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::size_t filled = 0;
  for (ssize_t got; filled + 1 < size && (got = ::read(file, buffer + filled, size - 1 - filled)) > 0;)
    filled += static_cast<std::size_t>(got);
  ::close(file);
  buffer[filled] = '\0';
  return filled > 0;
}

std::uint64_t residentBytes() {
  char text[128];
  if (!readProcFile("/proc/self/statm", text, sizeof text)) return 0;
  char* end = nullptr;
  std::strtoull(text, &end, 10);  // the size, then the pages resident
  return std::strtoull(end, nullptr, 10) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The kilobytes after a label of /proc/meminfo; 0 without it.
std::uint64_t meminfoKib(const char* text, const char* label) {
  const char* at = std::strstr(text, label);
  return at != nullptr ? std::strtoull(at + std::strlen(label), nullptr, 10) : 0;
}

// The system's available memory is low: under an eighth of what is
// installed, where other programs start to be pushed out.
bool systemMemoryLow() {
  char text[4096];
  if (!readProcFile("/proc/meminfo", text, sizeof text)) return false;
  const std::uint64_t total = meminfoKib(text, "MemTotal:");
  const std::uint64_t available = meminfoKib(text, "MemAvailable:");
  return total != 0 && available != 0 && available < total / 8;
}

// Resident beyond the base, with the bytes about to be taken, within an
// eighth of its bound, or the system low on memory.
bool memoryShort(std::uint64_t coming) {
  const std::uint64_t bound = g_residentBound.load(std::memory_order_relaxed);
  const std::uint64_t base = g_residentBase.load(std::memory_order_relaxed);
  if (bound != 0 && residentBytes() + coming >= base + bound - bound / 8) return true;
  return systemMemoryLow();
}

// The blocks freed or taken between two looks: under a small bound, a
// share of its margin, so that the process cannot pass it unseen.
std::uint64_t lookInterval() {
  const std::uint64_t bound = g_residentBound.load(std::memory_order_relaxed);
  return bound == 0 ? kKeptFreed : std::clamp<std::uint64_t>(bound / 16, 1 << 20, kKeptFreed);
}

std::atomic<bool> g_short{false};  // as at the last look

std::mutex g_tallyMutex;
HeapGiveBacks g_tally;

void tally(bool step, double seconds) {
  std::lock_guard lock(g_tallyMutex);
  ++(step ? g_tally.steps : g_tally.wholes);
  double& longest = step ? g_tally.longestStep : g_tally.longestWhole;
  longest = std::max(longest, seconds);
}

// The free pages of every heap go back to the system: a walk of every heap
// of up to half a second.
void giveBackEveryHeap() {
  const auto begin = std::chrono::steady_clock::now();
#ifndef TAVREN_SANITIZER_HEAP
  malloc_trim(kKeptFreed);
#endif
  tally(false, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
}

// Gives the free pages of every heap back on a thread of its own, which a
// thread that draws or plays frames must not wait for.
class GiveBackThread {
 public:
  void ask() {
    {
      std::lock_guard lock(mutex_);
      due_ = true;
    }
    wake_.notify_one();
  }

  // Made at the first call; throws while it cannot be made, and a later
  // call tries again.
  static GiveBackThread& get() {
    // Never destroyed: it may still wait when the process exits.
    static GiveBackThread* thread = new GiveBackThread();
    return *thread;
  }

 private:
  GiveBackThread() { std::thread([this] { run(); }).detach(); }

  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return due_; });
        due_ = false;
      }
      giveBackEveryHeap();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
};

// Once 64 MB were freed or taken since the last look (a look reads two
// files of /proc), notes whether memory is short, and has the heaps give
// their free pages back if 64 MB of blocks were freed and kept since they
// last did.
void lookAtMemory(std::uint64_t bytes, std::uint64_t coming) {
  if (g_sinceLook.fetch_add(bytes, std::memory_order_relaxed) + bytes < lookInterval()) return;
  g_sinceLook.store(0, std::memory_order_relaxed);
  const bool isShort = memoryShort(coming);
  g_short.store(isShort, std::memory_order_relaxed);
  if (!isShort || g_freedSinceGiveBack.load(std::memory_order_relaxed) < kKeptFreed) return;
  g_freedSinceGiveBack.store(0, std::memory_order_relaxed);
  try {
    GiveBackThread::get().ask();
  } catch (const std::exception&) {
    // No thread can be made now (the system's threads or address space are
    // used up): this one gives back, rather than the bound failing or a
    // free or a destructor throwing.
    giveBackEveryHeap();
  }
}

// The whole pages within the block go back to the system (they read as
// zeros when next touched).
void giveBackPages(void* block, std::uint64_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace

void keepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The largest threshold the C library accepts; setting it also stops
    // the library from moving the thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, kMappedApart);
    mallopt(M_TRIM_THRESHOLD, kKeptFreed);
  });
}

namespace {

// The whole huge pages within the block, or none.
void adviseWholeHugePages(void* block, std::uint64_t bytes, int advice) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  // Refused where the system has no huge pages: the small ones serve.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, advice);
}

}  // namespace

void adviseHugePages(void* block, std::uint64_t bytes) { adviseWholeHugePages(block, bytes, MADV_HUGEPAGE); }

void withdrawHugePages(void* block, std::uint64_t bytes) { adviseWholeHugePages(block, bytes, MADV_NOHUGEPAGE); }

void setResidentBound(std::uint64_t bytes) { g_residentBound.store(bytes, std::memory_order_relaxed); }

void setResidentBase() { g_residentBase.store(residentBytes(), std::memory_order_relaxed); }

bool memoryIsShort() { return g_short.load(std::memory_order_relaxed); }

void noteFreedBlock(void* block, std::uint64_t bytes) {
  lookAtMemory(bytes, 0);
#ifndef TAVREN_SANITIZER_HEAP
  if (block != nullptr && g_short.load(std::memory_order_relaxed)) {
    const auto begin = std::chrono::steady_clock::now();
    giveBackPages(block, bytes);
    tally(true, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    return;
  }
#endif
  g_freedSinceGiveBack.fetch_add(bytes, std::memory_order_relaxed);
}

HeapGiveBacks takeHeapGiveBacks() {
  std::lock_guard lock(g_tallyMutex);
  return std::exchange(g_tally, HeapGiveBacks{});
}

void noteBlockToTake(std::uint64_t bytes) { lookAtMemory(bytes, bytes); }

std::uint64_t heapBytesInUse() {
#ifdef TAVREN_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace Platform
