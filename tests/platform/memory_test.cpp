#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/memory.h"
#include "support/test_support.h"

namespace {

// The threads that gave every heap back: the last, and whether any was one
// that freed blocks.
std::atomic<pthread_t> g_trimmedOn{};
std::atomic<int> g_trims{0};

}  // namespace

// The C library's give-back of every heap, seen here first: the policy's
// calls resolve to this one.
extern "C" int malloc_trim(size_t pad) noexcept {
  using Trim = int (*)(size_t);
  static const auto real = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
  g_trimmedOn.store(pthread_self());
  ++g_trims;
  return real(pad);
}

namespace {

// A field of this process's smaps summed over its main heap, in KiB.
long heapKib(const std::string& field) {
  return TestSupport::heapSmapsKib(TestSupport::readFile("/proc/self/smaps"), field);
}

// A size of the process's status, in bytes: its data as its limit counts
// it ("VmData:"), or its address space ("VmSize:").
rlim_t statusBytes(const std::string& label) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(label, 0) == 0)
      return static_cast<rlim_t>(std::strtol(line.c_str() + label.size(), nullptr, 10)) << 10;
  return 0;
}
rlim_t dataBytes() { return statusBytes("VmData:"); }

// Limits the process's data to what it has and 256 MB more, before or
// after the heap policy is set, then takes blocks of 64 KB until none is
// given; exits 0 when the heap then reaches the limit within 32 MB.
[[noreturn]] void allocateUpToADataLimit(bool limitFirst) {
  const auto limitData = [] {
    const rlim_t bytes = dataBytes() + (rlim_t{256} << 20);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) std::_Exit(2);
    return bytes;
  };
  const rlim_t limit = limitFirst ? limitData() : 0;
  Platform::keepFreedMemory();
  const rlim_t bound = limitFirst ? limit : limitData();
  void* last[64] = {};
  for (int i = 0; i < 16 * 1024; ++i) {
    void* block = std::malloc(64 * 1024);
    if (block == nullptr) break;
    last[i % 64] = block;
  }
  // Room to read the process's status.
  for (void* block : last) std::free(block);
  std::_Exit(dataBytes() + (rlim_t{32} << 20) >= bound ? 0 : 1);
}

// The heap grows by what it needs, so a process limited in data gets all of
// it, whether the limit came before the heap policy or after it. Each case
// in a process of its own.
TEST(HeapPolicyDeathTest, UnderADataLimitTheHeapReachesTheLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool limitFirst : {true, false}) {
    SCOPED_TRACE(limitFirst ? "limit first" : "limit later");
    EXPECT_EXIT(allocateUpToADataLimit(limitFirst), ::testing::ExitedWithCode(0), "");
  }
}

// Takes 200 MB in small blocks, writes them and frees them all; exits 0 when
// the heap keeps no more of them resident than the freed memory it keeps.
[[noreturn]] void useAndFree() {
  Platform::keepFreedMemory();
  const long before = heapKib("Rss");
  constexpr std::size_t kBlocks = 50 * 1024;
  std::vector<char*> blocks(kBlocks);
  for (char*& block : blocks) {
    block = static_cast<char*>(std::malloc(4096));
    if (block == nullptr) std::_Exit(2);
    std::memset(block, 1, 4096);
  }
  for (char* block : blocks) std::free(block);
  std::_Exit(heapKib("Rss") - before <= (64 + 16) * 1024 ? 0 : 1);
}

// Freed memory beyond what the heap keeps for the next blocks goes back to
// the system. In a process of its own.
TEST(HeapPolicyDeathTest, FreedMemoryBeyondWhatIsKeptGoesBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(useAndFree(), ::testing::ExitedWithCode(0), "");
}

// The system's available memory is under an eighth of what is installed:
// then memory is short whatever the process's bound.
bool systemMemoryLow() {
  const std::string meminfo = TestSupport::readFile("/proc/meminfo");
  const auto kib = [&meminfo](const char* label) {
    const std::size_t at = meminfo.find(label);
    return at == std::string::npos ? 0 : std::strtoull(meminfo.c_str() + at + std::strlen(label), nullptr, 10);
  };
  return kib("MemAvailable:") < kib("MemTotal:") / 8;
}

constexpr std::size_t kBlock = 1 << 20;

// 256 blocks of 1 MB, written and each held apart by a small block that
// stays, so that none is freed at the heap's top.
std::vector<char*> blocksHeldApart() {
  std::vector<char*> blocks(256);
  for (char*& block : blocks) {
    block = static_cast<char*>(std::malloc(kBlock));
    if (block == nullptr || std::malloc(64) == nullptr) std::_Exit(2);
    std::memset(block, 1, kBlock);
  }
  return blocks;
}

// Frees blocks [first, end), telling the heap policy of each as the
// device's images do.
void freeNoted(std::vector<char*>& blocks, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    Platform::noteFreedBlock(blocks[i], kBlock);
    std::free(std::exchange(blocks[i], nullptr));
  }
}

// Frees 256 blocks held apart, telling the heap policy of each, then of a
// block to come; exits 0 when the heap then keeps them resident (at least
// 200 MB of them) or gives them back (less than 64 MB kept, within 60 s)
// as `kept` says, and 3 when this thread, which freed them, gave every
// heap back.
[[noreturn]] void freeBlocksUnderABound(std::uint64_t bound, std::uint64_t coming, bool kept, std::uint64_t own,
                                        bool base) {
  Platform::keepFreedMemory();
  // What the process holds of its own, resident before the base is taken.
  const std::vector<char> held(own, 1);
  if (base) Platform::setResidentBase();
  Platform::setResidentBound(bound);
  const long before = heapKib("Rss");
  std::vector<char*> blocks = blocksHeldApart();
  freeNoted(blocks, 0, blocks.size());
  if (coming != 0) Platform::noteBlockToTake(coming);
  if (kept) std::_Exit(heapKib("Rss") - before >= 200 * 1024 ? 0 : 1);
  // Given back on a thread of the policy's own, or as each block was freed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (heapKib("Rss") - before >= 64 * 1024 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (g_trims > 0 && pthread_equal(g_trimmedOn.load(), pthread_self())) std::_Exit(3);
  std::_Exit(heapKib("Rss") - before < 64 * 1024 ? 0 : 1);
}

// Freed images stay in the heap for the next ones while the process is far
// from its bound (or has none), and go back once its resident memory
// beyond its base nears the bound, or a block to come would bring it
// there: each block as it is freed, and what was kept before by a thread
// of the policy's own, never by the thread that freed them (a give-back of
// every heap stalled playing for half a second). Each case in a process
// of its own.
TEST(HeapPolicyDeathTest, FreedBlocksGoBackOnlyWhenMemoryIsShort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  if (systemMemoryLow()) GTEST_SKIP() << "the machine is short of memory: every heap gives back";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const struct {
    const char* name;
    std::uint64_t bound, coming;
    bool kept;
    std::uint64_t own = 0;  // bytes held resident before the blocks
    bool base = false;      // taken after those
  } cases[] = {
      {"no bound", 0, 0, true},
      {"far under the bound", 8 * kGiB, 0, true},
      {"past the bound", 1, 0, false},
      {"a block to come passes the bound", 8 * kGiB, 8 * kGiB, false},
      // 512 MB of the process's own and 256 MB of blocks: past a bound of
      // 512 MB counted from nothing, far under it beyond the base.
      {"under the bound beyond the base", kGiB / 2, 0, true, kGiB / 2, true},
      {"past the bound without a base", kGiB / 2, 0, false, kGiB / 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(freeBlocksUnderABound(c.bound, c.coming, c.kept, c.own, c.base), ::testing::ExitedWithCode(0), "");
  }
}

// Frees 128 blocks held apart, kept far under the bound; then, past the
// bound and with no room in the address space for a thread's stack, frees
// 64 more (`freeing`) or takes 64, telling the heap policy of each, which
// then gives back and has no thread of its own to do it. Exits 0 when
// nothing threw, this thread gave back, and, the room given again, a later
// give-back comes from a thread of the policy's own; 3 when a note threw,
// 4 when this thread did not give back, 5 when no other thread did later,
// 6 when a thread could still be made.
[[noreturn]] void giveBackWithoutAThread(bool freeing) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  Platform::keepFreedMemory();
  Platform::setResidentBound(8 * kGiB);
  std::vector<char*> blocks = blocksHeldApart();
  freeNoted(blocks, 0, 128);
  Platform::setResidentBound(1);
  rlimit before{};
  ::getrlimit(RLIMIT_AS, &before);
  const rlim_t room = statusBytes("VmSize:") + (rlim_t{1} << 20);
  const rlimit limit{room, before.rlim_max};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  try {
    std::thread([] {}).join();
    std::_Exit(6);
  } catch (const std::system_error&) {
  }
  try {
    if (freeing) {
      freeNoted(blocks, 128, 192);
    } else {
      // Served by the blocks freed above.
      std::vector<char*> taken;
      for (int i = 0; i < 64; ++i) {
        Platform::noteBlockToTake(kBlock);
        taken.push_back(static_cast<char*>(std::malloc(kBlock)));
        if (taken.back() == nullptr) std::_Exit(2);
        std::memset(taken.back(), 2, kBlock);
      }
      for (char* block : taken) std::free(block);
    }
  } catch (...) {
    std::_Exit(3);
  }
  if (g_trims == 0 || !pthread_equal(g_trimmedOn.load(), pthread_self())) std::_Exit(4);
  // The room back: far under the bound as a look finds it, 64 MB more
  // kept, then past the bound as a look finds it.
  if (::setrlimit(RLIMIT_AS, &before) != 0) std::_Exit(2);
  Platform::setResidentBound(8 * kGiB);
  Platform::noteBlockToTake(kBlock << 6);
  freeNoted(blocks, 192, 256);
  Platform::setResidentBound(1);
  Platform::noteBlockToTake(kBlock << 6);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pthread_equal(g_trimmedOn.load(), pthread_self()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::_Exit(pthread_equal(g_trimmedOn.load(), pthread_self()) ? 5 : 0);
}

// Where the policy's own thread cannot be made (the system's threads or
// memory used up), freeing and taking blocks still work and throw nothing
// (a device's images are freed in destructors): the thread that asked
// gives back instead, and the policy's thread is made once it can be.
// Each case in a process of its own.
TEST(HeapPolicyDeathTest, WithoutItsOwnThreadTheHeapStillGivesBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  if (systemMemoryLow()) GTEST_SKIP() << "the machine is short of memory: every heap gives back";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool freeing : {true, false}) {
    SCOPED_TRACE(freeing ? "freeing" : "taking");
    EXPECT_EXIT(giveBackWithoutAThread(freeing), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
