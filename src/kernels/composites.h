#pragma once
// The CPU bodies of the composites against the frame: blend modes over a
// copy of the target (blend_compose*), the clipping and partial-filter
// mixes whose weight is a second source (copy_pair, part_mask), and the
// mask images (mask_luminance).
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& blendComposePass();
const Platform::Gpu::HostKernel& blendComposeOffsetPass();
const Platform::Gpu::HostKernel& copyPairPass();
const Platform::Gpu::HostKernel& partMaskPass();
const Platform::Gpu::HostKernel& maskLuminancePass();

}  // namespace Kernels
