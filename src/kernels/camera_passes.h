#pragma once
// Internal: what is drawn under a camera (camera_passes.cpp). The depth
// and transparency merge that the camera's object shaders run on their
// rasterizer-ordered images (u1 depth, u2 transparent layer, u3 its depth,
// and for a lit camera u4 and u5, the normals of each), and the lighting
// pass over the stored normals.
#include <cstdint>

#include "platform/gpu/host.h"

namespace Kernels {

// The merge's images are bound, in formats it stores as the device does,
// cover the drawn area and share no memory with each other or with what
// else the draw binds.
bool acceptsDepthImages(const Platform::Gpu::HostDraw& draw, bool lighting);

// mergeDepth of depth_merge.hlsli at pixel (x, y) whose window depth is z:
// false when the fragment is not drawn (hidden, or merged into the
// transparent layer), else the colour to put over the frame in result.
// normal: the world normal with the shine in w, for a lit camera.
bool mergeDepth(const Platform::Gpu::HostDraw& draw, bool lighting, float depthScale, std::uint32_t x,
                std::uint32_t y, float z, const float colour[4], const float normal[4], float result[4]);

const Platform::Gpu::HostKernel& lightingPass();

}  // namespace Kernels
