#pragma once
// Where the anchors of a frame lie on the canvas and which one a pixel
// hits. Items keep their points in normalised frame coordinates (x and y in
// -1..1, y up); the layout puts them into canvas pixels, keeps small
// outlines grabbable (at least 16 pixels across), pushes the corner handles
// of a small rectangle apart and shortens axis handles to their unit
// length. Pure geometry: no window, no thread.
#include <vector>

#include "effect/anchor_list.h"

namespace Anchor {

// The frame's centre and half sizes in pixels; halfHeight is negative, so
// that y up becomes y down.
struct FrameMapping {
  float centerX = 0, centerY = 0, halfWidth = 1, halfHeight = -1;
};
// The mapping of a frame drawn in the rectangle (at least a pixel each way).
FrameMapping mapFrame(const AnchorCanvas::Rect& frame);

// Screen points, centre and radius of an item that is not a screen-fixed
// icon.
void layoutScreenPoints(AnchorItem& item, const FrameMapping& mapping);
// The outline becomes the box around its points along its longest edge,
// widened to at least 16 pixels each way.
void expandToMinimumBox(AnchorItem& item);
// Whether the pixel lies on the item, by its shape.
bool hitTest(const AnchorItem& item, float x, float y);
// Ordering of hit candidates: the better first.
bool isBetterHit(const AnchorItem& a, const AnchorItem& b, float x, float y, const Edit::Object* focus);

}  // namespace Anchor
