#pragma once
// The CPU bodies of the passes that read many texels per pixel along a
// grid: scaled sampling (resize, sample_uv), the averaging shrink passes
// and the light bloom's box sums.
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& resizePass();
const Platform::Gpu::HostKernel& sampleUvPass();
const Platform::Gpu::HostKernel& shrinkHorizontalPass();
const Platform::Gpu::HostKernel& shrinkVerticalPass();
const Platform::Gpu::HostKernel& boxSumHorizontalPass();
const Platform::Gpu::HostKernel& boxSumVerticalPass();

}  // namespace Kernels
