// The displacement map's turn method: each corner of the pixel turns about
// the map centre by the angle of the map's red there.
#include "displacement.hlsli"

float4 main(float4 position : SV_Position) : SV_Target {
  float2 pixel = floor(position.xy);
  float2 p = pixel + offset;
  float2 d[4];
  mapCorners(p, d);
  float2 corner[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};
  float2 lo = float2(1e30, 1e30), hi = float2(-1e30, -1e30);
  for (int i = 0; i < 4; ++i) {
    float a = len.x * d[i].x;
    float s = sin(a), c = cos(a);
    float2 q = p + corner[i];
    float2 r = float2(c * q.x - s * q.y, s * q.x + c * q.y);
    lo = min(lo, r);
    hi = max(hi, r);
  }
  return footprintSample(texture0, sampler0, pixel + 0.5 + (lo + hi) * 0.5 - p - 0.5, hi - lo);
}
