#include "system/memory_budget.h"

#include <algorithm>
#include <atomic>

#include "platform/os/memory.h"
#include "platform/os/system_info.h"

namespace System::MemoryBudget {

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Units between two measurements at the most: blocks that reuse freed
// memory do not move the heap's reach.
constexpr std::uint64_t kMostUnitsUnmeasured = 4096;

std::atomic<std::uint64_t> g_limit{0};  // 0: the default

std::uint64_t defaultLimit() {
  static const std::uint64_t limit = [] {
    std::uint64_t kilobytes = 0;
    if (!Platform::getPhysicallyInstalledSystemMemory(kilobytes)) kilobytes = std::uint64_t{16} << 20;
    return std::max(kGiB, kilobytes * 1024 / 4);
  }();
  return limit;
}

}  // namespace

std::uint64_t getLimit() {
  const std::uint64_t set = g_limit.load(std::memory_order_relaxed);
  return set != 0 ? set : defaultLimit();
}

void setLimit(std::uint64_t bytes) { g_limit.store(bytes, std::memory_order_relaxed); }

Meter::Meter() : start_(Platform::heapBytesInUse()), reach_(Platform::heapReach()) {}

std::uint64_t Meter::grown() const {
  const std::uint64_t now = Platform::heapBytesInUse();
  return now > start_ ? now - start_ : 0;
}

bool Meter::step() {
  ++units_;
  const std::uint64_t reach = Platform::heapReach();
  const std::uint64_t reached = reach > reach_ ? reach - reach_ : 0;
  if (--countdown_ > 0 && reached < slack_) return false;
  reach_ = reach;
  const std::uint64_t grownNow = grown();
  const std::uint64_t limit = getLimit();
  if (grownNow > limit) {
    countdown_ = 1;
    return true;
  }
  slack_ = (limit - grownNow) / 4;
  const std::uint64_t perUnit = std::max<std::uint64_t>(grownNow / units_, 64);
  countdown_ = std::clamp<std::uint64_t>(slack_ / perUnit, 1, kMostUnitsUnmeasured);
  return false;
}

}  // namespace System::MemoryBudget
