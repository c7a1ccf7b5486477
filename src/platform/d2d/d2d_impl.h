#pragma once
// What the 2-D layer's objects hold inside; only the layer includes it.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "platform/d2d/d2d.h"

namespace Platform::D2d {

struct Geometry::Path {
  QPainterPath path;
};

struct Bitmap::Impl {
  QImage image;
  BitmapProperties properties;
  bool boundAsTarget = false;
  // What the draw that ends now changed, for a store hook that shows only
  // that (a window's surface).
  QRegion drawn;
};

struct RenderTarget::Impl {
  std::shared_ptr<Bitmap> target;
  int depth = 0;  // begin/end nesting
  QPainter painter;
  HRESULT error = S_OK;
  int clips = 0;
  // The outermost clip while clips > 0: no draw reaches past it.
  QRect outerClip;
  // What the draws since beginDraw can have changed.
  QRegion drawn;
  AntialiasMode antialias = AntialiasMode::PerPrimitive;
  TextAntialiasMode textAntialias = TextAntialiasMode::Default;
};

// The image format behind a bitmap pixel format; Invalid when unsupported.
QImage::Format imageFormat(const PixelFormat& format);
// The target's painter when drawing may happen now; records a wrong-state
// error and answers null otherwise. A draw call asks for it as one that
// changes pixels: the area it can reach counts as drawn.
QPainter* activePainter(RenderTarget& target, bool draws = true);
QPainterPath painterPath(const Geometry& geometry);
QBrush qtBrush(const Brush& brush);
QColor qtColor(const ColorF& color);

}  // namespace Platform::D2d
