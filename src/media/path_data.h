#pragma once
// Small vector paths in their own coordinates, turned into a path geometry
// of any position and size: the built-in figures and the figure-shaped
// transition masks.
#include <memory>
#include <vector>

#include "platform/d2d/d2d.h"

namespace Resource {

namespace D2d = Platform::D2d;

// Where a path's points land: point × scale + offset.
struct PathTransform {
  D2d::GeometrySink* sink;
  double offsetX, offsetY, scaleX, scaleY;
  D2d::Point2F map(float x, float y) const {
    return {static_cast<float>(x * scaleX + offsetX), static_cast<float>(y * scaleY + offsetY)};
  }
};

class PathCommand {
 public:
  virtual ~PathCommand() = default;
  virtual void applyToSink(const PathTransform& transform) const = 0;
};

class PathCommandClosePath : public PathCommand {
 public:
  void applyToSink(const PathTransform& transform) const override;
};

class PathCommandMoveTo : public PathCommand {
 public:
  PathCommandMoveTo(float x, float y) : x(x), y(y) {}
  void applyToSink(const PathTransform& transform) const override;
  float x, y;
};

class PathCommandLineTo : public PathCommand {
 public:
  PathCommandLineTo(float x, float y) : x(x), y(y) {}
  void applyToSink(const PathTransform& transform) const override;
  float x, y;
};

class PathCommandArcTo : public PathCommand {
 public:
  void applyToSink(const PathTransform& transform) const override;
  float endX = 0, endY = 0, radiusX = 0, radiusY = 0, rotation = 0;
  bool largeArc = false;
  bool clockwise = true;
};

class PathCommandBezier2To : public PathCommand {
 public:
  void applyToSink(const PathTransform& transform) const override;
  float endX = 0, endY = 0, controlX = 0, controlY = 0;
};

class PathData {
 public:
  void addMoveTo(float x, float y);
  void addLineTo(float x, float y);
  void addArcTo(float radiusX, float radiusY, float rotation, bool largeArc, float endX, float endY);
  void addBezier2To(float controlX, float controlY, float endX, float endY);
  void addClosePath();
  // The path with its bounds mapped onto the rectangle.
  std::shared_ptr<D2d::PathGeometry> createPathGeometry(float x, float y, float width, float height) const;

  float boundsLeft = 0, boundsTop = 0, boundsWidth = 1, boundsHeight = 1;
  // How far an outline may grow inward, per unit of size; 0: never outlined.
  float strokeScale = 0;
  std::vector<std::unique_ptr<PathCommand>> commands;
};

// circle, square, triangle, pentagon, hexagon, star, heart, diamond.
class FigurePathList {
 public:
  enum Index { Circle, Square, Triangle, Pentagon, Hexagon, Star, Heart, Diamond, Count };
  FigurePathList();
  PathData paths[Count];
};

}  // namespace Resource
