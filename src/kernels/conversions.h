#pragma once
// The CPU bodies of the one-texel passes: decoded frames into the working
// format (yuv_to_rgb, premultiply, opaque, copy), frames back to output
// formats (rgb_to_yuv, unpremultiply), copies moved and at an opacity,
// solid fills and the small colour steps of the filters.
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& copyPass();
const Platform::Gpu::HostKernel& copyAlphaPass();
const Platform::Gpu::HostKernel& copyOffsetPass();
const Platform::Gpu::HostKernel& copyOffsetAlphaPass();
const Platform::Gpu::HostKernel& copyOffsetClampPass();
const Platform::Gpu::HostKernel& premultiplyPass();
const Platform::Gpu::HostKernel& unpremultiplyPass();
const Platform::Gpu::HostKernel& opaquePass();
const Platform::Gpu::HostKernel& clampPremultipliedPass();
const Platform::Gpu::HostKernel& invertAlphaPass();
const Platform::Gpu::HostKernel& expEncodePass();
const Platform::Gpu::HostKernel& logDecodePass();
const Platform::Gpu::HostKernel& yuvToRgbPass();
const Platform::Gpu::HostKernel& rgbToYuvPass();
const Platform::Gpu::HostKernel& solidColorPass();
const Platform::Gpu::HostKernel& solidWhitePass();
const Platform::Gpu::HostKernel& maskColorPass();

}  // namespace Kernels
