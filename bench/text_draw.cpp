// The text object's two passes over a line of Japanese with a border and a
// shadow: measuring alone, and measuring then drawing into a canvas, with
// the whole text shown and with it revealed halfway (the drawing pass stops
// after the line that passes the elapsed time). The first canvas drawn is
// checked: white fill and black shade both present, the edges of the
// canvas clear, and nothing below the first line when only it is revealed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "frame_check.h"
#include "media/direct2d_service.h"
#include "media/text_draw.h"
#include "system/service.h"
#include "system/setting_values.h"

namespace {

const std::wstring kText =
    L"吾輩は猫である。名前はまだ無い。\nどこで生れたかとんと見当がつかぬ。\n何でも薄暗いじめじめした所で泣いていた。";

Media::TextDraw makeDraw(double elapsed) {
  // The font manager that faces resolve through, for the whole run.
  static const bool fonts = [] {
    System::acquire<Media::Direct2DService>();
    return true;
  }();
  (void)fonts;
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

// The canvas's alpha and colour at a pixel.
FrameCheck::Rgba canvasPixel(const Platform::Glyph::GlyphCanvas& canvas, std::uint32_t x, std::uint32_t y) {
  std::uint16_t h[4];
  std::memcpy(h, canvas.bits() + std::size_t{y} * canvas.rowPitch() + std::size_t{x} * 8, 8);
  return {FrameCheck::fromHalf(h[0]), FrameCheck::fromHalf(h[1]), FrameCheck::fromHalf(h[2]),
          FrameCheck::fromHalf(h[3])};
}

// Empty when the canvas shows the text as drawn: opaque white fill in the
// glyphs and the black of their shade around them, a clear outermost row
// and column all round, and with one line revealed nothing in the lower
// half.
std::string checkCanvas(const Platform::Glyph::GlyphCanvas& canvas, bool firstLineOnly) {
  const std::uint32_t w = canvas.width(), h = canvas.height();
  if (w < 100 || h < 100 || canvas.bits() == nullptr) return "the text canvas is empty";
  int fill = 0, shade = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const FrameCheck::Rgba c = canvasPixel(canvas, x, y);
      const bool edge = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
      if ((edge || (firstLineOnly && y > h / 2)) && c.a > 0) return "the text covers a part of the canvas it must not";
      if (c.a > 0.999 && c.r > 0.999 && c.g > 0.999 && c.b > 0.999) ++fill;
      if (c.a > 0.1 && std::max({c.r, c.g, c.b}) < 0.001) ++shade;
    }
  if (fill < 1000 || shade < 1000) return "the text has no white fill or no black shade around it";
  return {};
}

void BM_MeasureAndDrawText(benchmark::State& state) {
  const double elapsed = static_cast<double>(state.range(0)) / 10.0;
  bool checked = false;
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
    if (checked) continue;
    state.PauseTiming();
    const std::string message = checkCanvas(canvas, elapsed < 1);
    state.ResumeTiming();
    if (!message.empty()) {
      state.SkipWithError(message.c_str());
      break;
    }
    checked = true;
  }
}
// Everything shown, and the first of three lines revealed.
BENCHMARK(BM_MeasureAndDrawText)->Arg(1000)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
