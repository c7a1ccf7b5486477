#pragma once
// Counts the heap blocks the program asks for, for tests that check that a
// path allocates nothing, or little. It replaces the global operator new and
// delete: include it in exactly one file of a test binary.
#include <atomic>
#include <cstdlib>
#include <new>

namespace TestSupport {
inline std::atomic<long> heapBlocks{0};
inline long heapBlockCount() { return heapBlocks.load(std::memory_order_relaxed); }
}  // namespace TestSupport

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  TestSupport::heapBlocks.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
