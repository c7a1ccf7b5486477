// Waiting plain draws run together, in tiles of the frame: a tile goes
// row by row, and each row takes the clear when it waits too and then
// every layer in drawing order while it stays in the core's nearest cache,
// so the frame is written once for all of them. A layer whose picture
// still waits on its passes reads the tile's rows straight from them, from
// the tile's first row down. The tiles depend on the frame alone, which
// keeps the bytes independent of the thread count.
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

// Frame rows fetched ahead of their first write: a tile's rows lie a page
// apart, where the hardware stops guessing.
constexpr std::uint32_t kAhead = 4;

void fetchAhead(const HostImage& image, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
  auto* at = reinterpret_cast<char*>(image.row(y)) + std::size_t{x0} * 8;
  for (std::size_t byte = 0; byte < std::size_t{x1 - x0} * 8; byte += 64) __builtin_prefetch(at + byte, 1);
}

class PlainDraw final : public HostDeferredDraw {
 public:
  explicit PlainDraw(PlainRows rows) : rows_(std::move(rows)) {
    bottom_ = rows_.top + static_cast<std::uint32_t>(rows_.starts.size() - 1);
    left_ = INT32_MAX, right_ = INT32_MIN;
    for (const PlainRows::Span& s : rows_.spans) left_ = std::min(left_, s.x0), right_ = std::max(right_, s.x1);
  }

  void runAll(const HostDeferredDraw* const* draws, const HostDrawSource* sources, std::size_t count,
              const HostImage& frame, const float* clear, Platform::Gpu::HostThreads threads) const override {
    std::optional<std::uint64_t> fill;
    if (clear) fill = texelOf(clear);
    // Whole rows stream best from memory; a layer read through passes
    // needs strips narrow enough for their sums to stay in the cache.
    bool throughPasses = false;
    std::uint32_t reach = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!sources[i].rows) continue;
      throughPasses = true;
      reach = std::max(reach, sources[i].rows->reach());
    }
    const std::uint32_t columns = throughPasses ? kTileColumns : frame.width;
    const std::uint32_t rows = throughPasses ? tileRows(reach) : kBandRows;
    const OneThread alone(threads == Platform::Gpu::HostThreads::One);
    forEachTile(
        frame.width, frame.height,
        [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
          drawTile(draws, sources, count, frame, fill ? &*fill : nullptr, x0, x1, y0, y1);
        },
        columns, rows);
  }

 private:
  // One layer in one tile: its columns [first, end) and rows [top, bottom)
  // there, and its first texel column.
  struct Layer {
    const HostDrawSource* source = nullptr;
    std::unique_ptr<HostRowReader> reader;
    std::int64_t x0 = 0, first = 0, end = 0, top = 0, bottom = 0;
    bool drawn = false;
  };

  // A working-format texel of a colour.
  static std::uint64_t texelOf(const float colour[4]) {
    std::uint16_t halves[4];
    Rows::floatToHalf(colour, halves, 4);
    std::uint64_t texel;
    std::memcpy(&texel, halves, sizeof texel);
    return texel;
  }

  // The tile [x0, x1) x [y0, y1) row by row through every layer, so that
  // the frame's row stays in the core's nearest cache while they blend
  // into it; with `fill`, each row is filled with it first.
  static void drawTile(const HostDeferredDraw* const* draws, const HostDrawSource* sources, std::size_t count,
                       const HostImage& frame, const std::uint64_t* fill, std::uint32_t x0, std::uint32_t x1,
                       std::uint32_t y0, std::uint32_t y1) {
    std::vector<Layer> layers(count);
    for (std::size_t i = 0; i < count; ++i) layers[i] = drawOf(draws[i]).layerIn(sources[i], x0, x1, y0, y1);
    for (std::uint32_t y = y0; y < y1; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(frame.row(y)) + std::size_t{x0} * 4;
      if (fill) {
        if (y + kAhead < y1) fetchAhead(frame, y + kAhead, x0, x1);
        auto* texels = reinterpret_cast<std::uint64_t*>(row);
        std::fill(texels, texels + (x1 - x0), *fill);
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (layers[i].drawn) drawOf(draws[i]).drawRow(layers[i], y, row, x0);
      }
    }
  }

  static const PlainDraw& drawOf(const HostDeferredDraw* draw) { return *static_cast<const PlainDraw*>(draw); }

  // The layer's part of the tile [x0, x1) x [y0, y1); a reader of its
  // passes starts at its top row there.
  Layer layerIn(const HostDrawSource& source, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                std::uint32_t y1) const {
    Layer layer;
    layer.source = &source;
    layer.first = std::max<std::int64_t>(x0, left_), layer.end = std::min<std::int64_t>(x1, right_);
    layer.top = std::max<std::int64_t>(y0, rows_.top), layer.bottom = std::min<std::int64_t>(y1, bottom_);
    layer.drawn = layer.first < layer.end && layer.top < layer.bottom;
    layer.x0 = layer.first + rows_.shiftX;
    if (layer.drawn && source.rows) {
      layer.reader =
          source.rows->open(static_cast<std::uint32_t>(layer.x0), static_cast<std::uint32_t>(layer.end + rows_.shiftX),
                            static_cast<std::uint32_t>(layer.top + rows_.shiftY));
    }
    return layer;
  }

  // The layer's spans of frame row y, whose pixels from x0 on are at `frame`.
  void drawRow(const Layer& layer, std::int64_t y, std::uint16_t* frame, std::int64_t x0) const {
    if (y < layer.top || y >= layer.bottom) return;
    const std::size_t i = static_cast<std::size_t>(y - rows_.top);
    const std::int64_t ty = y + rows_.shiftY;
    const std::uint16_t* texels = nullptr;  // the layer's row from its first column
    for (std::uint32_t k = rows_.starts[i]; k < rows_.starts[i + 1]; ++k) {
      const std::int64_t a = std::max<std::int64_t>(rows_.spans[k].x0, layer.first);
      const std::int64_t b = std::min<std::int64_t>(rows_.spans[k].x1, layer.end);
      if (a >= b) continue;
      if (!texels) {
        texels = layer.reader ? layer.reader->row(static_cast<std::uint32_t>(ty))
                              : reinterpret_cast<const std::uint16_t*>(
                                    layer.source->image.row(static_cast<std::uint32_t>(ty))) + layer.x0 * 4;
      }
      Rows::overHalfScaled(texels + (a + rows_.shiftX - layer.x0) * 4, rows_.opacity, frame + (a - x0) * 4,
                           static_cast<std::size_t>(b - a));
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
