// Red, green and blue read at their own offsets (linear, transparent
// border), blended with the unshifted texel by `alpha`; mode 0 also
// multiplies the colour by the mean alpha of the three reads.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float2 inverseSize;
  float2 offset;
  float2 offsetR;
  float2 offsetG;
  float2 offsetB;
  float alpha;
  int mode;
};
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  texture0.GetDimensions(size.x, size.y);
  float2 q = position.xy + offset;
  float2 uv = q * inverseSize;
  float4 r = texture0.SampleLevel(sampler0, uv + offsetR, 0);
  float4 g = texture0.SampleLevel(sampler0, uv + offsetG, 0);
  float4 b = texture0.SampleLevel(sampler0, uv + offsetB, 0);
  float a = (r.a + g.a + b.a) / 3;
  float3 rgb = float3(r.r, g.g, b.b);
  if (runtimeBound(mode, size) == 0) rgb *= a;
  float4 shifted = float4(rgb, a);
  int2 p = int2(floor(q));
  float4 src = all(p >= 0) && all(p < size) ? texture0.Load(int3(p, 0)) : float4(0, 0, 0, 0);
  return src + (shifted - src) * alpha;
}
