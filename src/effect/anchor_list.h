#pragma once
// The anchors a preview frame collects, and the events the preview canvas
// sends back for them. While a preview frame renders, effects add items to
// one list through the add operations below; each operation projects its
// points through the given matrix and returns the new item so that the
// caller can fill the matrix, position and parameters it needs back when
// the anchor is dragged. A point is usable when its projection lies in
// front of the viewer (w / z - 1 > 0); an anchor whose points are not usable
// is not added and the operation returns a scratch item, which the caller
// may write to without effect. Rendering owns the list and clears it per
// frame; the canvas copies it, lays it out, draws it and turns presses and
// drags into events for the item's effect.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/output_view.h"
#include "system/color.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}

namespace Anchor {

using Vector4 = std::array<float, 4>;
using Point2 = std::array<float, 2>;

// x, y, z (and w) of a point times a matrix, as a row vector.
Vector4 transform(const Vector4& point, const Effect::Matrix4& matrix);
// a - b, component by component.
Vector4 difference(const Vector4& a, const Vector4& b);
// The general inverse; a singular matrix gives the identity.
Effect::Matrix4 inverse(const Effect::Matrix4& matrix);

// A picture of the window's bitmap set, drawn by the canvas: its entry.
struct AnchorIcon {
  std::size_t bitmap = 0;
};
// The clipping icon while the clipping area is shown and while it is not
// (the white and the grey clipping pictures).
inline constexpr AnchorIcon kClippingShownIcon{10};
inline constexpr AnchorIcon kClippingHiddenIcon{11};

enum class AnchorShape : std::int32_t {
  Icon = 1,          // 32 x 32 button in the frame's icon column
  Point = 2,         // cross with a small ring
  ColorPoint = 3,    // ring in the item's colour
  Line = 4,          // axis handle: a line with a dot at its end
  Corner = 5,        // 12 x 12 size handle
  CircleMedium = 6,  // radius 20
  CircleSmall = 7,   // radius 10
  CircleLarge = 8,   // radius 36
  Outline = 9,       // closed outline of an object
  ColorPath = 10,    // path in the item's colour
  Path = 11,         // path in the anchor line colour
  Dot = 12,          // radius 3
  GridLine = 13,
  Canvas = 14,       // invisible whole-canvas drag target
};

// Flag bits of an item; bits not named here are carried for the effect.
namespace Flag {
constexpr std::uint32_t kAxisX = 0x4;
constexpr std::uint32_t kAxisY = 0x8;
constexpr std::uint32_t kAxisZ = 0x10;
constexpr std::uint32_t kTooltip = 0x8000;
// A click selects the object; the whole-object anchor joins the drag of
// every selected object.
constexpr std::uint32_t kObject = 0x10000;
constexpr std::uint32_t kScreenFixed = 0x20000;
constexpr std::uint32_t kClickOnly = 0x40000;
// A section point: a double-click moves the current frame to it.
constexpr std::uint32_t kSectionPoint = 0x80000;
constexpr std::uint32_t kAxisHandle = 0x100000;
constexpr std::uint32_t kSizeHandle = 0x200000;
// The size handle changes the input's size rather than the zoom.
constexpr std::uint32_t kInputSize = 0x400000;
// The outline keeps the corners it may snap with while dragged.
constexpr std::uint32_t kSnap = 0x2000000;
// As kSnap, and other anchors may snap to those corners.
constexpr std::uint32_t kSnapTarget = 0x4000000;
constexpr std::uint32_t kHidden = 0x8000000;
constexpr std::uint32_t kNoHit = 0x10000000;
// Drawn only while hovered: shows where a value lies without offering it
// for dragging.
constexpr std::uint32_t kHoverOnly = 0x20000000;
constexpr std::uint32_t kFreeDrag = 0x40000000;
}  // namespace Flag

// Ids that are not section points.
constexpr std::int32_t kWholeObjectId = 100000000;
constexpr std::int32_t kClippingObjectId = 200000000;
constexpr std::int32_t kCameraViewId = 200000001;

// What an anchor hands back to its effect when it is pressed or dragged:
// the matrix its point was projected with, the point before projection and
// its copy from when the item was added, and values the effect chose.
struct AnchorPayload {
  Effect::Matrix4 matrix;
  Vector4 position{};
  Vector4 startPosition{};
  Vector4 param0{};
  Vector4 param1{};
  Vector4 param2{};
  std::string name;
  std::int32_t index = 0;
};

class AnchorItem : public AnchorPayload {
 public:
  AnchorItem() = default;
  AnchorItem(AnchorShape shape, std::uint32_t flags, std::shared_ptr<Edit::Object> object,
             std::shared_ptr<Effect::EffectBase> effect, std::int32_t id);
  virtual ~AnchorItem() = default;

  AnchorShape shape = AnchorShape::Point;
  std::shared_ptr<Edit::Object> object;  // empty for decoration
  std::shared_ptr<Effect::EffectBase> effect;
  std::int32_t id = 0;
  std::uint32_t flags = 0;
  const Effect::EffectBase* effectKey = nullptr;  // the adder, also for decoration
  System::RGBA color{};
  const AnchorIcon* icon = nullptr;
  // Normalised frame coordinates: x and y in -1..1, y up.
  std::vector<Point2> points;
  std::vector<Point2> snapPoints;
  // Where the canvas placed the points, in its pixels; their mean, and for
  // outlines the largest distance of a point from it.
  std::vector<Point2> screenPoints;
  Point2 center{};
  float radius = 0;
};

class AnchorList {
 public:
  AnchorList() = default;
  virtual ~AnchorList() = default;
  AnchorList(const AnchorList&) = delete;
  AnchorList& operator=(const AnchorList&) = delete;

  using ObjectPtr = std::shared_ptr<Edit::Object>;
  using EffectPtr = std::shared_ptr<Effect::EffectBase>;
  using Color = std::optional<System::RGBA>;

  // A w x h outline centred on the object's origin; with kSnap or
  // kSnapTarget its corners in the object's plane become snap points.
  virtual AnchorItem& addRectangleAnchor(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                         float width, float height, const Effect::Matrix4& matrix,
                                         std::uint32_t flags);
  // A circle at (x, y, z) through the matrix.
  virtual AnchorItem& addCircleAnchorLarge(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                           const Vector4& point, const Effect::Matrix4& matrix, std::uint32_t flags);
  virtual AnchorItem& addCircleAnchorMedium(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                            const Vector4& point, const Effect::Matrix4& matrix, std::uint32_t flags);
  virtual AnchorItem& addCircleAnchorSmall(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                           const Vector4& point, const Effect::Matrix4& matrix, std::uint32_t flags);
  // An axis handle between two projected points; point is its origin
  // before projection.
  virtual AnchorItem& addLineAnchor(const Vector4& start, const Vector4& end, const ObjectPtr& object,
                                    const EffectPtr& effect, std::int32_t id, const Vector4& point,
                                    const Effect::Matrix4& matrix, std::uint32_t flags);
  // A size handle at a projected corner between its two neighbours.
  virtual AnchorItem& addPolygonAnchor(const Vector4& corner, const Vector4& neighbour1, const Vector4& neighbour2,
                                       const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                       const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& d,
                                       const Effect::Matrix4& matrix, std::uint32_t flags);
  // The four size handles of a w x h rectangle: each carries its corner
  // and the opposite corner through the local matrix (start point and
  // reference point of the drag), d as param1 and c as param2.
  virtual void addEdgeAnchors(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id, float width,
                              float height, const Vector4& c, const Vector4& d, const Effect::Matrix4& local,
                              const Effect::Matrix4& projection, const Effect::Matrix4& matrix, std::uint32_t flags);
  // Decoration through projected points: a path cut at unusable points,
  // a marker, a dot.
  virtual void addPolylineAnchor(const EffectPtr& effect, const Vector4* points, std::size_t count,
                                 const Color& color);
  virtual void addPointAnchor(const EffectPtr& effect, const Vector4& point, const Color& color);
  virtual void addDotAnchor(const EffectPtr& effect, const Vector4& point);
  // An icon button; its flags are always click only, screen-fixed and
  // tooltip.
  virtual AnchorItem& addAreaAnchor(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                    const AnchorIcon* icon);

  // The invisible drag target of the whole canvas (a right drag anywhere
  // sends it events), placed at the projected point when that is usable,
  // else at the frame's centre.
  virtual AnchorItem& addCanvasAnchor(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                      const Vector4& point, std::uint32_t flags);

  // Destroys the items and keeps the capacity.
  void clear() { items.clear(); }

  std::vector<std::unique_ptr<AnchorItem>> items;
  // How many edits the data had had when the frame collected the items
  // (the edit service's count of closed update sections).
  std::uint64_t revision = 0;

 protected:
  AnchorItem& add(std::unique_ptr<AnchorItem> item);
  AnchorItem& addCircle(AnchorShape shape, const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                        const Vector4& point, const Effect::Matrix4& matrix, std::uint32_t flags);
  AnchorItem& scratch();

 private:
  AnchorItem scratch_;
};

// A point other anchors may snap to, in normalised frame coordinates; no
// object for the frame's corners.
struct SnapPoint {
  const Edit::Object* object = nullptr;
  float x = 0;
  float y = 0;
};

// What the canvas that sends an event offers its effect.
class AnchorCanvas {
 public:
  // Where the frame is drawn, in canvas pixels.
  struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
  };
  virtual ~AnchorCanvas() = default;
  // The snap points of the items with kSnapTarget, then the frame corners
  // (1, 1) and (-1, -1).
  void collectSnapPoints();
  // Back to the normal cursor, which the drag in progress had replaced
  // (the effect knows when its drag needs no drag cursor). A canvas
  // without a mouse has none to reset.
  virtual void resetCursor() {}

  Rect frame;
  AnchorList anchors;
  std::vector<SnapPoint> snapPoints;
};

enum class AnchorEventKind : std::int32_t { Drag = 1, Click = 2, DoubleClick = 3, RightDrag = 4 };

// An anchor event, copied from the item when the press happens; the effect
// moves position with every drag step. For a size handle param0 is the
// reference point, param1 the base position with the start scale in w and
// param2 the centre offset; for an axis handle param0[0] is the axis
// factor.
class AnchorEvent : public AnchorPayload {
 public:
  AnchorEvent() = default;
  AnchorEvent(const AnchorItem& item, AnchorEventKind kind, AnchorCanvas* control);

  // The point moved parallel to the screen, at its own depth, by a pixel
  // offset on the control's frame.
  Vector4 getDraggedPoint(const Vector4& point, const Effect::Matrix4& matrix, std::int32_t moveX,
                          std::int32_t moveY) const;

  AnchorCanvas* control = nullptr;
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  std::int32_t id = 0;
  std::uint32_t flags = 0;
  AnchorEventKind kind = AnchorEventKind::Drag;
  // Pointer offset from the press point, and its change since the last
  // event, in pixels.
  std::int32_t x = 0, y = 0;
  std::int32_t dx = 0, dy = 0;
};

}  // namespace Anchor
