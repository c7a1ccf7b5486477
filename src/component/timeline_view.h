#pragma once
// The arithmetic every timeline control shares: frames and pixels at a zoom
// (ten-thousandths of a pixel per frame) from the first visible frame, rows
// from the first visible layer, and the BPM grid's spacing. x and y count
// from the object area's (or time gauge's) top-left corner.
#include <cstdint>

namespace Edit {
class Scene;
}

namespace Component {

struct TimelineView {
  std::int32_t zoom = 10000;
  std::int32_t firstFrame = 0;
  std::int32_t firstLayer = 0;
  std::int32_t layerHeight = 1;

  // The frame under x.
  std::int32_t frameAt(std::int32_t x) const {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(x) * 10000 / zoom + firstFrame);
  }
  // The left pixel of a frame; the frame runs up to left(frame + 1).
  std::int32_t left(std::int32_t frame) const {
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(frame) - firstFrame) * zoom + 5000) / 10000);
  }
  // Frames that x pixels span.
  std::int32_t frames(std::int32_t x) const {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(x) * 10000 / zoom);
  }
  std::int32_t layerAt(std::int32_t y) const { return y / layerHeight + firstLayer; }
  // The top of a layer's row.
  std::int32_t rowTop(std::int32_t layer) const { return (layer - firstLayer) * layerHeight; }
  // The snap distance: eight pixels, in frames.
  std::int32_t snapDistance() const { return 80000 / zoom + 1; }
};

// The lines of the BPM grid at a zoom: beats when two beats lie at least 6
// pixels apart, else bars when a bar has two beats or more and two bars lie
// 6 pixels apart, else none.
struct TempoGrid {
  static TempoGrid compute(const Edit::Scene& scene, std::int32_t zoom);
  bool exists() const { return spacing > 0; }
  // The frame of line i.
  std::int32_t lineFrame(std::int64_t i) const { return static_cast<std::int32_t>(static_cast<double>(i) * spacing + offset); }
  // Line i is a bar line.
  bool isBar(std::int64_t i) const { return bars || (beatsPerBar > 0 && i % beatsPerBar == 0); }
  // The index of the line nearest a frame, and of the first line at or
  // before it (toward zero, as the grid is drawn).
  std::int64_t nearestLine(std::int32_t frame) const;
  std::int64_t lineBefore(std::int32_t frame) const;

  double spacing = 0;  // frames between lines
  double offset = 0;   // the first beat, in frames
  std::int32_t beatsPerBar = 0;
  bool bars = false;
};

}  // namespace Component
