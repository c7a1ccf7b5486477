// Box sums of the light bloom: 2 range + 1 pixels along one axis, times
// divive; pixels outside the image read as zero.
#include "runtime_bound.hlsli"

Texture2D<float4> source : register(t0);
cbuffer constant0 : register(b0) {
  int range;
  float divive;
};

float4 boxSum(int2 p, int2 axis) {
  uint2 size;
  source.GetDimensions(size.x, size.y);
  float4 sum = float4(0, 0, 0, 0);
  const int r = runtimeBound(range, int2(size));
  for (int i = -r; i <= r; ++i) {
    int2 q = p + axis * i;
    if (all(q >= 0) && all(q < int2(size))) sum += source.Load(int3(q, 0));
  }
  return sum * divive;
}
