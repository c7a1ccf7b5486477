// The benchmarks' main: the library's own, but a benchmark that reports an
// error (a wrong frame, a side that failed, a round refused too often)
// ends the process with 1, so that a script running it sees the failure
// instead of a run that looks complete.
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class FailureReporter : public benchmark::ConsoleReporter {
 public:
  bool failed = false;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) failed = failed || run.error_occurred;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
