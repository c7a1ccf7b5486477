#pragma once
// Internal: the kernels of the plain object pipeline (object_draw.cpp).
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& objectTextured();
const Platform::Gpu::HostKernel& objectColoured();

}  // namespace Kernels
