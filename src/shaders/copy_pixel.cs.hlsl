// Copies one pixel of another image into the target.
#include "pixel_blend.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int2 dstPos;
  int2 srcPos;
  int blend;
};
RWTexture2D<float4> dst : register(u0);
RWTexture2D<float4> src : register(u1);

[numthreads(1, 1, 1)]
void main() {
  uint2 dstSize, srcSize;
  dst.GetDimensions(dstSize.x, dstSize.y);
  src.GetDimensions(srcSize.x, srcSize.y);
  if (!inside(dstPos, dstSize)) return;
  float4 c = float4(0, 0, 0, 0);
  if (inside(srcPos, srcSize)) c = src[srcPos];
  dst[dstPos] = combinePixel(c, dst[dstPos], runtimeBound(blend, int2(dstSize)));
}
