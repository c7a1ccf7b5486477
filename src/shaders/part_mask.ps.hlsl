// The partial filter's composition: the filtered frame, moved by its
// offset, as the colour; the luminance of the mask, placed, turned and
// sized on the frame, as the second output's alpha that weights the mix
// with the frame (dual-source blending). Outside the mask it is zero.
#include "load_moved.hlsli"

cbuffer Constant : register(b0) {
  int2 offset;
  float2 offsetMask;
  float2 inverseMaskSize;
  float angleS;
  float angleC;
};
Texture2D<float4> filtered : register(t0);
Texture2D<float4> mask : register(t1);
SamplerState sampler0 : register(s0);

struct Output {
  float4 colour : SV_Target0;
  float4 weight : SV_Target1;
};

Output main(float4 position : SV_Position) {
  Output output;
  output.colour = loadOrTransparent(filtered, int2(position.xy) + offset);
  const float2 q = position.xy + offsetMask;
  const float2 uv = float2((q.x * angleC + q.y * angleS) * inverseMaskSize.x + 0.5,
                           (-q.x * angleS + q.y * angleC) * inverseMaskSize.y + 0.5);
  const float4 m = mask.Sample(sampler0, uv);
  output.weight = float4(0, 0, 0, dot(m.rgb, float3(0.299, 0.587, 0.114)));
  return output;
}
