#pragma once
// A drag of anchors on the preview canvas, and the hand ahead of the data.
// The drag's steps are written once the frame being drawn lets the data go
// (Edit::EditService::queueUpdate), each taking the dragged anchors to the
// offset the hand has then; a step holds the drag, so one still waiting at
// the release writes the last offset afterwards.
//
// Until a frame drawn after the hand's last step reaches the canvas, the
// canvas and the settings rows show where the hand is anyway: a step not
// yet written is tried on copies of the dragged objects (the data is only
// read, as the frame being drawn reads it), which gives where it takes each
// anchor and the values it would write. The canvas draws the items of a
// dragged anchor moved by how far the hand is ahead of the frame it has.
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "component/anchor_layout.h"
#include "effect/anchor_list.h"

namespace Edit {
class UpdateSection;
}

namespace Anchor {

// The Shift bit of the key codes the effects receive.
inline constexpr std::uint32_t kShiftKey = 0x2000;

class AnchorDrag {
 public:
  // The offset of a dragged item of the frame on the canvas, in pixels.
  // What moves with it: nothing else for a handle, every item and mark
  // of its effect for the whole object, the items of its effect and
  // object with its id for a section point.
  struct Shift {
    const AnchorItem* dragged = nullptr;
    Point2 pixels{};
  };

  // Takes the events to the hand's offset and sends them: the step, in its
  // section.
  void write(Edit::UpdateSection& section);
  // The step tried on copies of the dragged objects, the data untouched:
  // the events as it leaves them become the hand's, and the copies of the
  // events' effects, in their order, hold the values it would write (none
  // where an effect is not in its object, or the try failed).
  std::vector<std::shared_ptr<Effect::EffectBase>> tryAhead(const AnchorCanvas& canvas);
  // Whether the frame whose items the canvas has is behind the hand.
  bool isAhead(const AnchorList& shown) const;
  // How far the hand is ahead of each dragged item of the frame.
  std::vector<Shift> shifts(const AnchorList& shown, const FrameMapping& mapping) const;
  // The offset to draw an item of the frame at: the shift of the dragged
  // item it moves with, else none.
  static Point2 shiftOf(const std::vector<Shift>& shifts, const AnchorItem& item);

  std::vector<AnchorEvent> events;
  // The pointer's offset from the press, and the keys held, as the hand
  // has them.
  std::int32_t x = 0, y = 0;
  std::uint32_t keys = 0;
  // A step is queued and not written.
  bool waiting = false;
  // The edit count before the last step written.
  std::uint64_t written = 0;

 private:
  // An event taken to the hand's offset (Shift held keeps the longer axis,
  // but for free anchors).
  void advance(AnchorEvent& event) const;

  // The events as the hand's last step, written or tried, left them.
  std::vector<AnchorEvent> ahead_;
};

}  // namespace Anchor
