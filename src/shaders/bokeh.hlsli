// The lens blur's gathers: every output pixel is the mean of the source
// under an n x n aperture, each tap weighted by the aperture mask's alpha
// (mask rows run upwards through the image). The direct gathers load
// texels around p = position + offset; the sampled one reads a downscaled
// source bilinearly at normalised coordinates (sampler at s0). A mask that
// weighs nothing leaves the aperture's centre tap, never 0 / 0.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float2 offset;
  float2 step;
  float2 ratio;
  int sampleNum;
};
Texture2D<float4> source : register(t0);
Texture2D<float4> aperture : register(t1);
SamplerState linearSampler : register(s0);

float4 directGather(float4 position, bool clampEdge) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(floor(position.xy + offset + 0.5));
  float4 sum = float4(0, 0, 0, 0);
  float total = 0;
  const int n = runtimeBound(sampleNum, size);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float w = aperture.Load(int3(i, j, 0)).a;
      if (w <= 0) continue;
      int2 q = int2(p.x + i, p.y - 1 - j);
      if (clampEdge) {
        q = clamp(q, int2(0, 0), size - 1);
      } else if (any(q < 0) || any(q >= size)) {
        total += w;
        continue;
      }
      sum += source.Load(int3(q, 0)) * w;
      total += w;
    }
  if (total > 0) return sum / total;
  int2 c = int2(p.x + sampleNum / 2, p.y - 1 - sampleNum / 2);
  if (clampEdge) return source.Load(int3(clamp(c, int2(0, 0), size - 1), 0));
  return any(c < 0) || any(c >= size) ? float4(0, 0, 0, 0) : source.Load(int3(c, 0));
}

float4 sampledGather(float4 position) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  float2 p = position.xy * ratio + offset;
  float4 sum = float4(0, 0, 0, 0);
  float total = 0;
  const int n = runtimeBound(sampleNum, size);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float w = aperture.Load(int3(i, j, 0)).a;
      if (w <= 0) continue;
      sum += source.SampleLevel(linearSampler, float2(p.x + i * step.x, p.y - (j + 1) * step.y), 0) * w;
      total += w;
    }
  if (total > 0) return sum / total;
  float2 c = float2(p.x + (sampleNum - 1) * 0.5 * step.x, p.y - (sampleNum + 1) * 0.5 * step.y);
  return source.SampleLevel(linearSampler, c, 0);
}
