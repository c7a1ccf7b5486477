#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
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

}  // namespace
