// SVG figures drawn into the working format, with the load before and
// after each benchmark.
//
// BM_SvgHugeDocument: a document of 100,000 elements (the most a figure
// may hold: 99,999 small shapes under the root), read as the figure object
// reads it and drawn with an edit already waiting (the stop says yes when
// first asked): what an edit waits for at most, since reading the document
// cannot be cut. The first reading in the process and the median of the
// rest are printed apart. Each drawing must have stopped with nothing
// drawn; the document drawn whole once, untimed, must cover the image.
//
// BM_SvgFigure: a document of 200 random paths (each crossing much of the
// picture, translucent, stroked) and one of 300 random dashed rectangles
// (translucent, some turned), drawn at 1920 x 1080 and 3840 x 2160: as the
// figure object draws it, able to give way to an edit before any of the
// document's draws, and drawn whole without that. The two sides take turns
// within each round, the first side alternating. Counters: each side's
// median milliseconds a drawing, "x_whole", the figure object's over the
// whole drawing's, and "x_whole_cpu", the ratio of the two sides' CPU time
// over all the rounds. The run fails when the two images differ in any
// pixel, when the image is mostly empty, or when giving way costs more
// than a tenth of the drawing's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/os/memory.h"
#include "process_status.h"
#include "support/random_figure.h"
#include "system/code_budget.h"

namespace {

namespace D2d = Platform::D2d;
using Clock = std::chrono::steady_clock;

// The heap as the program keeps it.
[[maybe_unused]] const bool kHeapPolicy = (Platform::keepFreedMemory(), true);

constexpr double kLimit = 1.1;
constexpr D2d::PixelFormat kWorkingFormat{D2d::FORMAT_R16G16B16A16_FLOAT, D2d::AlphaMode::Premultiplied};
constexpr int kHugeElements = 100000;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds of one drawing of the document over a clear target; whether
// it stopped, when asked.
double drawOnce(D2d::RenderTarget& target, D2d::SvgDocument& document, const std::function<bool()>& stop,
                bool* stopped = nullptr) {
  target.beginDraw();
  target.clear({0, 0, 0, 0});
  const auto start = Clock::now();
  const bool gaveWay = target.drawSvgDocument(document, stop);
  const double ms = millisecondsSince(start);
  target.endDraw();
  if (stopped != nullptr) *stopped = gaveWay;
  return ms;
}

// The pixels of a target that have any alpha.
std::size_t coveredPixels(D2d::RenderTarget& target) {
  D2d::MappedRect mapped;
  if (target.getTarget()->map(&mapped) != Platform::S_OK) return 0;
  const D2d::SizeU size = target.getPixelSize();
  std::size_t covered = 0;
  for (std::uint32_t y = 0; y < size.height; ++y)
    for (std::uint32_t x = 0; x < size.width; ++x) {
      std::uint16_t alpha;
      std::memcpy(&alpha, mapped.bits + std::size_t{y} * mapped.pitch + std::size_t{x} * 8 + 6, 2);
      covered += alpha != 0;
    }
  return covered;
}

// Empty when both targets hold the same pixels and most of them are
// covered; else what is wrong.
std::string compare(D2d::RenderTarget& a, D2d::RenderTarget& b) {
  D2d::MappedRect pa, pb;
  if (a.getTarget()->map(&pa) != Platform::S_OK || b.getTarget()->map(&pb) != Platform::S_OK) return "no pixels";
  const D2d::SizeU size = a.getPixelSize();
  for (std::uint32_t y = 0; y < size.height; ++y)
    if (std::memcmp(pa.bits + std::size_t{y} * pa.pitch, pb.bits + std::size_t{y} * pb.pitch,
                    std::size_t{size.width} * 8) != 0)
      return "the figure object's drawing differs from the whole drawing in row " + std::to_string(y);
  if (coveredPixels(a) * 2 < std::size_t{size.width} * size.height) return "the figure covers less than half the image";
  return {};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Rectangles anywhere in the box, a tenth to most of its size, translucent,
// stroked with dashes of their own, every third turned.
std::string dashedRectanglesSvg(int rectangles, int width, int height, unsigned seed = 11) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0, width), y(0, height), w(width / 10.0, width * 0.7),
      h(height / 10.0, height * 0.7), opacity(0.2, 0.9), stroke(1.0, 8.0), dash(2.0, 30.0), angle(-45, 45);
  std::uniform_int_distribution<int> level(0, 255);
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(width) + " " +
                     std::to_string(height) + "'>";
  for (int i = 0; i < rectangles; ++i) {
    const double rx = x(random) - width / 4.0, ry = y(random) - height / 4.0, rw = w(random), rh = h(random);
    char turn[80] = "";
    if (i % 3 == 0) std::snprintf(turn, sizeof turn, " transform='rotate(%.1f %.1f %.1f)'", angle(random), rx, ry);
    char rect[400];
    std::snprintf(rect, sizeof rect,
                  "<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' fill='rgb(%d,%d,%d)' fill-opacity='%.2f' "
                  "stroke='rgb(%d,%d,%d)' stroke-width='%.1f' stroke-dasharray='%.1f %.1f'%s/>",
                  rx, ry, rw, rh, level(random), level(random), level(random), opacity(random), level(random),
                  level(random), level(random), stroke(random), dash(random), dash(random), turn);
    text += rect;
  }
  return text + "</svg>";
}

// The root and elements - 1 small shapes over the box, in rows: circles,
// squares and triangles in turn.
std::string manyShapesSvg(int elements, int width, int height) {
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(width) + " " +
                     std::to_string(height) + "'>";
  const int columns = 400, rows = (elements - 1 + columns - 1) / columns;
  const double cellW = static_cast<double>(width) / columns, cellH = static_cast<double>(height) / rows;
  for (int i = 0; i < elements - 1; ++i) {
    const double cx = (i % columns + 0.5) * cellW, cy = (i / columns + 0.5) * cellH;
    char shape[200];
    const int r = i * 37 % 256, g = i * 91 % 256, b = i * 53 % 256;
    if (i % 3 == 0) {
      std::snprintf(shape, sizeof shape, "<circle cx='%.2f' cy='%.2f' r='%.2f' fill='rgb(%d,%d,%d)'/>", cx, cy,
                    cellW * 0.6, r, g, b);
    } else if (i % 3 == 1) {
      std::snprintf(shape, sizeof shape, "<rect x='%.2f' y='%.2f' width='%.2f' height='%.2f' fill='rgb(%d,%d,%d)'/>",
                    cx - cellW * 0.6, cy - cellH * 0.6, cellW * 1.2, cellH * 1.2, r, g, b);
    } else {
      std::snprintf(shape, sizeof shape, "<path d='M%.2f %.2f l%.2f %.2f h%.2f Z' fill='rgb(%d,%d,%d)'/>",
                    cx, cy - cellH * 0.6, cellW * 0.6, cellH * 1.2, -cellW * 1.2, r, g, b);
    }
    text += shape;
  }
  return text + "</svg>";
}

void BM_SvgHugeDocument(benchmark::State& state) {
  constexpr std::uint32_t kWidth = 1920, kHeight = 1080;
  printLoad("before the document of 100,000 elements");
  const std::string text = manyShapesSvg(kHugeElements, kWidth, kHeight);
  std::shared_ptr<D2d::RenderTarget> target;
  if (D2d::RenderTarget::createOnNewBitmap(kWidth, kHeight, kWorkingFormat, &target) != Platform::S_OK) {
    state.SkipWithError("no target");
    return;
  }
  std::vector<double> ms, readMs;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::shared_ptr<D2d::SvgDocument> document;
    if (target->createSvgDocument(text, {kWidth, kHeight}, &document) != Platform::S_OK) {
      state.SkipWithError("the document was refused");
      return;
    }
    readMs.push_back(millisecondsSince(start));
    bool stopped = false;
    drawOnce(*target, *document, [] { return true; }, &stopped);
    ms.push_back(millisecondsSince(start));
    state.PauseTiming();
    const bool drewNothing = coveredPixels(*target) == 0;
    if (ms.size() == 1 && stopped && drewNothing) {
      drawOnce(*target, *document, nullptr);
      if (coveredPixels(*target) < std::size_t{kWidth} * kHeight / 2) {
        state.SkipWithError("the document drawn whole covers less than half the image");
        return;
      }
    }
    state.ResumeTiming();
    if (!stopped || !drewNothing) {
      state.SkipWithError("the drawing did not give way at once");
      return;
    }
  }
  const double first = ms.front(), firstRead = readMs.front();
  ms.erase(ms.begin());
  readMs.erase(readMs.begin());
  state.counters["elements"] = kHugeElements;
  state.counters["first_ms"] = first;
  state.counters["median_later_ms"] = median(ms);
  std::fprintf(stderr,
               "a document of %d elements, read and given way at once: %.0f ms the first time in the process (%.0f "
               "of them reading), %.0f ms the median of %zu later (%.0f reading)\n",
               kHugeElements, first, firstRead, median(ms), ms.size(), median(readMs));
  printLoad("after it");
}
BENCHMARK(BM_SvgHugeDocument)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SvgFigure(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const bool rectangles = state.range(2) != 0;
  state.SetLabel(rectangles ? "300 dashed rectangles" : "200 paths");
  printLoad(rectangles ? "before the dashed rectangles" : "before the paths");
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const std::string text = rectangles ? dashedRectanglesSvg(300, w, h) : TestSupport::randomPathsSvg(200, w, h);
  std::shared_ptr<D2d::RenderTarget> program, whole;
  std::shared_ptr<D2d::SvgDocument> document;
  if (D2d::RenderTarget::createOnNewBitmap(width, height, kWorkingFormat, &program) != Platform::S_OK ||
      D2d::RenderTarget::createOnNewBitmap(width, height, kWorkingFormat, &whole) != Platform::S_OK ||
      program->createSvgDocument(text, {static_cast<float>(width), static_cast<float>(height)}, &document) !=
          Platform::S_OK) {
    state.SkipWithError("no target or no document");
    return;
  }
  // What the figure object asks between two draws.
  const std::function<bool()> stop = [] { return System::CodeBudget::currentInterrupted(); };
  std::vector<double> programMs, wholeMs;
  double programCpu = 0, wholeCpu = 0;
  // Each side's CPU time, which moves far less with the load than its wall
  // time: the two sides do the same work but for the questions asked.
  const auto drawn = [&](D2d::RenderTarget& target, const std::function<bool()>& ask, std::vector<double>& ms) {
    const double cpu = processCpuSeconds();
    ms.push_back(drawOnce(target, *document, ask));
    return processCpuSeconds() - cpu;
  };
  for (auto _ : state) {
    if (programMs.size() % 2 == 0) {
      programCpu += drawn(*program, stop, programMs);
      wholeCpu += drawn(*whole, nullptr, wholeMs);
    } else {
      wholeCpu += drawn(*whole, nullptr, wholeMs);
      programCpu += drawn(*program, stop, programMs);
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
  // Over all the rounds, each side under nearly the same loads.
  const double ratio = programCpu / wholeCpu;
  state.counters["figure_object_ms"] = median(programMs);
  state.counters["whole_ms"] = median(wholeMs);
  state.counters["x_whole"] = median(programMs) / median(wholeMs);
  state.counters["x_whole_cpu"] = ratio;
  printLoad("after it");
  if (ratio > kLimit) {
    const std::string message = "giving way costs more than a tenth of the drawing: " + std::to_string(ratio) +
                                " times its CPU time over the rounds (" + std::to_string(median(programMs)) +
                                " ms against " + std::to_string(median(wholeMs)) + " ms drawn whole)";
    state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_SvgFigure)
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace
