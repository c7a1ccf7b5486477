// Writes one pixel of the target, blended with what is there.
#include "pixel_blend.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float4 color;
  int2 pos;
  int blend;
};
RWTexture2D<float4> dst : register(u0);

[numthreads(1, 1, 1)]
void main() {
  uint2 size;
  dst.GetDimensions(size.x, size.y);
  if (inside(pos, size)) dst[pos] = combinePixel(color, dst[pos], runtimeBound(blend, int2(size)));
}
