#pragma once
// Real processor faults, as foreign code makes them, for the tests of the
// fault guards. These stand for code built without our undefined-behaviour
// checker, which would otherwise stop the program at the operation itself,
// before the processor faults. Internal to each file that includes them, so
// that a module's fault happens inside the module.

namespace TestSupport {

[[gnu::noinline, gnu::no_sanitize("undefined"), maybe_unused]] static int readNowhere() {
  // The pointer itself is volatile, so that the optimiser cannot see the
  // null and drop the path as one that never runs.
  volatile int* volatile nowhere = nullptr;
  return *nowhere;
}

[[gnu::noinline, gnu::no_sanitize("undefined"), maybe_unused]] static int divideByZero() {
  volatile int zero = 0;
  return 10 / zero;
}

// Recurses, a page of stack a call, until the thread's stack runs out.
[[gnu::noinline, gnu::no_sanitize("undefined"), maybe_unused]] static int overflowStack(int depth = 0) {
  static volatile bool deeper = true;
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (!deeper) return 0;
  return overflowStack(depth + 1) + page[0];
}

}  // namespace TestSupport
