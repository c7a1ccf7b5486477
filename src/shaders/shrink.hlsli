// The mean of `step` pixels along one axis from p * step + offset on,
// clamped to the image.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int step;
  int offset;
};
Texture2D<float4> source : register(t0);

float4 shrink(float4 position, int2 axis) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy);
  int first = dot(p, axis) * step + offset;
  int last = dot(size, axis) - 1;
  float4 sum = float4(0, 0, 0, 0);
  const int n = runtimeBound(step, size);
  for (int i = 0; i < n; ++i) sum += source.Load(int3(p * (1 - axis) + axis * clamp(first + i, 0, last), 0));
  return step > 0 ? sum / step : sum;
}
