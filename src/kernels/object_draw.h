#pragma once
// Internal: the kernels of the object pipelines (object_draw.cpp): plain,
// and under a camera with the depth merge, lit or not.
#include "platform/gpu/host.h"

namespace Kernels {

const Platform::Gpu::HostKernel& objectTextured();
const Platform::Gpu::HostKernel& objectColoured();
const Platform::Gpu::HostKernel& objectTexturedDepth();
const Platform::Gpu::HostKernel& objectColouredDepth();
const Platform::Gpu::HostKernel& objectTexturedLighting();
const Platform::Gpu::HostKernel& objectColouredLighting();

}  // namespace Kernels
