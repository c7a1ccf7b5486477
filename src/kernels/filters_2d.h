#pragma once
// The CPU bodies of the 2-D filters that move, cut or redraw the image
// (the shaders of the same names): the line and fan clips, the
// displacement map, the raster, ripples, the polar transform, the scene
// changes' slices, offsets and random lines, the waveform picture, the
// lens blur's gathers and a camera's transparent layer over the frame.
#include "platform/gpu/host.h"

namespace Kernels {

using Platform::Gpu::HostKernel;

const HostKernel& lineClipEdge();
const HostKernel& lineClipBand();
const HostKernel& angleClipNarrow();
const HostKernel& angleClipWide();

const HostKernel& displacementMove();
const HostKernel& displacementRotate();
const HostKernel& ripple();
const HostKernel& polar();

const HostKernel& rasterHorizontal();
const HostKernel& rasterHorizontalRandom();
const HostKernel& rasterVertical();
const HostKernel& rasterVerticalRandom();

const HostKernel& sceneChangeOffset();
const HostKernel& sceneChangeSlice();
const HostKernel& sceneChangeRandomLine();

const HostKernel& waveBars();
const HostKernel& waveMirrorBars();
const HostKernel& waveLine();

const HostKernel& bokehGatherZero();
const HostKernel& bokehGatherClamp();
const HostKernel& bokehGatherSampled();

const HostKernel& transparentComposite();

}  // namespace Kernels
