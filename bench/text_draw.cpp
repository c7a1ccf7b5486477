// The text object's two passes over a line of Japanese with a border and a
// shadow: measuring alone, and measuring then drawing into a canvas, with
// the whole text shown and with it revealed halfway (the drawing pass stops
// after the line that passes the elapsed time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "media/text_draw.h"
#include "system/setting_values.h"

namespace {

const std::wstring kText =
    L"吾輩は猫である。名前はまだ無い。\nどこで生れたかとんと見当がつかぬ。\n何でも薄暗いじめじめした所で泣いていた。";

Media::TextDraw makeDraw(double elapsed) {
  Setting::defaultFontFamily = L"Noto Sans CJK JP";
  return Media::TextDraw(kText.c_str(), L"Noto Sans CJK JP", 48, 0.1f, 0.5f, true, false, false, false, 0, 0, 0,
                         elapsed, 20, {1, 1, 1, 1}, {0, 0, 0, 1});
}

void BM_MeasureText(benchmark::State& state) {
  for (auto _ : state) {
    Media::TextDraw draw = makeDraw(100);
    draw.drawLines(nullptr);
    benchmark::DoNotOptimize(draw.maxX);
  }
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMillisecond);

void BM_MeasureAndDrawText(benchmark::State& state) {
  const double elapsed = static_cast<double>(state.range(0)) / 10.0;
  for (auto _ : state) {
    Media::TextDraw draw = makeDraw(elapsed);
    draw.drawLines(nullptr);
    Platform::Glyph::GlyphCanvas canvas(static_cast<std::uint32_t>(std::ceil(draw.maxX + draw.marginLeft + draw.marginRight)),
                                      static_cast<std::uint32_t>(std::ceil(draw.maxY + draw.marginTop + draw.marginBottom)),
                                      Platform::Glyph::GlyphCanvas::PixelFormat::Rgba16Float);
    Media::CanvasGlyphTarget target(canvas);
    draw.drawLines(&target);
    canvas.end();
    benchmark::DoNotOptimize(canvas.bits());
  }
}
// Everything shown, and the first of three lines revealed.
BENCHMARK(BM_MeasureAndDrawText)->Arg(1000)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
