#pragma once
// Counts the heap blocks each thread asks for, for tests that check that a
// path allocates nothing, or little (threads of their own, such as workers
// starting up, do not disturb the count). It replaces the global operator
// new and delete: include it in exactly one file of a test binary.
#include <cstdlib>
#include <new>

namespace TestSupport {
inline thread_local long heapBlocks = 0;
// The blocks the calling thread has asked for so far.
inline long heapBlockCount() { return heapBlocks; }
}  // namespace TestSupport

namespace TestSupport {
inline void* countedBlock(std::size_t size) noexcept {
  ++heapBlocks;
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace TestSupport

// Every plain form is replaced, so no block from another allocator (the
// sanitizers' own) reaches the free below. The replacements pair malloc
// with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (void* p = TestSupport::countedBlock(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = TestSupport::countedBlock(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TestSupport::countedBlock(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TestSupport::countedBlock(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
