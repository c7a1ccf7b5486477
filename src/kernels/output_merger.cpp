#include "kernels/output_merger.h"

#include <algorithm>

#include "kernels/rows.h"
#include "kernels/texels.h"

namespace Kernels {
namespace {

using Platform::Gpu::Blend;
using Platform::Gpu::BlendOp;
using Platform::Gpu::RenderTargetBlendDesc;

// A factor for colour channel c (3: alpha).
float factor(Blend blend, int c, const float s[4], const float s1[4], const float d[4], const float k[4]) {
  switch (blend) {
    case Blend::Zero: return 0;
    case Blend::One: return 1;
    case Blend::SrcColor: return s[c];
    case Blend::SrcAlpha: return s[3];
    case Blend::InvSrcAlpha: return 1 - s[3];
    case Blend::DestAlpha: return d[3];
    case Blend::InvDestAlpha: return 1 - d[3];
    case Blend::BlendFactor: return k[c];
    case Blend::InvBlendFactor: return 1 - k[c];
    case Blend::Src1Alpha: return s1[3];
    case Blend::InvSrc1Alpha: return 1 - s1[3];
  }
  return 0;
}

void blend(const RenderTargetBlendDesc& rt, const float s[4], const float s1[4], const float d[4], const float k[4],
           float out[4]) {
  for (int c = 0; c < 4; ++c) {
    const bool alpha = c == 3;
    const BlendOp op = alpha ? rt.blendOpAlpha : rt.blendOp;
    if (op == BlendOp::Max) {
      out[c] = std::max(s[c], d[c]);
      continue;
    }
    const float fs = factor(alpha ? rt.srcBlendAlpha : rt.srcBlend, c, s, s1, d, k);
    const float fd = factor(alpha ? rt.destBlendAlpha : rt.destBlend, c, s, s1, d, k);
    out[c] = s[c] * fs + d[c] * fd;
  }
}

bool isOver(const RenderTargetBlendDesc& rt) {
  return rt.blendEnable && rt.srcBlend == Blend::One && rt.destBlend == Blend::InvSrcAlpha &&
         rt.blendOp == BlendOp::Add && rt.srcBlendAlpha == Blend::One && rt.destBlendAlpha == Blend::InvSrcAlpha &&
         rt.blendOpAlpha == BlendOp::Add;
}

const RenderTargetBlendDesc& targetBlend(const Platform::Gpu::HostDraw& draw, std::uint32_t index) {
  return draw.blend.renderTarget[draw.blend.independentBlendEnable ? index : 0];
}

}  // namespace

bool blendsOver(const Platform::Gpu::HostDraw& draw, std::uint32_t index) {
  const RenderTargetBlendDesc& rt = targetBlend(draw, index);
  return isOver(rt) && (rt.renderTargetWriteMask & 15) == 15;
}

bool usesSecondSource(const Platform::Gpu::HostDraw& draw) {
  const RenderTargetBlendDesc& rt = draw.blend.renderTarget[0];
  if (!rt.blendEnable) return false;
  for (Blend b : {rt.srcBlend, rt.destBlend, rt.srcBlendAlpha, rt.destBlendAlpha}) {
    if (b == Blend::Src1Alpha || b == Blend::InvSrc1Alpha) return true;
  }
  return false;
}

void mergeRow(const Platform::Gpu::HostDraw& draw, std::uint32_t index, std::uint32_t y, std::uint32_t x0,
              std::uint32_t x1, const float* colour, const float* second, const std::uint8_t* keep) {
  const HostImage& target = draw.targets[index];
  if (!target || x1 <= x0) return;
  const RenderTargetBlendDesc& rt = targetBlend(draw, index);
  const std::uint8_t mask = rt.renderTargetWriteMask & 15;
  if (target.format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT && mask == 15 && keep == nullptr) {
    auto* row = reinterpret_cast<std::uint16_t*>(target.row(y)) + std::size_t{x0} * 4;
    if (!rt.blendEnable) {
      Rows::floatToHalf(colour, row, std::size_t{x1 - x0} * 4);
      return;
    }
    if (isOver(rt)) {
      Rows::overHalf(colour, row, x1 - x0);
      return;
    }
  }
  static const float kNoSecond[4] = {0, 0, 0, 0};
  for (std::uint32_t x = x0; x < x1; ++x) {
    const std::size_t i = std::size_t{x - x0} * 4;
    if (keep && !keep[x - x0]) continue;
    if (!rt.blendEnable) {
      storeTexel(target, x, y, colour + i, mask);
      continue;
    }
    float d[4], out[4];
    loadTarget(target, x, y, d);
    blend(rt, colour + i, second ? second + i : kNoSecond, d, draw.blendFactor, out);
    storeTexel(target, x, y, out, mask);
  }
}

}  // namespace Kernels
