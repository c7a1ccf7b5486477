// Copies one pixel of the target to another place of it.
#include "pixel_blend.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int2 dstPos;
  int2 srcPos;
  int blend;
};
RWTexture2D<float4> dst : register(u0);

[numthreads(1, 1, 1)]
void main() {
  uint2 size;
  dst.GetDimensions(size.x, size.y);
  if (!inside(dstPos, size)) return;
  float4 c = float4(0, 0, 0, 0);
  if (inside(srcPos, size)) c = dst[srcPos];
  dst[dstPos] = combinePixel(c, dst[dstPos], runtimeBound(blend, int2(size)));
}
