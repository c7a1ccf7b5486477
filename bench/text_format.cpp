// Formatting cost of the log front ends and the wide formatter.
#include <benchmark/benchmark.h>

#include "system/log.h"
#include "system/text.h"

static void BM_LogFrontEndNarrow(benchmark::State& state) {
  for (auto _ : state) System::Log::verbose("Render::RenderService::renderFrame", "frame=%d layer=%d", 1234, 5);
}
BENCHMARK(BM_LogFrontEndNarrow);

static void BM_FormatWide(benchmark::State& state) {
  wchar_t buffer[1024];
  for (auto _ : state) {
    System::formatTo(buffer, 1024, L"%s: %d x %d", L"scene", 1920, 1080);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_FormatWide);

static void BM_WideToAnsi(benchmark::State& state) {
  const std::wstring text = L"C:/path/to/動画ファイル.avi";
  for (auto _ : state) benchmark::DoNotOptimize(System::wideToAnsi(text));
}
BENCHMARK(BM_WideToAnsi);
