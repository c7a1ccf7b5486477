#pragma once
// Effects whose preview anchors are a position held in number items: the
// base with the anchor operations, the X/Y centre of filters
// (MoveXYAnchorEffect) and the position of outputs and of the group and
// camera controls (MoveEffect). The concrete class points anchorGroup at
// its X, Y (and Z) group and, for MoveEffect, sizeItem at its zoom.
//
// drawAnchor adds the anchors of the context's object to the context's
// anchor list; it may move the context to other frames on the way and
// restores it before it returns. anchorEvent applies a drag step (kind 1)
// to the item values, a click (kind 2) to the section or the clipping view
// and a double-click (kind 3) on a section point to the current frame. The
// canvas wraps drag steps in an update section and the drag in one undo
// step. Both need the anchor services of the effect framework's
// neighbours; without them nothing is added and no event is answered.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "effect/anchor_list.h"
#include "effect/effect_base.h"
#include "effect/effect_items.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"

namespace Effect {

class AnchorEffectBase : public EffectBase {
 public:
  using EffectBase::EffectBase;
  using EffectPtr = std::shared_ptr<EffectBase>;

  void drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height) override;
  bool anchorEvent(Anchor::AnchorEvent& event, std::uint32_t modifiers) override;

  // entry is this effect's entry in the object's chain.
  virtual void drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                           std::int32_t height) = 0;
  virtual void applyAnchorDrag(Anchor::AnchorEvent& event) = 0;
  // A circle: radius 20 for a filter, 36 otherwise.
  virtual Anchor::AnchorItem& addAnchorPoint(Anchor::AnchorList& list, const std::shared_ptr<Edit::Object>& object,
                                             const EffectPtr& entry, std::int32_t id, const Anchor::Vector4& point,
                                             const Matrix4& transform, std::uint32_t flags);
  virtual void setCurrentAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t id,
                                std::uint32_t flags);
  virtual void setSectionAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                                std::uint32_t flags);
  // The anchor's point at a frame position, in clip space.
  virtual Anchor::Vector4 getAnchorPosition(Render::RenderObject& context, double position) = 0;
  // A point marker; a filter's takes the style colour "Anchor".
  virtual void drawAnchorShape(Anchor::AnchorList& list, const EffectPtr& entry, const Anchor::Vector4& point,
                               const Matrix4& transform);

  // A press: the clipping anchor toggles the clipping view, a section
  // point becomes the settings window's current section.
  void selectAnchorPoint(Anchor::AnchorEvent& event);
  // The path of a moving point as one polyline, with dots every fourth
  // sample when "DisplayObjectMovePoint" is on.
  void drawMovementTrack(Render::RenderObject& context, const EffectPtr& entry);

  // The X, Y (and Z) items the anchors move.
  EffectItemNumberGroup* anchorGroup = nullptr;

 protected:
  using PointIndices = std::array<std::int32_t, 3>;

  const std::vector<EffectItemNumber*>& getMembers() const;
  // Some member holds a value per point.
  bool isMoving() const;
  // Each member's value index at a section point; none when the members'
  // value counts do not fit the object's points or no member uses the point.
  std::optional<PointIndices> getPointIndices(const ObjectTiming& object, std::int32_t point) const;
  bool allowsFreeAnchor(const EffectItemNumber* extra) const;
  static std::int32_t getPointFrame(const ObjectTiming& object, std::int32_t point);
  // Moves the context to a frame position with its section recomputed.
  static void moveContext(Render::RenderObject& context, double position);
  static AnchorServices* services();
};

// The world matrix times the view matrix of an output view in the
// context's scope: how anchors project points of the object. Needs the
// anchor services.
Matrix4 getAnchorTransform(const Render::RenderObject& context, const OutputView& view);

class MoveXYAnchorEffect : public AnchorEffectBase {
 public:
  using AnchorEffectBase::AnchorEffectBase;

  void drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                   std::int32_t height) override;
  void applyAnchorDrag(Anchor::AnchorEvent& event) override;
  void setCurrentAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t id,
                        std::uint32_t flags) override;
  void setSectionAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                        std::uint32_t flags) override;
  Anchor::Vector4 getAnchorPosition(Render::RenderObject& context, double position) override;

 private:
  Matrix4 getObjectTransform(Render::RenderObject& context);
};

class MoveEffect : public AnchorEffectBase {
 public:
  using AnchorEffectBase::AnchorEffectBase;

  void drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                   std::int32_t height) override;
  void applyAnchorDrag(Anchor::AnchorEvent& event) override;
  Anchor::Vector4 getAnchorPosition(Render::RenderObject& context, double position) override;

  // The group and camera controls' placement: the context's view moved by
  // X, Y and Z at the context's frame.
  OutputView getControlOutputView(const Render::RenderObject& context) const;

  // The effect's own size item ("拡大率"), none when it has none.
  EffectItemNumber* sizeItem = nullptr;
  // Set while anchors show the object's centre instead of its outline.
  bool centerAnchor = false;

 private:
  struct SizeItem {
    EffectItemNumber* item = nullptr;
    bool input = false;  // the input's "サイズ"
  };
  SizeItem findSizeItem(const Edit::Object& object) const;
  void drawWholeObjectAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                             std::int32_t height, std::uint32_t flags, bool focus,
                             const AnchorServices::Scope& scope);
  void drawPointHandles(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                        std::int32_t width, std::int32_t height, bool camera);
  void drawSectionPoint(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                        std::int32_t width, std::int32_t height, std::uint32_t flags);
  void applySizeDrag(const Anchor::AnchorEvent& event, const Anchor::Vector4& dragged);
  void snapDraggedPoint(const Anchor::AnchorEvent& event, Anchor::Vector4& dragged) const;
};

}  // namespace Effect
