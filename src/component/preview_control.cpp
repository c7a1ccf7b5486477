#include "component/preview_control.h"

#include <charconv>
#include <cmath>
#include <string>
#include <cstdio>

#include "control/widget_paint.h"
#include "media/gpu_image.h"
#include "menu/main_menus.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "window/window_service.h"

namespace Component {

namespace D2d = Platform::D2d;

namespace {

// Far below and right of any canvas: a hidden bar is never hit.
constexpr std::int32_t kAway = 1 << 20;

}  // namespace

PreviewVideoControl::PreviewVideoControl(PreviewControl& owner)
    : AnchorControl(owner, 0, 0, 0, 0), canvas(owner) {
  repaint = [this] { procPaint(); };
}

void PreviewVideoControl::procPaint() {
  if (!isDrawable()) return;
  const PreviewControl::FrameRect r = canvas.getFrameRect();
  DrawScope scope = visibleScope();
  origin = {fullRect.x, fullRect.y};
  fill(Control::brush(Window::WindowBrushSet::OutsideDisplay));
  const std::shared_ptr<D2d::Bitmap> image = canvas.bitmap;
  if (!image) return;
  const D2d::SizeU size = image->getPixelSize();
  if (size.width == 0 && size.height == 0) return;
  const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
  const D2d::RectF box{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
  const auto mode = *canvas.zoom > 99 ? D2d::InterpolationMode::NearestNeighbor : D2d::InterpolationMode::Linear;
  target->drawBitmap(*image, &box, 1, mode, nullptr);
  if (r.left != frame.left || r.top != frame.top || r.right != frame.right || r.bottom != frame.bottom) {
    frame = r;
    layoutAnchors();
  }
  drawAnchors();
}

PreviewControl::PreviewControl(Window::WindowControlContainer& owner, std::int32_t* displayZoom)
    : WindowControlRenderTarget(owner, 0, 0, 0, 0),
      zoom(displayZoom),
      frameArea(*this),
      horizontalBar(*this, 0, kAway, -barSize(), barSize()),
      verticalBar(*this, kAway, 0, barSize(), -barSize()) {
  horizontalBar.visible = verticalBar.visible = false;
  horizontalBar.onChange = [this](Control::ScrollBarControl&, std::int32_t x) {
    setScrollPosition(x, verticalBar.windowStart);
  };
  verticalBar.onChange = [this](Control::ScrollBarControl&, std::int32_t y) {
    setScrollPosition(horizontalBar.windowStart, y);
  };
}

PreviewControl::~PreviewControl() = default;

std::int32_t PreviewControl::barSize() const { return Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20; }

PreviewControl::FrameRect PreviewControl::getFrameRect() {
  if (!bitmap) {
    setScrollBars(false, 0, 0);
    return {};
  }
  const D2d::SizeU size = bitmap->getPixelSize();
  const std::int32_t cw = frameArea.fullRect.width, ch = frameArea.fullRect.height;
  if (*zoom >= 1) {
    const float w = static_cast<float>(size.width) * static_cast<float>(*zoom) * 0.01f;
    const float h = static_cast<float>(size.height) * static_cast<float>(*zoom) * 0.01f;
    std::int32_t x = (cw - static_cast<std::int32_t>(std::floor(w))) / 2;
    std::int32_t y = (ch - static_cast<std::int32_t>(std::floor(h))) / 2;
    if (x >= 0 && y >= 0) {
      setScrollBars(false, 0, 0);
    } else {
      setScrollBars(true, static_cast<std::int32_t>(std::lround(w)), static_cast<std::int32_t>(std::lround(h)));
      // The frame area shrank with the bars: place the image in it again.
      const std::int32_t aw = frameArea.fullRect.width, ah = frameArea.fullRect.height;
      x = (aw - static_cast<std::int32_t>(std::floor(w))) / 2;
      y = (ah - static_cast<std::int32_t>(std::floor(h))) / 2;
      if (x < 0) x = -horizontalBar.windowStart;
      if (y < 0) y = -verticalBar.windowStart;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return {fx, fy, fx + w, fy + h};
  }
  setScrollBars(false, 0, 0);
  const float iw = static_cast<float>(size.width), ih = static_cast<float>(size.height);
  const float fw = static_cast<float>(cw), fh = static_cast<float>(ch);
  if (static_cast<std::uint32_t>(size.width) * static_cast<std::uint32_t>(ch) >
      static_cast<std::uint32_t>(size.height) * static_cast<std::uint32_t>(cw)) {
    const float height = ih * fw / iw;
    const float top = (fh - height) * 0.5f;
    return {0, top, fw, top + height};
  }
  const float width = iw * fh / ih;
  const float left = (fw - width) * 0.5f;
  return {left, 0, left + width, fh};
}

void PreviewControl::placeBars(bool shown) {
  const std::int32_t s = barSize();
  barsShown = shown;
  horizontalBar.visible = verticalBar.visible = shown;
  horizontalBar.anchorTop = shown ? -s : kAway;
  verticalBar.anchorLeft = shown ? -s : kAway;
  frameArea.anchorRight = shown ? -s : 0;
  frameArea.anchorBottom = shown ? -s : 0;
  container->updateLayout();
}

void PreviewControl::setScrollBars(bool show, std::int32_t width, std::int32_t height) {
  if (!show) {
    if (barsShown) placeBars(false);
    return;
  }
  if (barsShown) {
    if (width == contentWidth_ && height == contentHeight_) return;
    fractionX_ = middleFraction(horizontalBar);
    fractionY_ = middleFraction(verticalBar);
  } else {
    placeBars(true);
    fractionX_ = fractionY_ = 0.5f;
  }
  contentWidth_ = width;
  contentHeight_ = height;
  const auto apply = [](Control::ScrollBarControl& bar, std::int32_t content, std::int32_t window, float fraction) {
    bar.minimum = std::min(content, 0);
    bar.maximum = std::max(content, 0);
    bar.setPosition(bar.minimum, bar.minimum + window);
    bar.setPositionRatio(fraction);
  };
  apply(horizontalBar, width, frameArea.fullRect.width, fractionX_);
  apply(verticalBar, height, frameArea.fullRect.height, fractionY_);
  horizontalBar.procPaint();
  verticalBar.procPaint();
}

void PreviewControl::setScrollPosition(std::int32_t x, std::int32_t y) {
  const auto scroll = [this](Control::ScrollBarControl& bar, std::int32_t to) {
    if (to == bar.windowStart) return;
    const std::int32_t window = bar.windowEnd - bar.windowStart;
    to = std::max(bar.minimum, std::min(to, bar.maximum - window));
    bar.setPosition(to, to + window);
    bar.procPaint();
    frameArea.procPaint();
  };
  scroll(horizontalBar, x);
  scroll(verticalBar, y);
}

float PreviewControl::middleFraction(const Control::ScrollBarControl& bar) {
  return ((static_cast<float>(bar.windowStart) + static_cast<float>(bar.windowEnd) + 1) * 0.5f -
          static_cast<float>(bar.minimum)) /
         static_cast<float>(bar.maximum - bar.minimum + 1);
}

void PreviewControl::procMove() {
  if (!barsShown) return;
  // The frame area is laid out after this control: its new size is this
  // one's less the bars.
  fractionX_ = middleFraction(horizontalBar);
  fractionY_ = middleFraction(verticalBar);
  const auto keep = [](Control::ScrollBarControl& bar, std::int32_t window, float fraction) {
    bar.setPosition(bar.minimum, bar.minimum + window);
    bar.setPositionRatio(fraction);
  };
  keep(horizontalBar, fullRect.width - barSize(), fractionX_);
  keep(verticalBar, fullRect.height - barSize(), fractionY_);
}

void PreviewControl::procPaint() {
  if (!isDrawable()) return;
  DrawScope scope = visibleScope();
  frameArea.procPaint();
  if (barsShown) {
    horizontalBar.procPaint();
    verticalBar.procPaint();
  }
}

void PreviewControl::addZoomMenu(Window::MenuBuilder& menu) {
  for (const std::int32_t n : Menu::getPreviewZoomList()) {
    menu.insertItem(Menu::getPreviewZoomText(n),
                    [this, n] {
                      *zoom = n;
                      frameArea.procPaint();
                    },
                    {true, n == *zoom, false});
  }
}

void PreviewControl::takeImage(Media::ReadbackImage& image) {
  std::lock_guard lock(image.mutex);
  if (image.image.width == 0 || image.image.height == 0 || !target) {
    bitmap.reset();
    return;
  }
  auto made = image.image.createRenderTargetBitmap(*target, D2d::AlphaMode::Ignore);
  bitmap = made->createResource("Component::PreviewControl::showFrame");
}

void PreviewControl::showFrame(Media::ReadbackImage& image, PendingAnchors& pending) {
  takeImage(image);
  {
    std::lock_guard lock(pending.mutex);
    if (pending.waiting) {
      std::swap(pending.list.items, frameArea.anchors.items);
      frameArea.anchors.revision = pending.list.revision;
      pending.list.clear();
      pending.waiting = false;
    }
  }
  frameArea.frame = getFrameRect();
  frameArea.layoutAnchors();
  frameArea.procPaint();
}

void PreviewControl::showImage(Media::ReadbackImage& image) {
  takeImage(image);
  frameArea.anchors.clear();
  frameArea.frame = getFrameRect();
  frameArea.layoutAnchors();
  frameArea.procPaint();
}

}  // namespace Component
