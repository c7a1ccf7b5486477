#pragma once
// The anchors a preview frame collects. The preview window's anchor items
// are added by the effects that draw them; rendering only owns the list and
// clears it per frame.
#include <memory>
#include <vector>

namespace Anchor {

class AnchorItem {
 public:
  virtual ~AnchorItem() = default;
};

class AnchorList {
 public:
  // Destroys the items and keeps the capacity.
  void clear() { items.clear(); }
  std::vector<std::unique_ptr<AnchorItem>> items;
};

}  // namespace Anchor
