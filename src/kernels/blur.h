#pragma once
// Internal: the kernels of the blur's box passes (blur.cpp).
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& blurVerticalExpand();
const Platform::Gpu::HostKernel& blurHorizontalExpand();
const Platform::Gpu::HostKernel& blurVerticalZero();
const Platform::Gpu::HostKernel& blurHorizontalZero();
const Platform::Gpu::HostKernel& blurVerticalClamp();
const Platform::Gpu::HostKernel& blurHorizontalClamp();

}  // namespace Kernels
