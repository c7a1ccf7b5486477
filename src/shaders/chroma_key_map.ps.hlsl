// The chroma key's key map: the pixel's distance from the key hue (on the
// circle) and saturation beyond the ranges gives k; s is how far its
// saturation is from the key's, relative to it.
#include "chroma_key.hlsli"

static const float kPi = 3.14159265;

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = texture0.Load(int3(position.xy, 0));
  if (c.a < 0.001) return float4(0, 0, 0, 0);
  float3 yuv = toYCbCr(c.rgb / c.a);
  float saturation = length(yuv.yz);
  // A grey pixel has the hue 0.
  float h = (saturation > 0 ? atan2(yuv.z, yuv.y) / kPi : 0) - keyH;
  float dh = abs(h) < 1 ? abs(h) : 2 - abs(h);
  float dH = max(0, dh - lenH);
  float dS = max(0, abs(saturation - keyS) - lenS);
  float k = min(1, 8 * (dH + dS));
  float s = max(abs(keyS - saturation) / keyS, 8 * dH);
  return float4(s, yuv.y, yuv.z, k);
}
