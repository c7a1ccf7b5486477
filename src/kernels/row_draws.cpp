// Waiting plain draws run together. Layers whose pictures are there go in
// bands of whole frame rows, each row taking every layer in drawing order
// before the next, so the frame is read and written once for all of them.
// A layer whose picture still waits goes alone in strips of columns, each
// strip pulling its rows through the passes that make the picture, from
// the top down. Bands and strips depend on the frame and the draws alone,
// which keeps the bytes independent of the thread count.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "kernels/bands.h"
#include "kernels/row_draws.h"
#include "kernels/rows.h"

namespace Kernels {
namespace {

using Platform::Gpu::HostDeferredDraw;
using Platform::Gpu::HostDrawSource;
using Platform::Gpu::HostImage;
using Platform::Gpu::HostRowReader;

// Frame columns per strip of a streamed layer: wide enough that the
// columns the passes add at a strip's sides cost little, narrow enough that
// their rings stay in the core's cache.
constexpr std::int64_t kStripPixels = 256;
// Rows fetched ahead of their use: a strip's rows lie a page apart, where
// the hardware stops guessing.
constexpr std::int64_t kAhead = 8;

// Row y's columns [x0, x1) fetched for writing, when the row exists.
void fetchAhead(const HostImage& image, std::int64_t y, std::int64_t x0, std::int64_t x1) {
  if (y < 0 || y >= image.height) return;
  auto* at = reinterpret_cast<char*>(image.row(static_cast<std::uint32_t>(y))) + x0 * 8;
  for (std::int64_t byte = 0; byte < (x1 - x0) * 8; byte += 64) __builtin_prefetch(at + byte, 1);
}

class PlainDraw final : public HostDeferredDraw {
 public:
  explicit PlainDraw(PlainRows rows) : rows_(std::move(rows)) {
    bottom_ = rows_.top + static_cast<std::uint32_t>(rows_.starts.size() - 1);
    left_ = INT32_MAX, right_ = INT32_MIN;
    for (const PlainRows::Span& s : rows_.spans) left_ = std::min(left_, s.x0), right_ = std::max(right_, s.x1);
  }

  void runAll(const HostDeferredDraw* const* draws, const HostDrawSource* sources, std::size_t count,
              const HostImage& frame, const float* clear) const override {
    std::vector<const PlainDraw*> layers(count);
    for (std::size_t i = 0; i < count; ++i) layers[i] = static_cast<const PlainDraw*>(draws[i]);
    std::optional<std::uint64_t> fill;
    if (clear) fill = texelOf(clear);
    if (fill && sources[0].rows) {
      drawTogether(nullptr, nullptr, 0, frame, fill);
      fill.reset();
    }
    for (std::size_t i = 0; i < count;) {
      std::size_t end = i + 1;
      if (sources[i].rows) {
        drawStreamed(*layers[i], sources[i], frame);
      } else {
        while (end < count && !sources[end].rows) ++end;
        drawTogether(&layers[i], &sources[i], end - i, frame, fill);
        fill.reset();
      }
      i = end;
    }
  }

 private:
  // One layer in one strip or band: its first texel column there.
  struct Layer {
    const PlainDraw* draw = nullptr;
    const HostDrawSource* source = nullptr;
    std::unique_ptr<HostRowReader> reader;
    std::int64_t x0 = 0;
  };

  // A working-format texel of a colour.
  static std::uint64_t texelOf(const float colour[4]) {
    std::uint16_t halves[4];
    Rows::floatToHalf(colour, halves, 4);
    std::uint64_t texel;
    std::memcpy(&texel, halves, sizeof texel);
    return texel;
  }

  // Pictures that are there: bands of whole rows, each frame row cleared
  // to `fill` (when given) and taking every layer in turn while it stays in
  // the cache.
  static void drawTogether(const PlainDraw* const* draws, const HostDrawSource* sources, std::size_t count,
                           const HostImage& frame, std::optional<std::uint64_t> fill) {
    std::vector<Layer> layers(count);
    for (std::size_t i = 0; i < count; ++i) {
      layers[i].draw = draws[i], layers[i].source = &sources[i];
      layers[i].x0 = draws[i]->left_ + draws[i]->rows_.shiftX;
    }
    forEachBand(0, frame.height, [&](std::uint32_t y0, std::uint32_t y1) {
      for (std::uint32_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(frame.row(y));
        if (fill) {
          for (std::uint32_t x = 0; x < frame.width; ++x) std::memcpy(row + 4 * x, &*fill, sizeof *fill);
        }
        for (const Layer& layer : layers) layer.draw->drawRow(layer, y, 0, frame.width, row);
      }
    });
  }

  // A picture whose passes still wait: strips of columns, each pulling the
  // rows of its columns through the passes from the top down.
  static void drawStreamed(const PlainDraw& draw, const HostDrawSource& source, const HostImage& frame) {
    const std::int64_t left = draw.left_ / kStripPixels * kStripPixels;
    const auto strips = static_cast<std::uint32_t>((draw.right_ - left + kStripPixels - 1) / kStripPixels);
    forEachBand(0, strips, [&](std::uint32_t s0, std::uint32_t s1) {
      for (std::uint32_t s = s0; s < s1; ++s) {
        const std::int64_t first = std::max<std::int64_t>(left + s * kStripPixels, draw.left_);
        const std::int64_t end = std::min<std::int64_t>(left + (s + 1) * kStripPixels, draw.right_);
        Layer layer{&draw, &source, nullptr, first + draw.rows_.shiftX};
        layer.reader = source.rows->open(static_cast<std::uint32_t>(layer.x0),
                                         static_cast<std::uint32_t>(end + draw.rows_.shiftX));
        for (std::int64_t y = draw.rows_.top; y < draw.bottom_; ++y) {
          fetchAhead(frame, y + kAhead, first, end);
          draw.drawRow(layer, y, first, end, reinterpret_cast<std::uint16_t*>(frame.row(static_cast<std::uint32_t>(y))));
        }
      }
    }, 1);
  }

  // The layer's spans of frame row y within [first, end).
  void drawRow(const Layer& layer, std::int64_t y, std::int64_t first, std::int64_t end, std::uint16_t* frame) const {
    if (y < rows_.top || y >= bottom_) return;
    const std::size_t i = static_cast<std::size_t>(y - rows_.top);
    const std::int64_t ty = y + rows_.shiftY;
    const float* made = nullptr;  // from the reader
    const std::uint16_t* texels = nullptr;  // from the image
    for (std::uint32_t k = rows_.starts[i]; k < rows_.starts[i + 1]; ++k) {
      const std::int64_t a = std::max<std::int64_t>(rows_.spans[k].x0, first);
      const std::int64_t b = std::min<std::int64_t>(rows_.spans[k].x1, end);
      if (a >= b) continue;
      const std::int64_t at = (a + rows_.shiftX - layer.x0) * 4;
      const auto pixels = static_cast<std::size_t>(b - a);
      if (layer.reader) {
        if (!made) made = layer.reader->row(static_cast<std::uint32_t>(ty));
        Rows::overRoundedScaled(made + at, rows_.opacity, frame + a * 4, pixels);
      } else {
        if (!texels) {
          texels = reinterpret_cast<const std::uint16_t*>(layer.source->image.row(static_cast<std::uint32_t>(ty))) +
                   layer.x0 * 4;
        }
        Rows::overHalfScaled(texels + at, rows_.opacity, frame + a * 4, pixels);
      }
    }
  }

  PlainRows rows_;
  std::uint32_t bottom_ = 0;
  std::int32_t left_ = 0, right_ = 0;
};

}  // namespace

std::unique_ptr<HostDeferredDraw> deferPlainRows(PlainRows rows) {
  if (rows.spans.empty() || rows.starts.size() < 2) return nullptr;
  return std::make_unique<PlainDraw>(std::move(rows));
}

}  // namespace Kernels
