// Cost of log calls while the logger runs: a line below every threshold
// (the video render worker's per-frame VERBOSE line) and one that reaches
// the view list.
#include <benchmark/benchmark.h>

#include "system/logger.h"

static void BM_LogFilteredOut(benchmark::State& state) {
  System::ServiceReference<System::Logger> logger;
  for (auto _ : state) System::Log::verbose("Render::RenderVideoWorker::render", "frame=%d layer=%d", 1234, 5);
}
BENCHMARK(BM_LogFilteredOut);

static void BM_LogFilteredOutWide(benchmark::State& state) {
  System::ServiceReference<System::Logger> logger;
  for (auto _ : state) System::Log::verboseW("Render::RenderVideoWorker::render", L"file=%s", L"動画.avi");
}
BENCHMARK(BM_LogFilteredOutWide);

static void BM_LogToViewList(benchmark::State& state) {
  System::ServiceReference<System::Logger> logger;
  for (auto _ : state) System::Log::info("Edit::EditCommand::moveObject", "move object num=%d", 3);
}
BENCHMARK(BM_LogToViewList);
