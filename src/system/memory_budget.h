#pragma once
// The one budget of main memory that the program's large holdings are
// bounded by, so that no file can take the machine's memory: decoded
// pictures and movie frames take shares of it (media/memory_budget.h);
// reading a document may grow the heap by the budget at most, and building
// a project's objects from it by the budget again (edit/file_form.h).
#include <cstdint>

namespace System::MemoryBudget {

// The budget in bytes: a quarter of the installed memory, at least 1 GiB,
// unless set. Setting 0 restores that.
std::uint64_t getLimit();
void setLimit(std::uint64_t bytes);

// What the process's heaps have grown by since the meter was made, for a
// reader that builds much from little (lines of a document, objects and
// effects of a project). Other threads' blocks count too: the meter tells
// what the process needs, not whose it is.
class Meter {
 public:
  Meter();
  // One more unit made; true once the heaps have grown past the budget.
  // Measures only now and then, so that a unit costs next to nothing: when
  // the main heap has reached a quarter of the way left to the budget
  // further, and at the latest when the units at their mean cost so far
  // would have.
  bool step();
  // Measures now: true when the heaps have grown past the budget.
  bool exceeded() const { return grown() > getLimit(); }
  std::uint64_t grown() const;

 private:
  std::uint64_t start_;
  std::uint64_t reach_;
  std::uint64_t slack_ = 0;
  std::uint64_t units_ = 0;
  std::uint64_t countdown_ = 1;
};

}  // namespace System::MemoryBudget
