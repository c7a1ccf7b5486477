// Footprint sampling: the source around position c (pixels) over a
// footprint of e pixels per axis. Up to 1.05 pixels one sample; beyond, the
// mean of an even grid of n samples per axis (n grows with the footprint,
// at most 16).
#ifndef FOOTPRINT_HLSLI
#define FOOTPRINT_HLSLI
#include "runtime_bound.hlsli"

int2 footprintSteps(float2 e) { return int2(trunc(min(abs(e) * 0.5 + 1.5, 16))); }

float4 footprintGrid(Texture2D<float4> source, SamplerState s, float2 c, float2 e, int2 n) {
  float2 size;
  source.GetDimensions(size.x, size.y);
  float2 step = e / n;
  float2 first = c - e * 0.5 + step * 0.5;
  float4 sum = float4(0, 0, 0, 0);
  for (int y = 0; y < n.y; ++y) {
    for (int x = 0; x < n.x; ++x) sum += source.SampleLevel(s, (first + step * float2(x, y)) / size, 0);
  }
  return sum / (n.x * n.y);
}

float4 footprintSample(Texture2D<float4> source, SamplerState s, float2 c, float2 e) {
  float2 size;
  source.GetDimensions(size.x, size.y);
  e = runtimeBound(e, int2(size));  // a footprint may come from the constants alone
  if (all(abs(e) < 1.05)) return source.SampleLevel(s, c / size, 0);
  return footprintGrid(source, s, c, e, footprintSteps(e));
}
#endif
