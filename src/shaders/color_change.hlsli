// The colour-range conversion from the chroma key's key map: inside the
// key range a pixel takes the target colour's chroma and its luma scaled
// by the target's over the source colour's; outside it keeps its own.
#include "bt601.hlsli"
#include "key_erode.hlsli"

cbuffer Constant : register(b0) {
  float afterY;
  float afterU;
  float afterV;
  float beforeY;
  float beforeU;
  float beforeV;
  int range;
  float divie;
  float correct;
};
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> diffmap : register(t1);

float4 convertColor(float4 c, float4 m, float k) {
  float y = dot(c.rgb / c.a, kLuma);
  float2 uv = m.yz;
  float s = m.x * correct;
  if (s > 0 && s < 1) uv = clamp((uv - float2(beforeU, beforeV)) / s + float2(beforeU, beforeV), -0.5, 0.5);
  float target = y * afterY / max(y, beforeY);
  float3 yuv = float3(target + k * (y - target), float2(afterU, afterV) + k * (uv - float2(afterU, afterV)));
  return float4(fromYCbCr(yuv) * c.a, c.a);
}
