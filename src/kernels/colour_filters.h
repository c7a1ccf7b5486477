#pragma once
// The CPU bodies of the colour filters' and keys' passes (the shaders of
// the same names): colour correction and shift, monochrome, gradation,
// the inversions, saturate, the luminance mask; the colour-range change,
// the colour, chroma and luminance keys.
#include "platform/gpu/host.h"

namespace Kernels {

using Platform::Gpu::HostKernel;

const HostKernel& colorCorrection();
const HostKernel& colorShift();
const HostKernel& monochrome();
const HostKernel& gradation();
const HostKernel& invertLuminanceHue();
const HostKernel& invertFlip();
const HostKernel& saturatePass();
const HostKernel& luminanceMask();

const HostKernel& colorChange();
const HostKernel& colorChangeErode();
const HostKernel& colorKeyMask();
const HostKernel& colorKeyErode();
const HostKernel& chromaKeyMap();
const HostKernel& chromaKeyCombine();
const HostKernel& chromaKeyCombineErode();
const HostKernel& luminanceKey();

}  // namespace Kernels
