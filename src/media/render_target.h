#pragma once
// The drawing base of every window and widget: the area it currently draws
// in, its origin, the 2-D target and the draw state shared by everything
// that draws into that target; nested draw scopes; small vector shapes; the
// strip of a window saved under a cursor overlay.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/com_resource.h"
#include "media/direct2d_service.h"
#include "platform/d2d/d2d.h"

namespace Media {

namespace D2d = Platform::D2d;

// Shared by every render target drawing into one 2-D target.
struct DrawState {
  std::int32_t count = 0;  // begin/end nesting
  std::shared_ptr<D2d::RenderTarget> target;
  // Called instead of failing when the end of a draw finds the target's
  // surface lost; the owner makes a new one and draws again.
  std::function<void()> onSurfaceLost;
};

struct ShapeLine {
  float x0, y0, x1, y1, width;
};

// A small icon-like shape in its own unit space.
struct Shape {
  const D2d::Point2F* triangle = nullptr;  // 3 points
  const D2d::RectF* rectangle = nullptr;
  const std::vector<ShapeLine>* lines = nullptr;
};

class RenderTarget : public Direct2DInstance {
 public:
  struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };
  struct Point {
    std::int32_t x = 0, y = 0;
  };

  // Every paint of a window or widget runs inside one; nested scopes share
  // one begin/end pair of the target.
  class DrawScope {
   public:
    // Absolute: the rectangle in target pixels; relative: inside the
    // current rect.
    DrawScope(RenderTarget& target, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              bool absolute);
    ~DrawScope() noexcept(false);
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

   private:
    RenderTarget& target_;
    Rect savedRect_;
    Point savedOrigin_;
    bool clipped_ = false;
  };

  // Ends one level of drawing; the outermost presents.
  void endDraw();

  void fill(D2d::Brush& brush);
  // Rectangles relative to the origin; the outline is inset by half a
  // pixel, so a width of 1 covers the rectangle's edge pixels.
  void fillRectangle(float left, float top, float right, float bottom, D2d::Brush& brush);
  void drawRectangle(float left, float top, float right, float bottom, D2d::Brush& brush, float strokeWidth,
                     const D2d::StrokeStyle* strokeStyle = nullptr);
  // The closed polygon through the points, moved by the origin.
  void drawPath(const D2d::Point2F* points, std::uint32_t count, D2d::Brush& brush, float strokeWidth,
                const D2d::StrokeStyle* strokeStyle);
  void fillPath(const D2d::Point2F points[3], D2d::Brush& brush);
  // The disc of the radius around the centre, relative to the origin.
  void fillCircle(float centreX, float centreY, float radius, D2d::Brush& brush);
  void drawShape(const Shape& shape, float x, float y, float scaleX, float scaleY, D2d::Brush& brush);

  Rect rect;
  Point origin;
  std::shared_ptr<D2d::RenderTarget> target;
  DrawState* drawState = nullptr;

 private:
  std::shared_ptr<D2d::PathGeometry> buildPolygon(const D2d::Point2F* points, std::uint32_t count, const char* place);
};

// A 2-D target over GPU images (the text object's glyph outlines).
class RenderTargetDirect3D : public Direct2DInstance {
 public:
  void drawGeometry(const std::shared_ptr<D2d::Geometry>& geometry, D2d::Brush* fillBrush, float offsetX,
                    float offsetY, D2d::Brush* strokeBrush, float strokeWidth, const D2d::StrokeStyle* strokeStyle);

  std::shared_ptr<D2d::DeviceContext> context;
};

// Saves a strip of the owner's target and puts it back.
class WindowTemporaryImage {
 public:
  void pushImage(RenderTarget& owner, std::int32_t x, std::int32_t width, std::int32_t height);
  void popImage();

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  const RenderTarget::Point* origin = nullptr;
  RenderTarget* render = nullptr;
  ComResource<D2d::Bitmap> bitmap;
};

}  // namespace Media
