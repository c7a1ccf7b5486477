#pragma once
// The CPU bodies of the filters built on the blur and of the other image
// filters (the shaders of the same names): the light filter's box passes,
// the border blur's, the bright part and the glow's rays, diffusion, the
// directional and radial blurs; the border, bevel, edge and sharpen
// passes; noise, noise reduction, mosaic and deinterlacing.
#include "platform/gpu/host.h"

namespace Kernels {

using Platform::Gpu::HostKernel;

const HostKernel& lightHorizontal();
const HostKernel& lightHorizontalExpand();
const HostKernel& lightVerticalAlpha();
const HostKernel& lightVerticalExpandAlpha();
const HostKernel& lightVerticalInverseAlpha();
const HostKernel& borderBlurHorizontal();
const HostKernel& borderBlurVertical();
const HostKernel& borderBlurFade();
const HostKernel& borderBlurCombine();
const HostKernel& extractLight();
const HostKernel& diffusion();
const HostKernel& glowRay();
const HostKernel& directionBlur();

const HostKernel& borderDirectColor();
const HostKernel& borderDirectPattern();
const HostKernel& borderSampledColor();
const HostKernel& borderSampledPattern();
const HostKernel& bevel();
const HostKernel& edgeAlpha();
const HostKernel& edgeColor();
const HostKernel& edgeLuminance();
const HostKernel& sharpen();

const HostKernel& noise();
const HostKernel& noiseReduction();
const HostKernel& mosaicBlock();
const HostKernel& deinterlace();
const HostKernel& radialBlur();

}  // namespace Kernels
