// The benchmarks' main: the library's own, but a benchmark that reports an
// error (a wrong frame, a side that failed, a round refused too often)
// ends the process with 1, so that a script running it sees the failure
// instead of a run that looks complete.
#include <benchmark/benchmark.h>

#include "run_benchmarks.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool right = runBenchmarks();
  benchmark::Shutdown();
  return right ? 0 : 1;
}
