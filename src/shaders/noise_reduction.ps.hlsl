// Pulls each pixel towards the neighbours that differ from it by less than
// twice the limit; a semi-transparent pair moves by at most its alpha.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int range;
  float level;
  float limit;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy);
  float4 c = source.Load(int3(p, 0));
  if (c.a < 0.001) return c;
  float3 sum = float3(0, 0, 0);
  const int r = runtimeBound(range, size);
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      int2 q = p + int2(dx, dy);
      float4 n = all(q >= 0) && all(q < size) ? source.Load(int3(q, 0)) : float4(0, 0, 0, 0);
      float3 d = n.rgb - c.rgb;
      float3 f = max(abs(d) - 2 * max(abs(d) - limit, 0), 0);
      sum += sign(d) * min(f, min(c.a, n.a));
    }
  return float4(c.rgb + sum * level, c.a);
}
