#pragma once
// The CPU bodies of the scripts' single-pixel operations: one pixel
// written into an image, or copied from another place, blended with what
// is there (put_pixel, copy_pixel, copy_pixel_within).
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& putPixelPass();
const Platform::Gpu::HostKernel& copyPixelPass();
const Platform::Gpu::HostKernel& copyPixelWithinPass();

}  // namespace Kernels
