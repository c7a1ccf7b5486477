#pragma once
// 2-D drawing with the calls and numbers of Direct2D, drawn into CPU images:
// a multi-threaded factory with its lock, path geometries built through
// sinks, stroke styles, brushes, bitmaps and render targets with nested
// begin/end pairs and axis-aligned clips. Colours in targets are
// premultiplied. Draw calls report nothing; a target's errors come back
// from endDraw.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace Platform::DWrite {
class TextLayout;
}

namespace Platform::D2d {

constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001u);
constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002u);
constexpr HRESULT D2DERR_UNSUPPORTED_OPERATION = static_cast<HRESULT>(0x88990003u);
constexpr HRESULT D2DERR_BITMAP_BOUND_AS_TARGET = static_cast<HRESULT>(0x88990025u);
constexpr HRESULT D2DERR_PUSH_POP_UNBALANCED = static_cast<HRESULT>(0x88990016u);
constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = static_cast<HRESULT>(0x88982F80u);

// DXGI format numbers a bitmap can have.
constexpr std::uint32_t FORMAT_R16G16B16A16_FLOAT = 10;
constexpr std::uint32_t FORMAT_R8G8B8A8_UNORM = 28;
constexpr std::uint32_t FORMAT_A8_UNORM = 65;
constexpr std::uint32_t FORMAT_B8G8R8A8_UNORM = 87;
constexpr std::uint32_t FORMAT_B8G8R8X8_UNORM = 88;

struct ColorF {
  float r = 0, g = 0, b = 0, a = 1;
};
struct Point2F {
  float x = 0, y = 0;
};
struct Point2U {
  std::uint32_t x = 0, y = 0;
};
struct SizeF {
  float width = 0, height = 0;
};
struct SizeU {
  std::uint32_t width = 0, height = 0;
};
struct RectF {
  float left = 0, top = 0, right = 0, bottom = 0;
};
struct RectU {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Row-vector affine transform: (x, y) -> (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct Matrix3x2F {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

enum class AlphaMode { Unknown = 0, Premultiplied = 1, Straight = 2, Ignore = 3 };
struct PixelFormat {
  std::uint32_t format = 0;
  AlphaMode alphaMode = AlphaMode::Unknown;
};
enum BitmapOptions : std::uint32_t { BITMAP_OPTIONS_NONE = 0, BITMAP_OPTIONS_TARGET = 1, BITMAP_OPTIONS_CANNOT_DRAW = 2 };
struct BitmapProperties {
  PixelFormat pixelFormat;
  float dpiX = 96, dpiY = 96;
  std::uint32_t options = BITMAP_OPTIONS_NONE;
};

enum class CapStyle { Flat = 0, Square = 1, Round = 2, Triangle = 3 };
enum class LineJoin { Miter = 0, Bevel = 1, Round = 2, MiterOrBevel = 3 };
enum class DashStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };
struct StrokeStyleProperties {
  CapStyle startCap = CapStyle::Flat;
  CapStyle endCap = CapStyle::Flat;
  CapStyle dashCap = CapStyle::Flat;
  LineJoin lineJoin = LineJoin::Miter;
  float miterLimit = 10;
  DashStyle dashStyle = DashStyle::Solid;
  float dashOffset = 0;
};

enum class FigureBegin { Filled = 0, Hollow = 1 };
enum class FigureEnd { Open = 0, Closed = 1 };
enum class SweepDirection { CounterClockwise = 0, Clockwise = 1 };
enum class ArcSize { Small = 0, Large = 1 };
enum class FillMode { Alternate = 0, Winding = 1 };
struct ArcSegment {
  Point2F point;
  SizeF size;
  float rotationAngle = 0;
  SweepDirection sweepDirection = SweepDirection::Clockwise;
  ArcSize arcSize = ArcSize::Small;
};

enum class AntialiasMode { PerPrimitive = 0, Aliased = 1 };
enum class TextAntialiasMode { Default = 0, ClearType = 1, Grayscale = 2, Aliased = 3 };
enum class InterpolationMode { NearestNeighbor = 0, Linear = 1 };
enum class ExtendMode { Clamp = 0, Wrap = 1, Mirror = 2 };
enum class Gamma { Gamma2_2 = 0, Gamma1_0 = 1 };
enum DrawTextOptions : std::uint32_t { DRAW_TEXT_OPTIONS_NONE = 0, DRAW_TEXT_OPTIONS_CLIP = 2 };
struct GradientStop {
  float position = 0;
  ColorF color;
};

class Factory;
class RenderTarget;
class SvgDocument;

class StrokeStyle {
 public:
  StrokeStyleProperties properties;
  std::vector<float> dashes;
};

class Geometry {
 public:
  virtual ~Geometry();
  // The bounds of the filled area (untransformed, no stroke).
  HRESULT getBounds(RectF* bounds) const;
  HRESULT fillContainsPoint(Point2F point, bool* contains) const;

  struct Path;
  std::unique_ptr<Path> path;

 protected:
  Geometry();
};

class GeometrySink {
 public:
  virtual ~GeometrySink();
  void setFillMode(FillMode mode);
  void beginFigure(Point2F start, FigureBegin begin);
  void addLine(Point2F point);
  void addArc(const ArcSegment& arc);
  void addQuadraticBezier(Point2F control, Point2F end);
  void endFigure(FigureEnd end);
  // Hands the figures to the geometry; D2DERR_WRONG_STATE when called twice
  // or when a figure is still open.
  HRESULT close();

  struct State;
  std::unique_ptr<State> state;
};

class PathGeometry : public Geometry {
 public:
  // One sink per geometry: a second open fails with D2DERR_WRONG_STATE.
  HRESULT open(std::shared_ptr<GeometrySink>* sink);

 private:
  bool opened_ = false;
};

class TransformedGeometry : public Geometry {
 public:
  std::shared_ptr<Geometry> source;
  Matrix3x2F transform;
};

class Brush {
 public:
  virtual ~Brush() = default;
  float opacity = 1;
};

class SolidColorBrush : public Brush {
 public:
  ColorF color;
};

class GradientStopCollection {
 public:
  std::vector<GradientStop> stops;
  Gamma gamma = Gamma::Gamma2_2;
  ExtendMode extendMode = ExtendMode::Clamp;
};

class LinearGradientBrush : public Brush {
 public:
  void setStartPoint(Point2F point) { start = point; }
  void setEndPoint(Point2F point) { end = point; }
  Point2F start, end;
  std::shared_ptr<GradientStopCollection> stops;
};

// Pixels a bitmap exposes for reading and writing in place.
struct MappedRect {
  std::uint32_t pitch = 0;
  std::uint8_t* bits = nullptr;
};

class Bitmap {
 public:
  Bitmap();
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  SizeU getPixelSize() const;
  PixelFormat getPixelFormat() const;
  void getDpi(float* dpiX, float* dpiY) const;
  std::uint32_t getOptions() const;
  // The pixels, rows top first, in the bitmap's format.
  HRESULT map(MappedRect* mapped);
  // Copies a rectangle of the target's current pixels (the whole target
  // when source is null) to the point of this bitmap.
  HRESULT copyFromRenderTarget(const Point2U* destination, RenderTarget& target, const RectU* source);

  // A bitmap whose pixels live elsewhere (a GPU image): a context that has
  // it as target calls load when drawing begins and store when it ends.
  std::function<HRESULT(const MappedRect&)> load;
  std::function<HRESULT(const MappedRect&)> store;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Drawing into a target bitmap. Begin/end pairs must match; draw calls made
// outside them and failures inside them are reported by endDraw.
class RenderTarget {
 public:
  RenderTarget();
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // A target that owns a new bitmap of that size and format.
  static HRESULT createOnNewBitmap(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                   std::shared_ptr<RenderTarget>* target);

  void setTarget(const std::shared_ptr<Bitmap>& bitmap);
  std::shared_ptr<Bitmap> getTarget() const;
  PixelFormat getPixelFormat() const;
  void getDpi(float* dpiX, float* dpiY) const;
  SizeU getPixelSize() const;
  void setAntialiasMode(AntialiasMode mode);
  void setTextAntialiasMode(TextAntialiasMode mode);

  void beginDraw();
  HRESULT endDraw();
  void clear(const ColorF& color);
  void pushAxisAlignedClip(const RectF& rect, AntialiasMode mode);
  void popAxisAlignedClip();
  void fillRectangle(const RectF& rect, Brush& brush);
  // The outline centred on the rectangle's edges, with square corners.
  void drawRectangle(const RectF& rect, Brush& brush, float strokeWidth, const StrokeStyle* style);
  void drawLine(Point2F from, Point2F to, Brush& brush, float strokeWidth, const StrokeStyle* style);
  void drawGeometry(const Geometry& geometry, Brush& brush, float strokeWidth, const StrokeStyle* style);
  void fillGeometry(const Geometry& geometry, Brush& brush, Brush* opacityBrush);
  void drawBitmap(Bitmap& bitmap, const RectF* destination, float opacity, InterpolationMode mode,
                  const RectF* source);
  // The layout's text with its top-left corner at the origin, in the
  // brush's colour; the clip option keeps it inside the layout's box.
  void drawTextLayout(Point2F origin, const DWrite::TextLayout& layout, Brush& brush, std::uint32_t options);

  HRESULT createSolidColorBrush(const ColorF& color, std::shared_ptr<SolidColorBrush>* brush);
  HRESULT createGradientStopCollection(const GradientStop* stops, std::uint32_t count, Gamma gamma,
                                       ExtendMode extend, std::shared_ptr<GradientStopCollection>* collection);
  HRESULT createLinearGradientBrush(Point2F start, Point2F end,
                                    const std::shared_ptr<GradientStopCollection>& stops,
                                    std::shared_ptr<LinearGradientBrush>* brush);
  // A bitmap of the size, from the pixels when given (rows pitch bytes apart).
  HRESULT createBitmap(SizeU size, const void* pixels, std::uint32_t pitch, const BitmapProperties& properties,
                       std::shared_ptr<Bitmap>* bitmap);
  // An SVG document from the file's bytes; E_INVALIDARG when they are not
  // an SVG document, or one that nests deeper than 128 levels or draws more
  // than 100,000 elements once every <use> is expanded (a cycle of <use>
  // references never ends and is refused too).
  HRESULT createSvgDocument(const std::string& bytes, SizeF viewport, std::shared_ptr<SvgDocument>* document);
  // Draws the document whole. With stop, it asks stop before each of the
  // document's draws and gives way at the first yes: true when it stopped,
  // the drawing then unfinished. The pixels are those of a drawing without
  // stop (a document with rectangles and dash patterns is drawn in bands of
  // rows for that, stop asked between two).
  bool drawSvgDocument(SvgDocument& document, const std::function<bool()>& stop = nullptr);

  struct Impl;
  std::unique_ptr<Impl> impl;
};
using DeviceContext = RenderTarget;

// Tests: while a recorder is set (an empty one stops it), it is handed the
// whole text of every layout that drawTextLayout draws, on the drawing
// thread, in drawing order: what the windows show as text.
void setDrawnTextRecorder(std::function<void(const std::wstring& text)> recorder);

// Tests: while an observer is set (an empty one stops it), it is told on the
// drawing thread when drawSvgDocument starts to draw (ended false) and when
// it ends: how many times the document was drawn over the target (once
// whole, once a band in bands) and whether it stopped before its end.
struct SvgDrawing {
  bool ended = false;
  int passes = 0;
  bool stopped = false;
};
void setSvgDrawObserver(std::function<void(const SvgDrawing&)> observer);

class Device {
 public:
  HRESULT createDeviceContext(std::shared_ptr<DeviceContext>* context);
};

class Factory {
 public:
  HRESULT createPathGeometry(std::shared_ptr<PathGeometry>* geometry);
  HRESULT createTransformedGeometry(const std::shared_ptr<Geometry>& source, const Matrix3x2F& transform,
                                    std::shared_ptr<TransformedGeometry>* geometry);
  HRESULT createStrokeStyle(const StrokeStyleProperties& properties, const float* dashes, std::uint32_t dashCount,
                            std::shared_ptr<StrokeStyle>* style);
  HRESULT createDevice(std::shared_ptr<Device>* device);

  // The factory's lock, held around drawing into the shared device context
  // from worker threads. Recursive.
  void enter();
  void leave();

 private:
  std::recursive_mutex mutex_;
};

enum class SvgPaintType { None = 0, Color = 1, CurrentColor = 2, Uri = 3 };
struct SvgPaint {
  SvgPaintType type = SvgPaintType::None;
  ColorF color;
};

// An element of an SVG document. Presentation attributes count whether set
// as attributes or in the element's style.
class SvgElement {
 public:
  bool isAttributeSpecified(const std::wstring& name) const;
  HRESULT getPaint(const std::wstring& name, SvgPaint* paint) const;
  // Sets a paint attribute to a colour (alpha below 1 as its opacity).
  HRESULT setColor(const std::wstring& name, const ColorF& color);
  HRESULT setFloat(const std::wstring& name, float value);
  // Null when there is none.
  HRESULT getFirstChild(std::shared_ptr<SvgElement>* child) const;
  HRESULT getNextChild(const SvgElement& child, std::shared_ptr<SvgElement>* next) const;

  struct Impl;
  std::shared_ptr<Impl> impl;
};

class SvgDocument {
 public:
  SvgDocument();
  ~SvgDocument();
  std::shared_ptr<SvgElement> getRoot();
  HRESULT setViewportSize(SizeF size);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// The multi-threaded factory.
HRESULT createFactory(std::shared_ptr<Factory>* factory);

}  // namespace Platform::D2d
