#pragma once
// The preview canvas: the frame area, which paints the frame image at the
// preview's zoom with its anchors over it, and two scroll bars that appear
// only when the zoomed image does not fit. Zoom 0 fits the image into the
// area; any other value is a percentage, centred while it fits and scrolled
// by the bars when it does not. User-interface thread only.
#include <cstdint>
#include <memory>
#include <mutex>

#include "component/anchor_control.h"
#include "control/scroll_bar.h"
#include "media/com_resource.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Media {
class ReadbackImage;
}

namespace Component {

class PreviewControl;

// The anchors handed from the render thread: the list, whether it is newer
// than the canvas's, and the lock of both.
struct PendingAnchors {
  std::mutex mutex;
  Anchor::AnchorList list;
  bool waiting = false;
};

class PreviewVideoControl : public Anchor::AnchorControl {
 public:
  PreviewVideoControl(PreviewControl& canvas);
  void procPaint() override;

  PreviewControl& canvas;
};

class PreviewControl : public Window::WindowControlRenderTarget {
 public:
  using FrameRect = Anchor::AnchorCanvas::Rect;

  // zoom: the preview's "DisplayZoom", read and written here.
  PreviewControl(Window::WindowControlContainer& container, std::int32_t* zoom);
  ~PreviewControl() override;

  // Where the image lies in the frame area, in its pixels; shows or hides
  // the bars to match.
  FrameRect getFrameRect();
  void setScrollBars(bool show, std::int32_t contentWidth, std::int32_t contentHeight);
  void setScrollPosition(std::int32_t x, std::int32_t y);
  // The zoom list of "PreviewZoom" in system.conf.
  void addZoomMenu(Window::MenuBuilder& menu);
  // A rendered frame with its anchors: the image becomes the bitmap, newer
  // anchors the frame area's, and the frame area repaints.
  void showFrame(Media::ReadbackImage& image, PendingAnchors& pending);
  // A frame without anchors (playback).
  void showImage(Media::ReadbackImage& image);
  // Repaints the frame area.
  void repaintFrame() { frameArea.procPaint(); }

  void procPaint() override;
  void procMove() override;

  std::int32_t* zoom;
  std::shared_ptr<Platform::D2d::Bitmap> bitmap;
  PreviewVideoControl frameArea;
  Control::ScrollBarControl horizontalBar;
  Control::ScrollBarControl verticalBar;
  bool barsShown = false;

 private:
  void placeBars(bool shown);
  void takeImage(Media::ReadbackImage& image);
  std::int32_t barSize() const;
  // Where the middle of the bar's window lies in its range, 0 ... 1.
  static float middleFraction(const Control::ScrollBarControl& bar);

  std::int32_t contentWidth_ = 0, contentHeight_ = 0;
  float fractionX_ = 0.5f, fractionY_ = 0.5f;
};

}  // namespace Component
