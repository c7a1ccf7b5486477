// Copies one pixel of another image into the target.
#include "pixel_blend.hlsli"

cbuffer Constant : register(b0) {
  int2 dstPos;
  int2 srcPos;
  int blend;
};
RWTexture2D<float4> dst : register(u0);
RWTexture2D<float4> src : register(u1);

[numthreads(1, 1, 1)]
void main() { dst[dstPos] = combinePixel(src[srcPos], dst[dstPos], blend); }
