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

}  // namespace TestSupport
