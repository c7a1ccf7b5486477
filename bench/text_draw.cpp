// The text object's two passes over a line of Japanese with a border and a
// shadow: measuring alone, and measuring then drawing into a canvas, with
// the whole text shown and with it revealed halfway (the drawing pass stops
// after the line that passes the elapsed time). The first canvas drawn is
// checked: white fill and black shade both present, the edges of the
// canvas clear, and nothing below the first line when only it is revealed.
//
// BM_FullLengthText: the longest text the object lays out, 100,000
// characters of Japanese prose in lines of 200 at size 10, plain (the
// object's default look) and with the border and shadow above, measured
// and drawn as the object draws a frame of it
// (into a canvas of its extent, sides cut to 16384), with the load before
// and after. Each canvas is checked: the text laid out whole (not cut),
// every character counted, and ink in the first and the last line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "frame_check.h"
#include "process_status.h"
#include "media/direct2d_service.h"
#include "media/text_draw.h"
#include "platform/os/memory.h"
#include "system/service.h"
#include "system/setting_values.h"

namespace {

// The heap as the program keeps it.
[[maybe_unused]] const bool kHeapPolicy = (Platform::keepFreedMemory(), true);

const std::wstring kText =
    L"吾輩は猫である。名前はまだ無い。\nどこで生れたかとんと見当がつかぬ。\n何でも薄暗いじめじめした所で泣いていた。";

// With a border and a shadow unless plain (the object's default look).
Media::TextDraw makeDraw(const std::wstring& text, float size, double elapsed, bool plain = false) {
  // The font manager that faces resolve through, for the whole run.
  static const bool fonts = [] {
    System::acquire<Media::Direct2DService>();
    return true;
  }();
  (void)fonts;
  Setting::defaultFontFamily = L"Noto Sans CJK JP";
  return Media::TextDraw(text.c_str(), L"Noto Sans CJK JP", size, plain ? 0 : 0.1f, plain ? 0 : 0.5f, true, false,
                         false, false, 0, 0, 0, elapsed, 20, {1, 1, 1, 1}, {0, 0, 0, 1});
}

void BM_MeasureText(benchmark::State& state) {
  for (auto _ : state) {
    Media::TextDraw draw = makeDraw(kText, 48, 100);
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

// The measuring pass, then the drawing pass into a canvas of the text's
// extent, each side cut to 16384 as the text object cuts its image.
std::unique_ptr<Platform::Glyph::GlyphCanvas> measureAndDraw(Media::TextDraw& draw) {
  draw.drawLines(nullptr);
  const auto side = [](float extent) { return static_cast<std::uint32_t>(std::min(std::ceil(extent), 16384.0f)); };
  auto canvas = std::make_unique<Platform::Glyph::GlyphCanvas>(side(draw.maxX + draw.marginLeft + draw.marginRight),
                                                                side(draw.maxY + draw.marginTop + draw.marginBottom),
                                                                Platform::Glyph::GlyphCanvas::PixelFormat::Rgba16Float);
  Media::CanvasGlyphTarget target(*canvas);
  draw.drawLines(&target);
  canvas->end();
  return canvas;
}

void BM_MeasureAndDrawText(benchmark::State& state) {
  const double elapsed = static_cast<double>(state.range(0)) / 10.0;
  bool checked = false;
  for (auto _ : state) {
    Media::TextDraw draw = makeDraw(kText, 48, elapsed);
    const auto canvas = measureAndDraw(draw);
    benchmark::DoNotOptimize(canvas->bits());
    if (checked) continue;
    state.PauseTiming();
    const std::string message = checkCanvas(*canvas, elapsed < 1);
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

constexpr std::size_t kFullLength = Media::TextDraw::kDefaultCharacterBound;
constexpr std::size_t kLineLength = 200;

// Prose up to the characters, each line of kLineLength ending in its break.
std::wstring fullLengthText() {
  const std::wstring prose = L"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で泣いていた。";
  std::wstring text;
  while (text.size() < kFullLength) {
    text += text.size() % kLineLength == kLineLength - 1 ? L'\n' : prose[text.size() % prose.size()];
  }
  return text;
}

// Whether any pixel of the rows has ink.
bool inkInRows(const Platform::Glyph::GlyphCanvas& canvas, std::uint32_t first, std::uint32_t end) {
  for (std::uint32_t y = first; y < std::min(end, canvas.height()); ++y)
    for (std::uint32_t x = 0; x < canvas.width(); ++x)
      if (canvasPixel(canvas, x, y).a > 0.5f) return true;
  return false;
}

// Empty when the whole text was laid out and its first and last lines
// drew; else what is wrong.
std::string checkFullLength(const Media::TextDraw& draw, const Platform::Glyph::GlyphCanvas& canvas,
                            std::size_t lines) {
  if (draw.cut) return "the text was cut";
  // Every character but the line breaks.
  if (static_cast<std::size_t>(draw.characterCount) + lines != kFullLength)
    return std::to_string(draw.characterCount) + " characters were counted";
  if (canvas.bits() == nullptr) return "the canvas has no pixels";
  const auto lineHeight = static_cast<std::uint32_t>(canvas.height() / lines);
  if (!inkInRows(canvas, 0, 2 * lineHeight)) return "no ink in the first line";
  if (!inkInRows(canvas, canvas.height() - 2 * lineHeight, canvas.height())) return "no ink in the last line";
  return {};
}

void BM_FullLengthText(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "plain" : "border and shadow");
  const std::wstring text = fullLengthText();
  const std::size_t lines = text.size() / kLineLength;
  printLoad("before the full-length text");
  for (auto _ : state) {
    Media::TextDraw draw = makeDraw(text, 10, 1e9, state.range(0) == 0);
    const auto canvas = measureAndDraw(draw);
    state.PauseTiming();
    const std::string wrong = checkFullLength(draw, *canvas, lines);
    state.counters["canvas_Mpixels"] = static_cast<double>(canvas->width()) * canvas->height() / 1e6;
    state.ResumeTiming();
    if (!wrong.empty()) {
      state.SkipWithError(wrong.c_str());
      break;
    }
  }
  state.counters["characters"] = static_cast<double>(text.size());
  printLoad("after it");
}
BENCHMARK(BM_FullLengthText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
