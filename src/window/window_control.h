#pragma once
// Widgets: input targets with a rectangle that follows anchors inside a
// parent rectangle, clipped to their parent, drawn into the main window.
// Controls live in a container, which gives them their depth (its own + 1),
// a clip rectangle and a scrollable origin, and lays them out again when
// its host moves or scrolls. A control's hit rectangle is its visible
// rectangle: the full rectangle clipped to the clip rectangle, so a control
// outside the clip is never hit.
//
// Anchors: a negative left (top) counts from the parent's right (bottom)
// edge; a positive right (bottom) is a width (height), zero or negative an
// offset from the parent's right (bottom) edge; the far edge never lies
// before the near one.
//
// Controls own themselves; containers only list them. User-interface
// thread only.
#include <cstdint>
#include <vector>

#include "media/render_target.h"
#include "window/window_mouse.h"

namespace Window {

class WindowControl;

class WindowControlContainer {
 public:
  // source: the host rectangle the controls are laid out in; clip: the
  // rectangle that clips them. Both stay owned by the host.
  WindowControlContainer(const Rect* source, const Rect* clip, std::int32_t depth);
  WindowControlContainer(const WindowControlContainer&) = delete;
  WindowControlContainer& operator=(const WindowControlContainer&) = delete;

  // Recomputes the derived rectangle, then every child's position (and
  // its procMove) in creation order.
  void updateLayout();

  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  std::int32_t depth;
  const Rect* clipRect;
  const Rect* sourceRect;
  // The source rectangle moved by minus the scroll origin.
  Rect derivedRect;
  std::vector<WindowControl*> children;
};

class WindowControl : public WindowMouse {
 public:
  // Placed directly in the container.
  WindowControl(WindowControlContainer& container, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);
  // Placed inside a parent control, in the parent's container.
  WindowControl(WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  ~WindowControl() override;

  virtual void procPaint() = 0;
  // The rectangle changed through a container layout.
  virtual void procMove() {}
  // Computes the rectangle from the anchors.
  virtual void updatePosition();
  // Takes input and draws normally, or takes none and draws greyed; a
  // control made of inner input targets passes it on to them.
  virtual void setEnabled(bool on) { enabled = on; }
  // Stores the full rectangle and its visible part.
  void setRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  WindowControlContainer* container;
  Rect visibleRect;
  Rect fullRect;
  std::int32_t anchorLeft, anchorTop, anchorRight, anchorBottom;
  const Rect* clipRect;
  const Rect* parentRect;
};

// A control that draws with the main window's render target and colour set.
class WindowControlRenderTarget : public WindowControl, public Media::RenderTarget {
 public:
  WindowControlRenderTarget(WindowControlContainer& container, std::int32_t left, std::int32_t top,
                            std::int32_t right, std::int32_t bottom);
  WindowControlRenderTarget(WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom);

  // Opens a drawing scope clipped to the visible rectangle (origin at its
  // top-left corner).
  DrawScope visibleScope() { return DrawScope(*this, visibleRect.x, visibleRect.y, visibleRect.x + visibleRect.width,
                                               visibleRect.y + visibleRect.height, true); }
  bool isDrawable() const { return visible && visibleRect.width > 0 && visibleRect.height > 0; }

 private:
  void bindTarget();
};

}  // namespace Window
