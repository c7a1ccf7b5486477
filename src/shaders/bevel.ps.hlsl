// Lights one side of the alpha edge and shades the other, on straight
// colour.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float2 step;  // unit vector towards the light
  float depth;
  int sampleNum;
};
Texture2D<float4> source : register(t0);

float alphaAt(float2 p, int2 size) {
  int2 t = int2(floor(p));
  if (any(t < 0) || any(t >= size)) return 0;
  return source.Load(int3(t, 0)).a;
}

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  float4 c = source.Load(int3(position.xy, 0));
  if (c.a < 0.001) return c;
  float s = 0;
  const int n = runtimeBound(sampleNum, size);
  for (int i = 1; i <= n; ++i) s += alphaAt(position.xy + i * step, size) - alphaAt(position.xy - i * step, size);
  return float4(saturate(c.rgb / c.a + s * depth) * c.a, c.a);
}
