// The light filter's box passes over a window of 2 range + 1 texels from
// p + first along one axis (transparent outside), in `color` when they sum
// alphas.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float4 color;
  int range;
  float divive;
  int first;  // of the expanding passes' window: -2 range, or where a cut output keeps its middle
};
Texture2D<float4> source : register(t0);

float4 windowTexel(int2 p, int2 size) {
  if (any(p < 0) || any(p >= size)) return float4(0, 0, 0, 0);
  return source.Load(int3(p, 0));
}

// The sum of the window's texels.
float4 boxSum(float4 position, int2 axis, int first) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy) + axis * first;
  float4 sum = float4(0, 0, 0, 0);
  const int r = runtimeBound(range, size);
  for (int i = 0; i <= 2 * r; ++i) sum += windowTexel(p + axis * i, size);
  return sum;
}
