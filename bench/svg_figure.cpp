// An SVG figure of 200 random paths (each crossing much of the picture,
// translucent, stroked) drawn at 1920 x 1080 and 3840 x 2160 into the
// working format: as the figure object draws it, able to give way to an
// edit before any of the document's draws, and drawn whole without that.
// The two sides take turns within each round, the first side alternating.
// Counters: each side's median milliseconds a drawing, and "x_whole", the
// figure object's over the whole drawing's. The run fails when the two
// images differ in any pixel, when the image is mostly empty, or when
// giving way costs more than a tenth of the drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d2d/d2d.h"
#include "support/random_figure.h"
#include "system/code_budget.h"

namespace {

namespace D2d = Platform::D2d;
using Clock = std::chrono::steady_clock;

constexpr double kLimit = 1.1;
constexpr D2d::PixelFormat kWorkingFormat{D2d::FORMAT_R16G16B16A16_FLOAT, D2d::AlphaMode::Premultiplied};

// Milliseconds of one drawing of the document over a clear target.
double drawOnce(D2d::RenderTarget& target, D2d::SvgDocument& document, const std::function<bool()>& stop) {
  target.beginDraw();
  target.clear({0, 0, 0, 0});
  const auto start = Clock::now();
  target.drawSvgDocument(document, stop);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  target.endDraw();
  return ms;
}

// Empty when both targets hold the same pixels and most of them are
// covered; else what is wrong.
std::string compare(D2d::RenderTarget& a, D2d::RenderTarget& b) {
  D2d::MappedRect pa, pb;
  if (a.getTarget()->map(&pa) != Platform::S_OK || b.getTarget()->map(&pb) != Platform::S_OK) return "no pixels";
  const D2d::SizeU size = a.getPixelSize();
  std::size_t covered = 0;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const std::uint8_t* rowA = pa.bits + std::size_t{y} * pa.pitch;
    if (std::memcmp(rowA, pb.bits + std::size_t{y} * pb.pitch, std::size_t{size.width} * 8) != 0)
      return "the figure object's drawing differs from the whole drawing in row " + std::to_string(y);
    for (std::uint32_t x = 0; x < size.width; ++x) {
      std::uint16_t alpha;
      std::memcpy(&alpha, rowA + std::size_t{x} * 8 + 6, 2);
      covered += alpha != 0;
    }
  }
  if (covered * 2 < std::size_t{size.width} * size.height) return "the figure covers less than half the image";
  return {};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_SvgFigure(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  std::shared_ptr<D2d::RenderTarget> program, whole;
  std::shared_ptr<D2d::SvgDocument> document;
  if (D2d::RenderTarget::createOnNewBitmap(width, height, kWorkingFormat, &program) != Platform::S_OK ||
      D2d::RenderTarget::createOnNewBitmap(width, height, kWorkingFormat, &whole) != Platform::S_OK ||
      program->createSvgDocument(TestSupport::randomPathsSvg(200, static_cast<int>(width), static_cast<int>(height)),
                                 {static_cast<float>(width), static_cast<float>(height)}, &document) != Platform::S_OK) {
    state.SkipWithError("no target or no document");
    return;
  }
  // What the figure object asks between two draws.
  const std::function<bool()> stop = [] { return System::CodeBudget::currentInterrupted(); };
  std::vector<double> programMs, wholeMs;
  for (auto _ : state) {
    if (programMs.size() % 2 == 0) {
      programMs.push_back(drawOnce(*program, *document, stop));
      wholeMs.push_back(drawOnce(*whole, *document, nullptr));
    } else {
      wholeMs.push_back(drawOnce(*whole, *document, nullptr));
      programMs.push_back(drawOnce(*program, *document, stop));
    }
    if (programMs.size() > 1) continue;
    state.PauseTiming();
    const std::string wrong = compare(*program, *whole);
    state.ResumeTiming();
    if (!wrong.empty()) {
      state.SkipWithError(wrong.c_str());
      return;
    }
  }
  const double ratio = median(programMs) / median(wholeMs);
  state.counters["figure_object_ms"] = median(programMs);
  state.counters["whole_ms"] = median(wholeMs);
  state.counters["x_whole"] = ratio;
  if (ratio > kLimit) {
    const std::string message = "giving way costs more than a tenth of the drawing: " +
                                std::to_string(median(programMs)) + " ms against " + std::to_string(median(wholeMs)) +
                                " ms drawn whole";
    state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_SvgFigure)->Args({1920, 1080})->Args({3840, 2160})->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
