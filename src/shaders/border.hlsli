// The band of the border: a cone-weighted sum of the source's alpha around
// each pixel, eased so that it becomes opaque once the sum reaches `limit`.
// The direct shaders load the taps; the sampled ones read a wider grid
// bilinearly (normalised coordinates, sampler at s0), from the downscaled
// source or the source itself.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float4 color;
  float2 offset;
  float2 step;
  float2 ratio;
  int range;
  float inverseRange;
  float limit;
};
Texture2D<float4> source : register(t0);
Texture2D<float4> pattern : register(t1);
SamplerState linearSampler : register(s0);

float cone(int dx, int dy) { return 1 - min(sqrt(float(dx * dx + dy * dy)) * inverseRange, 1); }

float eased(float s) {
  float k = saturate(s / limit);
  return k * k * (3 - 2 * k);
}

float directCoverage(float4 position) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(floor(position.xy + offset));  // floor: left of the source too
  const int r = runtimeBound(range, size);
  float s = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx < r; ++dx) {
      int2 q = p + int2(dx, dy);
      if (all(q >= 0) && all(q < size)) s += source.Load(int3(q, 0)).a * cone(dx, dy);
    }
  return eased(s);
}

float sampledCoverage(float4 position) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  const int r = runtimeBound(range, size);
  float2 p = position.xy * ratio + offset;
  float s = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx < r; ++dx)
      s += source.SampleLevel(linearSampler, p + float2(dx + r, dy + r) * step, 0).a * cone(dx, dy);
  return eased(s);
}

// The pattern tiled from the band's top-left corner.
float4 patternTexel(float4 position) {
  int2 size;
  pattern.GetDimensions(size.x, size.y);
  return pattern.Load(int3(int2(position.xy) % size, 0));
}
