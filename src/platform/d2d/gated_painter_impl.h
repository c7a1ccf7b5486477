#pragma once
// A painter that passes every draw and every change of state made on it
// on to a target painter, unchanged, and asks before each draw whether to
// stop: once the answer is yes, no further draw reaches the target. It lets
// a library that draws a whole picture in one call (the SVG renderer) give
// way between two of its draws. Only the 2-D layer includes it.
//
// Everything reaches the target as the same call, but a rounded rectangle:
// a painter of our own hands it on as the path Qt builds for it, which
// starts elsewhere on the outline than the target's own, so a dash pattern
// along it falls elsewhere (fills and solid strokes are the same).
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <functional>

namespace Platform::D2d {

class GatedPainter {
 public:
  // The target keeps its state: the gated painter starts from its
  // transform, hints, opacity and composition mode, and what is changed
  // through it is put back at end(). The target's clip holds throughout.
  GatedPainter(QPainter& target, std::function<bool()> stop);
  ~GatedPainter();
  GatedPainter(const GatedPainter&) = delete;
  GatedPainter& operator=(const GatedPainter&) = delete;

  QPainter& painter() { return painter_; }
  // Ends the painting; the target's state is as it was before.
  void end();
  // True when a draw was held back: the picture is unfinished.
  bool stopped() const { return engine_.stopped; }

 private:
  class Engine final : public QPaintEngine {
   public:
    Engine(QPainter& target, std::function<bool()> stop);
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override;
    void drawRects(const QRect* rects, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawLines(const QLine* lines, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawEllipse(const QRect& rect) override;
    void drawPath(const QPainterPath& path) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawPoints(const QPoint* points, int count) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override;
    void drawTextItem(const QPointF& at, const QTextItem& item) override;
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& at) override;
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;

    bool stopped = false;

   private:
    // Whether the next draw may pass; asks stop until it says yes once.
    bool passes();

    QPainter& target_;
    std::function<bool()> stop_;
  };

  // The target's device as the gated painter sees it: the same size and
  // resolution, drawn through the engine above.
  class Device final : public QPaintDevice {
   public:
    Device(const QPaintDevice& target, Engine& engine) : target_(target), engine_(engine) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

   protected:
    int metric(PaintDeviceMetric metric) const override;

   private:
    const QPaintDevice& target_;
    Engine& engine_;
  };

  QPainter& target_;
  Engine engine_;
  Device device_;
  QPainter painter_;
};

}  // namespace Platform::D2d
