#include "system/curve.h"

#include <algorithm>
#include <cmath>

namespace System {

double solveBezierParameter(double x0, double x1, double x2, double x3, double x, double tolerance) {
  const double range = x3 - x0;
  if (range <= 0.0) return 0.5;
  const double a = std::clamp((x1 - x0) / range, 0.0, 1.0);
  const double b = std::clamp((x2 - x0) / range, 0.0, 1.0);
  const double target = std::clamp((x - x0) / range, 0.0, 1.0);
  double t = target;
  for (int i = 0; i < 64; ++i) {
    const double u = 1.0 - t;
    const double f = 3.0 * a * t * u * u + 3.0 * b * t * t * u + t * t * t - target;
    if (std::fabs(f) < tolerance) break;
    const double d = a * (9.0 * t * t - 12.0 * t + 3.0) + b * (6.0 * t - 9.0 * t * t) + 3.0 * t * t;
    if (d == 0.0) break;
    t -= f / d;
  }
  return t;
}

namespace {
double distance(const Point3& a, const Point3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
}  // namespace

void interpolatePoint(double t, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3, Point3& out) {
  const double r = distance(p1, p0);
  const double u = distance(p2, p1);
  const double w = distance(p3, p2);
  if (u == 0.0) {
    out = p1;
    return;
  }
  const double s = 1.0 - t;
  const double w0 = s * s * s, w1 = 3.0 * s * s * t, w2 = 3.0 * s * t * t, w3 = t * t * t;
  auto axis = [&](double Point3::*c) {
    const double c1 = p1.*c + ((p2.*c - p1.*c) * r + (p1.*c - p0.*c) * u) / (2.0 * (u + r));
    const double c2 = p2.*c - ((p3.*c - p2.*c) * u + (p2.*c - p1.*c) * w) / (2.0 * (w + u));
    return w0 * p1.*c + w1 * c1 + w2 * c2 + w3 * p2.*c;
  };
  out = {axis(&Point3::x), axis(&Point3::y), axis(&Point3::z)};
}

double smoothMiddle(double a, double b, double c) {
  const double d = (b - c) * (b - c) + (a - b) * (a - b);
  const double e = (c - a) * (c - a) + d;
  if (e < 1.0) return b;
  return b + 0.5 * d * (c - a) / e;
}

}  // namespace System
