#pragma once
// Undo items and histories. An item watches one shared thing and keeps a
// snapshot of it from before a change and one from when its group was
// committed; undo writes the first back, redo the second.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace Edit {
class UpdateSection;
}

namespace Undo {

class UndoItem {
 public:
  virtual ~UndoItem() = default;
  // Takes the after-snapshot, drops what turned out equal; true when the
  // watched thing changed.
  virtual bool commit() = 0;
  virtual void storeBefore() = 0;
  virtual void storeAfter() = 0;
  virtual void undo(Edit::UpdateSection& section) = 0;
  virtual void redo(Edit::UpdateSection& section) = 0;
};

using UndoGroup = std::vector<std::unique_ptr<UndoItem>>;

// An item over target type T with snapshots of type U, which offers
// store(T&), restore(section, const std::shared_ptr<T>&) and
// commit(U& after) -> changed.
template <typename T, typename U>
class UndoItemTemplate final : public UndoItem {
 public:
  explicit UndoItemTemplate(std::shared_ptr<T> target) : target(std::move(target)) {}

  bool commit() override {
    storeAfter();
    return before.commit(after);
  }
  void storeBefore() override { before.store(*target); }
  void storeAfter() override { after.store(*target); }
  void undo(Edit::UpdateSection& section) override { before.restore(section, target); }
  void redo(Edit::UpdateSection& section) override { after.restore(section, target); }

  std::shared_ptr<T> target;
  U before;
  U after;
};

// The undo history of one scene: newest group first.
struct UndoHistory {
  std::deque<UndoGroup> groups;
  // How many of the newest groups are undone: groups[undoneCount] is the
  // next to undo, groups[undoneCount - 1] the next to redo.
  std::uint64_t undoneCount = 0;
};

}  // namespace Undo
