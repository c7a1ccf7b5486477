// Each pass reads the source texel under the pixel (moved by an offset for
// the copy_offset family), changes it in place in SIMD rows, and stores
// it. Copies between working-format images skip the floats: bytes are
// moved as they are, scaled, or blended over in one step.
#include "kernels/conversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernels/bands.h"
#include "kernels/full_target.h"
#include "kernels/output_merger.h"
#include "kernels/pixel_rows.h"
#include "kernels/rows.h"
#include "kernels/texel_rows.h"

namespace Kernels {
namespace {

using Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
using Platform::Gpu::HostKernel;

// Every row of the drawn area shaded and stored, in bands.
void runRows(const HostDraw& draw, ShadeRow shade) {
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      shade(draw, y, draw.left, draw.right, colour.data());
      storeRow(draw, y, draw.left, draw.right, colour.data());
    }
  });
}

bool acceptsFill(const HostDraw& draw) { return isFullTargetQuad(draw) && !usesSecondSource(draw); }
bool acceptsSource(const HostDraw& draw) { return acceptsFill(draw) && rowReadable(draw.resources[0]); }

template <ShadeRow shade>
void runShaded(const HostDraw& draw) {
  runRows(draw, shade);
}

template <ShadeRow shade, bool (*accepts)(const HostDraw&) = acceptsSource>
const HostKernel& kernelOf() {
  static const HostKernel kernel{accepts, runShaded<shade>};
  return kernel;
}

void loadSource(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
}

// ---- Copies: the source moved by (dx, dy), transparent outside, times alpha.

struct Move {
  std::int32_t dx = 0, dy = 0;
  float alpha = 1;
};

struct OffsetConstant {
  std::int32_t offset[2];
};
struct AlphaOffsetConstant {
  float alpha;
  std::int32_t offset[2];
};

Move still(const HostDraw&) { return {}; }
Move atAlpha(const HostDraw& draw) { return {0, 0, constantOf<float>(draw.psConstants[0])}; }
Move moved(const HostDraw& draw) {
  const auto c = constantOf<OffsetConstant>(draw.psConstants[0]);
  return {c.offset[0], c.offset[1], 1};
}
Move movedAtAlpha(const HostDraw& draw) {
  const auto c = constantOf<AlphaOffsetConstant>(draw.psConstants[0]);
  return {c.offset[0], c.offset[1], c.alpha};
}

template <Move (*moveOf)(const HostDraw&)>
void shadeMoved(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const Move m = moveOf(draw);
  loadRow(draw.resources[0], std::int64_t{x0} + m.dx, std::int64_t{y} + m.dy, x1 - x0, Outside::Transparent, out);
  if (m.alpha != 1) PixelRows::scale(out, m.alpha, std::size_t{x1 - x0} * 4);
}

std::uint16_t* halfRow(const HostImage& image, std::uint32_t y) {
  return reinterpret_cast<std::uint16_t*>(image.row(y));
}

// Working format to working format, stored or blended over: false when
// the draw is another kind.
bool copyHalves(const HostDraw& draw, const Move& m) {
  const HostImage& source = draw.resources[0];
  const HostImage& target = draw.targets[0];
  const Platform::Gpu::RenderTargetBlendDesc& rt = draw.blend.renderTarget[0];
  const bool over = blendsOver(draw, 0);
  if (target.format != FORMAT_R16G16B16A16_FLOAT || (source && source.format != FORMAT_R16G16B16A16_FLOAT))
    return false;
  if (!over && (rt.blendEnable || (rt.renderTargetWriteMask & 15) != 15)) return false;
  const std::int64_t left = draw.left, right = draw.right;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      std::uint16_t* out = halfRow(target, y);
      const std::int64_t sy = std::int64_t{y} + m.dy;
      std::int64_t a = left, b = left;  // the pixels that read inside the source
      if (source && sy >= 0 && sy < source.height) {
        a = std::clamp<std::int64_t>(-std::int64_t{m.dx}, left, right);
        b = std::clamp<std::int64_t>(std::int64_t{source.width} - m.dx, a, right);
      }
      // Transparent texels leave the target as it is under "over".
      if (!over) {
        std::fill(out + left * 4, out + a * 4, std::uint16_t{0});
        std::fill(out + b * 4, out + right * 4, std::uint16_t{0});
      }
      if (a == b) continue;
      const std::uint16_t* in = halfRow(source, static_cast<std::uint32_t>(sy)) + (a + m.dx) * 4;
      const auto pixels = static_cast<std::size_t>(b - a);
      if (over) {
        Rows::overHalfScaled(in, m.alpha, out + a * 4, pixels);
      } else if (m.alpha == 1) {
        std::memcpy(out + a * 4, in, pixels * 8);
      } else {
        Rows::scaleHalf(in, m.alpha, out + a * 4, pixels * 4);
      }
    }
  });
  return true;
}

template <Move (*moveOf)(const HostDraw&)>
void runMoved(const HostDraw& draw) {
  if (!copyHalves(draw, moveOf(draw))) runRows(draw, shadeMoved<moveOf>);
}

template <Move (*moveOf)(const HostDraw&)>
const HostKernel& movedKernel() {
  static const HostKernel kernel{acceptsSource, runMoved<moveOf>};
  return kernel;
}

void shadeOffsetClamp(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto c = constantOf<OffsetConstant>(draw.psConstants[0]);
  loadRow(draw.resources[0], std::int64_t{x0} + c.offset[0], std::int64_t{y} + c.offset[1], x1 - x0, Outside::Clamp,
          out);
}

// ---- One texel in, one colour out.

template <void (*op)(float*, std::size_t)>
void shadeOp(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  loadSource(draw, y, x0, x1, out);
  op(out, x1 - x0);
}

// The colour of the exponential light space; alpha kept.
void shadeExpEncode(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const float base = constantOf<float>(draw.psConstants[0]);
  loadSource(draw, y, x0, x1, out);
  for (std::size_t i = 0; i < std::size_t{x1 - x0} * 4; i += 4) {
    for (int c = 0; c < 3; ++c) out[i + c] = std::exp(std::clamp(out[i + c], 0.0f, 1.0f) * base + 1);
  }
}

void shadeLogDecode(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const float baseInverse = constantOf<float>(draw.psConstants[0]);
  loadSource(draw, y, x0, x1, out);
  for (std::size_t i = 0; i < std::size_t{x1 - x0} * 4; i += 4) {
    for (int c = 0; c < 3; ++c) {
      out[i + c] = std::fmax((std::log(std::fmax(out[i + c], 1.0e-30f)) - 1) * baseInverse, 0.0f);
    }
  }
}

struct ColourMatrix {
  float transform[16];  // by rows
  float offset[4];
};

void shadeYuvToRgb(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColourMatrix>(draw.psConstants[0]);
  loadSource(draw, y, x0, x1, out);
  PixelRows::yuvToRgb(out, k.transform, k.offset, x1 - x0);
}

void shadeRgbToYuv(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColourMatrix>(draw.psConstants[0]);
  loadSource(draw, y, x0, x1, out);
  PixelRows::rgbToYuv(out, k.transform, k.offset, x1 - x0);
}

struct ColourConstant {
  float colour[4];
};

void fill(float* out, std::size_t pixels, const float colour[4]) {
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out + 4 * i, colour, 16);
}

void shadeSolidColor(const HostDraw& draw, std::uint32_t, std::uint32_t x0, std::uint32_t x1, float* out) {
  fill(out, x1 - x0, constantOf<ColourConstant>(draw.psConstants[0]).colour);
}

void shadeSolidWhite(const HostDraw&, std::uint32_t, std::uint32_t x0, std::uint32_t x1, float* out) {
  static const float kWhite[4] = {1, 1, 1, 1};
  fill(out, x1 - x0, kWhite);
}

void shadeMaskColor(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  loadSource(draw, y, x0, x1, out);
  PixelRows::alphaTimes(out, constantOf<ColourConstant>(draw.psConstants[0]).colour, x1 - x0);
}

}  // namespace

const HostKernel& copyPass() { return movedKernel<still>(); }
const HostKernel& copyAlphaPass() { return movedKernel<atAlpha>(); }
const HostKernel& copyOffsetPass() { return movedKernel<moved>(); }
const HostKernel& copyOffsetAlphaPass() { return movedKernel<movedAtAlpha>(); }
const HostKernel& copyOffsetClampPass() { return kernelOf<shadeOffsetClamp>(); }
const HostKernel& premultiplyPass() { return kernelOf<shadeOp<PixelRows::premultiply>>(); }
const HostKernel& unpremultiplyPass() { return kernelOf<shadeOp<PixelRows::unpremultiply>>(); }
const HostKernel& opaquePass() { return kernelOf<shadeOp<PixelRows::opaque>>(); }
const HostKernel& clampPremultipliedPass() { return kernelOf<shadeOp<PixelRows::clampPremultiplied>>(); }
const HostKernel& invertAlphaPass() { return kernelOf<shadeOp<PixelRows::invertAlpha>>(); }
const HostKernel& expEncodePass() { return kernelOf<shadeExpEncode>(); }
const HostKernel& logDecodePass() { return kernelOf<shadeLogDecode>(); }
const HostKernel& yuvToRgbPass() { return kernelOf<shadeYuvToRgb>(); }
const HostKernel& rgbToYuvPass() { return kernelOf<shadeRgbToYuv>(); }
const HostKernel& solidColorPass() { return kernelOf<shadeSolidColor, acceptsFill>(); }
const HostKernel& solidWhitePass() { return kernelOf<shadeSolidWhite, acceptsFill>(); }
const HostKernel& maskColorPass() { return kernelOf<shadeMaskColor>(); }

}  // namespace Kernels
