// The displacement map's move and scale methods.
#include "displacement.hlsli"
#include "runtime_bound.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  float2 pixel = floor(position.xy);
  float2 p = pixel + offset;
  float2 d[4];
  mapCorners(p, d);
  float2 lo = min(min(d[0], d[1]), min(d[2], d[3])) * len;
  float2 hi = max(max(d[0], d[1]), max(d[2], d[3])) * len;
  int2 size;
  texture0.GetDimensions(size.x, size.y);
  if (runtimeBound(type, size) == 1) {
    lo *= p;
    hi *= p;
  }
  return footprintSample(texture0, sampler0, pixel + 0.5 + (lo + hi) * 0.5, hi - lo);
}
