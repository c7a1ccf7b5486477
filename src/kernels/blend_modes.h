#pragma once
// The blend modes of the object shaders, composed against a copy of the
// target: s the source texel and d the destination, both premultiplied; v
// the opacity. Modes 1 to 12 give the colour with the source's alpha,
// times v (keep false where the source has no alpha to speak of); 20 to 23
// the finished pixel; 0 and every other number s * v.
#include <algorithm>
#include <cmath>

namespace Kernels {

struct Rgb {
  float r, g, b;
};

inline Rgb toYCbCr(const Rgb& c) {
  return {c.r * 0.299f + c.g * 0.587f + c.b * 0.114f, c.r * -0.169f + c.g * -0.331f + c.b * 0.5f,
          c.r * 0.5f + c.g * -0.419f + c.b * -0.081f};
}

inline Rgb fromYCbCr(const Rgb& y) {
  return {y.r + 1.402f * y.b, y.r - 0.344f * y.g - 0.714f * y.b, y.r + 1.772f * y.g};
}

// Colour over its alpha; nothing where there is no alpha.
inline void straight(const float c[4], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = c[3] != 0 ? c[i] / c[3] : 0.0f;
}

inline float modeChannel(int mode, float S, float D, float a) {
  switch (mode) {
    case 1: return D * a + S;
    case 2: return D * a - S;
    case 3: return D * S;
    case 4: return D * (a - S) + S;
    case 5: return D < 0.5f ? 2 * D * S : 2 * (D * (a - S) + S) - a;
    case 6: return std::max(S, a * D);
    case 7: return std::min(S, a * D);
    case 10: return std::clamp(D * a + S - a, 0.0f, a);
    case 11: return std::clamp(D * a + 2 * S - a, 0.0f, a);
    default: return std::fabs(D * a - S);
  }
}

inline void blendPixel(int mode, const float s[4], const float d[4], float v, bool& keep, float out[4]) {
  keep = true;
  const float a = s[3];
  if (mode >= 1 && mode <= 12) {
    if (a < 0.001f) {
      keep = false;
      out[0] = out[1] = out[2] = out[3] = 0;
      return;
    }
    float c[3];
    if (mode == 8 || mode == 9) {
      const Rgb S = toYCbCr({s[0], s[1], s[2]}), D = toYCbCr({a * d[0], a * d[1], a * d[2]});
      const Rgb mixed = mode == 8 ? fromYCbCr({S.r, D.g, D.b}) : fromYCbCr({D.r, S.g, S.b});
      c[0] = mixed.r, c[1] = mixed.g, c[2] = mixed.b;
    } else {
      for (int i = 0; i < 3; ++i) c[i] = modeChannel(mode, s[i], d[i], a);
    }
    for (int i = 0; i < 3; ++i) out[i] = c[i] * v;
    out[3] = a * v;
    return;
  }
  float sv[4];
  for (int i = 0; i < 4; ++i) sv[i] = s[i] * v;
  if (mode >= 20 && mode <= 23) {
    float mix[4], colour[3], alpha;
    if (mode == 20 || mode == 22) {
      for (int i = 0; i < 4; ++i) mix[i] = sv[i] + d[i];
      alpha = mode == 20 ? std::min(sv[3] + d[3], 1.0f) : std::max(d[3], sv[3]);
      straight(mix, colour);
    } else if (mode == 21) {
      for (int i = 0; i < 4; ++i) mix[i] = sv[i] + d[i] * (1 - sv[3]);
      alpha = std::min(sv[3] + d[3], 1.0f);
      straight(mix, colour);
    } else {
      alpha = std::max(d[3] - sv[3], 0.0f);
      straight(d, colour);
    }
    for (int i = 0; i < 3; ++i) out[i] = alpha * colour[i];
    out[3] = alpha;
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = sv[i];
}

}  // namespace Kernels
