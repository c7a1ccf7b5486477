// The blend modes, composed against a copy of the target. s is the source
// texel and d the destination, both premultiplied; v is the opacity.
// Modes 1 to 12 give the colour with the source's alpha, times v; 20 to 23
// the finished pixel; 0 and every other number s * v. keep is false where
// the pixel is to be discarded.

#include "bt601.hlsli"

// Colour over its alpha; nothing where there is no alpha.
float3 straight(float4 c) { return c.a != 0 ? c.rgb / c.a : float3(0, 0, 0); }

float4 blendPixel(int mode, float4 s, float4 d, float v, out bool keep) {
  keep = true;
  float3 S = s.rgb;
  float a = s.a;
  float3 D = d.rgb;
  if (mode >= 1 && mode <= 12) {
    if (a < 0.001) {
      keep = false;
      return float4(0, 0, 0, 0);
    }
    float3 c;
    switch (mode) {
      case 1: c = D * a + S; break;
      case 2: c = D * a - S; break;
      case 3: c = D * S; break;
      case 4: c = D * (a - S) + S; break;
      case 5: c = D < 0.5 ? 2 * D * S : 2 * (D * (a - S) + S) - a; break;
      case 6: c = max(S, a * D); break;
      case 7: c = min(S, a * D); break;
      case 8: c = fromYCbCr(float3(toYCbCr(S).x, toYCbCr(a * D).yz)); break;
      case 9: c = fromYCbCr(float3(toYCbCr(a * D).x, toYCbCr(S).yz)); break;
      case 10: c = clamp(D * a + S - a, 0, a); break;
      case 11: c = clamp(D * a + 2 * S - a, 0, a); break;
      default: c = abs(D * a - S); break;
    }
    return float4(c, a) * v;
  }
  float4 sv = s * v;
  if (mode == 20) return min(sv.a + d.a, 1) * float4(straight(sv + d), 1);
  if (mode == 21) return min(sv.a + d.a, 1) * float4(straight(sv + d * (1 - sv.a)), 1);
  if (mode == 22) return max(d.a, sv.a) * float4(straight(sv + d), 1);
  if (mode == 23) return max(d.a - sv.a, 0) * float4(straight(d), 1);
  return sv;
}
