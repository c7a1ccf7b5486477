#include "media/path_data.h"

#include <cmath>

#include "media/direct2d_service.h"
#include "system/exception.h"

namespace Resource {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The point at an angle on the unit circle, 0 at the top, clockwise.
D2d::Point2F unitPoint(double degrees, double radius = 1.0) {
  const double radians = degrees * kPi / 180.0;
  return {static_cast<float>(radius * std::sin(radians)), static_cast<float>(-radius * std::cos(radians))};
}

// A closed figure through the points.
void closedFigure(PathData& path, const std::vector<D2d::Point2F>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) path.addMoveTo(points[i].x, points[i].y);
    else path.addLineTo(points[i].x, points[i].y);
  }
  path.addClosePath();
}

// Corners on the unit circle, the first at the top; the star puts an inner
// corner between each two.
void polygon(PathData& path, int corners, double strokeScale, double innerRadius = 0) {
  path.boundsLeft = -1;
  path.boundsTop = -1;
  path.boundsWidth = 2;
  path.boundsHeight = 2;
  path.strokeScale = static_cast<float>(strokeScale);
  std::vector<D2d::Point2F> points;
  for (int k = 0; k < corners; ++k) {
    points.push_back(unitPoint(360.0 * k / corners));
    if (innerRadius > 0) points.push_back(unitPoint(360.0 * k / corners + 180.0 / corners, innerRadius));
  }
  closedFigure(path, points);
}

double sinDegrees(double degrees) { return std::sin(degrees * kPi / 180.0); }

}  // namespace

void PathCommandClosePath::applyToSink(const PathTransform& t) const { t.sink->endFigure(D2d::FigureEnd::Closed); }

void PathCommandMoveTo::applyToSink(const PathTransform& t) const {
  t.sink->beginFigure(t.map(x, y), D2d::FigureBegin::Filled);
}

void PathCommandLineTo::applyToSink(const PathTransform& t) const { t.sink->addLine(t.map(x, y)); }

void PathCommandArcTo::applyToSink(const PathTransform& t) const {
  D2d::ArcSegment arc;
  arc.point = t.map(endX, endY);
  arc.size = {static_cast<float>(radiusX * t.scaleX), static_cast<float>(radiusY * t.scaleY)};
  arc.rotationAngle = rotation;
  arc.sweepDirection = clockwise ? D2d::SweepDirection::Clockwise : D2d::SweepDirection::CounterClockwise;
  arc.arcSize = largeArc ? D2d::ArcSize::Large : D2d::ArcSize::Small;
  t.sink->addArc(arc);
}

void PathCommandBezier2To::applyToSink(const PathTransform& t) const {
  t.sink->addQuadraticBezier(t.map(controlX, controlY), t.map(endX, endY));
}

void PathData::addMoveTo(float x, float y) { commands.push_back(std::make_unique<PathCommandMoveTo>(x, y)); }
void PathData::addLineTo(float x, float y) { commands.push_back(std::make_unique<PathCommandLineTo>(x, y)); }

void PathData::addArcTo(float radiusX, float radiusY, float rotation, bool largeArc, float endX, float endY) {
  auto arc = std::make_unique<PathCommandArcTo>();
  arc->endX = endX;
  arc->endY = endY;
  arc->radiusX = radiusX;
  arc->radiusY = radiusY;
  arc->rotation = rotation;
  arc->largeArc = largeArc;
  commands.push_back(std::move(arc));
}

void PathData::addBezier2To(float controlX, float controlY, float endX, float endY) {
  auto bezier = std::make_unique<PathCommandBezier2To>();
  bezier->endX = endX;
  bezier->endY = endY;
  bezier->controlX = controlX;
  bezier->controlY = controlY;
  commands.push_back(std::move(bezier));
}

void PathData::addClosePath() { commands.push_back(std::make_unique<PathCommandClosePath>()); }

std::shared_ptr<D2d::PathGeometry> PathData::createPathGeometry(float x, float y, float width, float height) const {
  constexpr const char* kPlace = "Resource::PathData::createPathGeometry";
  std::shared_ptr<D2d::PathGeometry> path;
  System::checkHresult(Media::Direct2DService::Get()->factory->createPathGeometry(&path),
                       "Direct2DService::Get().factory->CreatePathGeometry", kPlace);
  std::shared_ptr<D2d::GeometrySink> sink;
  System::checkHresult(path->open(&sink), "path->Open", kPlace);
  PathTransform transform{sink.get(), 0, 0, static_cast<double>(width) / boundsWidth,
                          static_cast<double>(height) / boundsHeight};
  transform.offsetX = x - boundsLeft * transform.scaleX;
  transform.offsetY = y - boundsTop * transform.scaleY;
  for (const auto& command : commands) command->applyToSink(transform);
  System::checkHresult(sink->close(), "slink->Close", kPlace);
  return path;
}

FigurePathList::FigurePathList() {
  PathData& circle = paths[Circle];
  circle.strokeScale = 1.0f;
  circle.addMoveTo(1, 0.5f);
  circle.addArcTo(0.5f, 0.5f, 0, true, 0, 0.5f);
  circle.addArcTo(0.5f, 0.5f, 0, true, 1, 0.5f);
  circle.addClosePath();

  paths[Square].strokeScale = 1.0f;
  closedFigure(paths[Square], {{0, 0}, {1, 0}, {1, 1}, {0, 1}});

  polygon(paths[Triangle], 3, sinDegrees(30));
  polygon(paths[Pentagon], 5, sinDegrees(54));
  polygon(paths[Hexagon], 6, sinDegrees(60));

  polygon(paths[Star], 5, sinDegrees(18), std::cos(72 * kPi / 180) / std::cos(36 * kPi / 180));

  PathData& heart = paths[Heart];
  heart.boundsLeft = 0.09f;
  heart.boundsTop = 0.09f;
  heart.boundsWidth = 0.82000005f;
  heart.boundsHeight = 0.82000005f;
  heart.strokeScale = 0.6666f;
  heart.addMoveTo(0.1f, 0.35f);
  heart.addArcTo(0.2f, 0.2f, 0, false, 0.5f, 0.3f);
  heart.addArcTo(0.2f, 0.2f, 0, false, 0.9f, 0.35f);
  heart.addBezier2To(0.9f, 0.5f, 0.5f, 0.9f);
  heart.addBezier2To(0.1f, 0.5f, 0.1f, 0.35f);
  heart.addClosePath();

  paths[Diamond].strokeScale = 1.0f;
  closedFigure(paths[Diamond], {{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}});
}

}  // namespace Resource
