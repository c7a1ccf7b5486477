#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_build.h"

// What benchmark::Initialize read from the command line and the
// environment, and the console options the library's own main makes of
// them (colour "auto" follows the terminal). The library exports them but
// its header does not declare them.
namespace benchmark {
extern std::string FLAGS_benchmark_format;
extern std::string FLAGS_benchmark_out;
extern std::string FLAGS_benchmark_out_format;
namespace internal {
ConsoleReporter::OutputOptions GetOutputOptions(bool force_no_color);
}  // namespace internal
}  // namespace benchmark

namespace {

// A reporter of the library's that also notes a run's error.
template <class Reporter>
class NotingErrors final : public Reporter {
 public:
  template <class... Options>
  explicit NotingErrors(bool& failed, Options... options) : Reporter(options...), failed_(failed) {}

  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    for (const auto& run : runs) failed_ = failed_ || run.error_occurred;
    Reporter::ReportRuns(runs);
  }

 private:
  bool& failed_;
};

// The reporter the library makes for a format (Initialize has refused any
// other than these three).
std::unique_ptr<benchmark::BenchmarkReporter> reporter(const std::string& format,
                                                       benchmark::ConsoleReporter::OutputOptions options,
                                                       bool& failed) {
  if (format == "json") return std::make_unique<NotingErrors<benchmark::JSONReporter>>(failed);
  // The library's own main still writes CSV when asked.
  BENCHMARK_DISABLE_DEPRECATED_WARNING
  if (format == "csv") return std::make_unique<NotingErrors<benchmark::CSVReporter>>(failed);
  BENCHMARK_RESTORE_DEPRECATED_WARNING
  return std::make_unique<NotingErrors<benchmark::ConsoleReporter>>(failed, options);
}

}  // namespace

bool runBenchmarks() {
  bool failed = false;
  // The build the figures were measured with, in every format's context
  // (the console's header, JSON's "context"), where a reader of the figures
  // looks for it.
  benchmark::AddCustomContext("build_type", TAVREN_BUILD_TYPE);
  benchmark::AddCustomContext("commit", TAVREN_COMMIT);
  const auto display =
      reporter(benchmark::FLAGS_benchmark_format, benchmark::internal::GetOutputOptions(false), failed);
  // The library takes a file reporter only with a file to write.
  const auto file = benchmark::FLAGS_benchmark_out.empty()
                        ? nullptr
                        : reporter(benchmark::FLAGS_benchmark_out_format, benchmark::ConsoleReporter::OO_None, failed);
  benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
  return !failed;
}
