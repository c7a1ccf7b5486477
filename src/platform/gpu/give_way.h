#pragma once
// Giving way: the passes of work that the layer's user has stopped waiting
// for are left part-way. The user gives the layer a flag for the work that
// runs on each thread (DeviceOptions::giveWay); once it is set, what that
// work recorded runs no further than the band of rows (CPU path; a kernel
// whose rows cost much stops at the row) or the piece of a draw or
// dispatch (device path, pieces of a few hundredths of a second) that has
// begun, and what it records from then on does not run. So the work lets
// go of the context within a bound, whatever one pass costs.
//
// The images such a pass writes then hold any mix of rows: what it made is
// no result, and the user must not keep it. Only the work that recorded a
// pass makes it give way: a pass that another thread's work recorded and
// this thread runs (a waiting host pass that this thread's use settles)
// runs whole, so what others keep is never cut.
#include <atomic>
#include <memory>

namespace Platform::Gpu {

// Set once, when the work is to give way; null for work that never does.
using GiveWayFlag = std::shared_ptr<const std::atomic<bool>>;
// The flag of the work on the calling thread; null when it has none.
using GiveWayLookup = GiveWayFlag (*)();

// While it lives, the host kernels that this thread runs look at the flag
// (none: they run whole) before each band of rows or tile they start, on
// whatever thread runs it, and leave the rest once it is set. Scopes nest;
// the innermost counts.
class HostGiveWay {
 public:
  explicit HostGiveWay(const std::atomic<bool>* flag);
  ~HostGiveWay();
  HostGiveWay(const HostGiveWay&) = delete;
  HostGiveWay& operator=(const HostGiveWay&) = delete;

  // The scope of the calling thread; null when none is open.
  static HostGiveWay* current();
  // Whether to leave the band about to start undone: true once the flag is
  // set, and noted. Any thread.
  bool stops() {
    if (flag_ == nullptr || !flag_->load(std::memory_order_relaxed)) return false;
    left_.store(true, std::memory_order_relaxed);
    return true;
  }
  // Whether a band was left undone under this scope.
  bool gaveWay() const { return left_.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>* flag_;
  std::atomic<bool> left_{false};
  HostGiveWay* outer_;
};

}  // namespace Platform::Gpu
