// The border blur's passes; constants in the shader list's shared buffer.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int2 range;     // horizontal, vertical
  float2 divive;  // 1 / (2 range + 1) per axis
};
Texture2D<float4> source : register(t0);
Texture2D<float4> mask : register(t1);

// The mean alpha along one axis, transparent outside; colour 0.
float4 alphaBox(float4 position, int2 axis) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy);
  int r = runtimeBound(dot(range, axis), size);
  float sum = 0;
  for (int i = -r; i <= r; ++i) {
    int2 q = p + axis * i;
    if (all(q >= 0) && all(q < size)) sum += source.Load(int3(q, 0)).a;
  }
  return float4(0, 0, 0, sum * dot(divive, axis));
}
