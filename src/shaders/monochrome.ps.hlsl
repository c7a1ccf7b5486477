// Each of Y, U and V of the premultiplied colour moves towards the tint's
// (times alpha) by its level.
#include "bt601.hlsli"

cbuffer Constant : register(b0) {
  float4 level;
  float3 yuv;
};
Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = texture0.Load(int3(position.xy, 0));
  float3 y = toYCbCr(c.rgb);
  y += (yuv * c.a - y) * level.xyz;
  return float4(fromYCbCr(y), c.a);
}
