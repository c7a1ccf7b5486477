// The chroma key: the key colour's hue and saturation, the ranges around
// them, erosion and the two corrections. The key map holds per pixel
// (spill factor s, U, V, key alpha k); k is 0 inside the key range.
#include "bt601.hlsli"
#include "key_erode.hlsli"

cbuffer Constant : register(b0) {
  float keyH;
  float keyS;
  float lenH;
  float lenS;
  float keyU;
  float keyV;
  int range;
  float divie;
  float correct;
  float transparent;
};
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> diffmap : register(t1);

// The source times the key factor, with the key colour's spill taken out
// of the chroma when the colour correction is on.
float4 combineKey(float4 c, float4 m, float k) {
  float factor = k * min(1, max(m.x, transparent));
  float s = m.x * correct;
  if (s < 0.001 || s >= 1) return c * factor;
  float y = dot(c.rgb / c.a, kLuma);
  float2 uv = clamp((m.yz - float2(keyU, keyV)) / s + float2(keyU, keyV), -0.5, 0.5);
  return float4(fromYCbCr(float3(y, uv)) * c.a, c.a) * factor;
}
