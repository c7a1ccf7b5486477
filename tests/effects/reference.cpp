#include "reference.h"

#include <algorithm>
#include <cmath>

namespace EffectsTesting {

namespace {

Rgba texel(const Picture& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {0, 0, 0, 0};
  const float* p = image.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Linear filtering with transparent borders; t in texels.
Rgba bilinear(const Picture& image, float tx, float ty) {
  const float fx = tx - 0.5f, fy = ty - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float wx = fx - x0, wy = fy - y0;
  Rgba r{};
  const Rgba a = texel(image, x0, y0), b = texel(image, x0 + 1, y0), c = texel(image, x0, y0 + 1),
             d = texel(image, x0 + 1, y0 + 1);
  for (int k = 0; k < 4; ++k)
    r[k] = (a[k] * (1 - wx) + b[k] * wx) * (1 - wy) + (c[k] * (1 - wx) + d[k] * wx) * wy;
  return r;
}

float luma(const float c[3]) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }
float cb(const float c[3]) { return -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2]; }
float cr(const float c[3]) { return 0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]; }
void fromYCbCr(float y, float u, float v, float out[3]) {
  out[0] = y + 1.402f * v;
  out[1] = y - 0.344f * u - 0.714f * v;
  out[2] = y + 1.772f * u;
}

}  // namespace

Sample sampleAt(const Picture& image, const Placement& p, std::int32_t frameWidth,
                             std::int32_t frameHeight, std::int32_t px, std::int32_t py, std::int32_t maxGrid) {
  const float a = p.rotation * 0.017453292f, c = std::cos(a), s = std::sin(a);
  // Frame offset to texel coordinates: undo the position, the rotation,
  // the scale and the centre.
  const auto toTexel = [&](float fx, float fy, bool direction) {
    const float qx = fx - (direction ? 0 : p.x), qy = fy - (direction ? 0 : p.y);
    const float rx = qx * c + qy * s, ry = -qx * s + qy * c;
    const float vx = rx / p.scaleX + (direction ? 0 : p.cx), vy = ry / p.scaleY + (direction ? 0 : p.cy);
    return std::array<float, 2>{vx + (direction ? 0 : image.width * 0.5f), vy + (direction ? 0 : image.height * 0.5f)};
  };
  const auto t = toTexel(px + 0.5f - frameWidth * 0.5f, py + 0.5f - frameHeight * 0.5f, false);
  const float margin = 0.05f / std::min(p.scaleX, p.scaleY);
  const float edges[4] = {t[0], image.width - t[0], t[1], image.height - t[1]};
  for (float e : edges) {
    if (e < -margin) return {};
    if (std::fabs(e) <= margin) return {Sample::kEdge, {}};
  }
  const auto dx = toTexel(1, 0, true), dy = toTexel(0, 1, true);
  const float fx = std::fabs(dx[0]) + std::fabs(dy[0]), fy = std::fabs(dx[1]) + std::fabs(dy[1]);
  if (fx < 1.05f && fy < 1.05f) return {Sample::kInside, bilinear(image, t[0], t[1])};
  const int nx = std::clamp(static_cast<int>(fx * 0.5f + 1.5f), 1, maxGrid);
  const int ny = std::clamp(static_cast<int>(fy * 0.5f + 1.5f), 1, maxGrid);
  const float sx[2] = {dx[0] / nx, dx[1] / nx}, sy[2] = {dy[0] / ny, dy[1] / ny};
  const float first[2] = {t[0] - (dx[0] + dy[0]) * 0.5f + (sx[0] + sy[0]) * 0.5f,
                          t[1] - (dx[1] + dy[1]) * 0.5f + (sx[1] + sy[1]) * 0.5f};
  Rgba sum{};
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Rgba v = bilinear(image, first[0] + sx[0] * i + sy[0] * j, first[1] + sx[1] * i + sy[1] * j);
      for (int k = 0; k < 4; ++k) sum[k] += v[k];
    }
  for (float& v : sum) v /= static_cast<float>(nx * ny);
  return {Sample::kInside, sum};
}

Rgba blendOver(std::int32_t mode, const Rgba& s, const Rgba& d, float v) {
  const float a = s[3];
  if (mode < 1 || mode > 12) {
    Rgba r;
    for (int k = 0; k < 4; ++k) r[k] = s[k] * v + d[k] * (1 - a * v);
    return r;
  }
  if (a < 0.001f) return d;
  const float S[3] = {s[0], s[1], s[2]}, D[3] = {d[0], d[1], d[2]};
  const float aD[3] = {a * D[0], a * D[1], a * D[2]};
  float out[3];
  if (mode == 8) fromYCbCr(luma(S), cb(aD), cr(aD), out);
  if (mode == 9) fromYCbCr(luma(aD), cb(S), cr(S), out);
  for (int k = 0; k < 3; ++k) {
    const float Dk = D[k], Sk = S[k];
    switch (mode) {
      case 1: out[k] = Dk * a + Sk; break;
      case 2: out[k] = Dk * a - Sk; break;
      case 3: out[k] = Dk * Sk; break;
      case 4: out[k] = Dk * (a - Sk) + Sk; break;
      case 5: out[k] = Dk < 0.5f ? 2 * Dk * Sk : 2 * (Dk * (a - Sk) + Sk) - a; break;
      case 6: out[k] = std::max(Sk, a * Dk); break;
      case 7: out[k] = std::min(Sk, a * Dk); break;
      case 10: out[k] = std::clamp(Dk * a + Sk - a, 0.0f, a); break;
      case 11: out[k] = std::clamp(Dk * a + 2 * Sk - a, 0.0f, a); break;
      case 12: out[k] = std::fabs(Dk * a - Sk); break;
      default: break;
    }
  }
  Rgba r;
  for (int k = 0; k < 3; ++k) r[k] = out[k] * v + d[k] * (1 - a * v);
  r[3] = a * v + d[3] * (1 - a * v);
  return r;
}

}  // namespace EffectsTesting
