#pragma once
// Curve mathematics of easing and smoothing.

namespace System {

struct Point3 {
  double x, y, z;
};

// Parameter t at which the easing curve (x0, x1, x2, x3) reaches x; at most
// 64 Newton steps. 0.5 when the range is empty.
double solveBezierParameter(double x0, double x1, double x2, double x3, double x, double tolerance);
// The point at t on the smooth curve from p1 to p2 through neighbours p0, p3.
void interpolatePoint(double t, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3, Point3& out);
// Smoothed middle of three successive values.
double smoothMiddle(double a, double b, double c);

}  // namespace System
