#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/memory.h"

namespace {

// "AnonHugePages" summed over the main heap's mappings, in KiB.
long heapLargePagesKib() {
  std::ifstream maps("/proc/self/smaps");
  long total = 0;
  bool inHeap = false;
  for (std::string line; std::getline(maps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
        line.find(' ') > line.find('-')) {
      inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    } else if (inHeap && line.rfind("AnonHugePages:", 0) == 0) {
      total += std::strtol(line.c_str() + 14, nullptr, 10);
    }
  }
  return total;
}

bool kernelGivesAdvisedLargePages() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// A project read after start makes many small blocks on the main thread;
// they land in pages of 2 MiB where the kernel has them.
TEST(HeapPolicy, SmallBlocksOfTheMainThreadLandInLargePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  if (!kernelGivesAdvisedLargePages()) GTEST_SKIP() << "the kernel gives no large pages here";
  Platform::keepFreedMemory();
  Platform::keepFreedMemory();
  const long before = heapLargePagesKib();
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 64 * 1024; ++i) {
    blocks.emplace_back(new char[480]);
    std::memset(blocks.back().get(), i, 480);
  }
  EXPECT_GE(heapLargePagesKib() - before, 16 * 1024) << "30 MB of small blocks, most of them in large pages";
}

// Limits the process's data to 256 MB, then asks for 64 MB in blocks the
// heap gives; exits 0 when every block was given.
[[noreturn]] void allocateUnderADataLimit() {
  const rlim_t bytes = rlim_t{256} << 20;
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_DATA, &limit) != 0) std::_Exit(2);
  Platform::keepFreedMemory();
  for (int i = 0; i < 1024; ++i)
    if (std::malloc(64 * 1024) == nullptr) std::_Exit(1);
  std::_Exit(0);
}

// A process limited in data keeps all of it: the heap takes no stretch
// ahead that the limit would count. Run in a process of its own.
TEST(HeapPolicyDeathTest, UnderADataLimitEveryBlockWithinItIsGiven) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(allocateUnderADataLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
