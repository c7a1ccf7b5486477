// The colour key's mask: 0 for pixels inside all three ranges around the
// key (and for transparent ones), else 1; a difference that reaches its
// range is outside.
#include "color_key.hlsli"

Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = texture0.Load(int3(position.xy, 0));
  if (c.a < 0.001) return float4(0, 0, 0, 0);
  float3 outside = step(len, abs(toYCbCr(c.rgb / c.a) - key));
  return float4(0, 0, 0, min(1, outside.x + outside.y + outside.z));
}
