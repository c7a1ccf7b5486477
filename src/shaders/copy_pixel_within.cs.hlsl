// Copies one pixel of the target to another place of it.
#include "pixel_blend.hlsli"

cbuffer Constant : register(b0) {
  int2 dstPos;
  int2 srcPos;
  int blend;
};
RWTexture2D<float4> dst : register(u0);

[numthreads(1, 1, 1)]
void main() { dst[dstPos] = combinePixel(dst[srcPos], dst[dstPos], blend); }
