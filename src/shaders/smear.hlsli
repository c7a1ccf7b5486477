// A smear along one direction: forward samples at p + i step for i = 0 ...
// sampleNum - 1, backward ones at p - i step stepRatio for i = 1 ...
// sampleNum - 1, each weighed by weight(i) (defined by the includer) and
// read at the texel under it (transparent outside); the weighted mean.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float2 offset;
  float2 step;
  float stepRatio;
  int sampleNum;
};
Texture2D<float4> source : register(t0);

float4 smearTexel(float2 p, int2 size) {
  int2 t = int2(floor(p));
  if (any(t < 0) || any(t >= size)) return float4(0, 0, 0, 0);
  return source.Load(int3(t, 0));
}

float weight(int i);

float4 smear(float4 position) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  float2 p = position.xy + offset;
  float4 sum = weight(0) * smearTexel(p, size);
  float total = weight(0);
  const int n = runtimeBound(sampleNum, size);
  for (int i = 1; i < n; ++i) {
    float w = weight(i);
    sum += w * (smearTexel(p + i * step, size) + smearTexel(p - i * step * stepRatio, size));
    total += 2 * w;
  }
  return total > 0 ? sum / total : float4(0, 0, 0, 0);
}
