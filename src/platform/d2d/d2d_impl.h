#pragma once
// What the 2-D layer's objects hold inside; only the layer includes it.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/d2d/d2d.h"

namespace Platform::D2d {

struct Geometry::Path {
  QPainterPath path;
};

struct Bitmap::Impl {
  QImage image;
  BitmapProperties properties;
  bool boundAsTarget = false;
};

struct RenderTarget::Impl {
  std::shared_ptr<Bitmap> target;
  int depth = 0;  // begin/end nesting
  QPainter painter;
  HRESULT error = S_OK;
  int clips = 0;
  AntialiasMode antialias = AntialiasMode::PerPrimitive;
  TextAntialiasMode textAntialias = TextAntialiasMode::Default;
};

// The image format behind a bitmap pixel format; Invalid when unsupported.
QImage::Format imageFormat(const PixelFormat& format);
// The target's painter when drawing may happen now; records a wrong-state
// error and answers null otherwise.
QPainter* activePainter(RenderTarget& target);
QPainterPath painterPath(const Geometry& geometry);
QBrush qtBrush(const Brush& brush);
QColor qtColor(const ColorF& color);

}  // namespace Platform::D2d
