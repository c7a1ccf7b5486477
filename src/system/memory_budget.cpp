#include "system/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/os/system_info.h"
#include "system/text.h"

namespace System::MemoryBudget {

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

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

Exception makeRefusal(const char* place, const wchar_t* note) {
  const std::string message = format("needs more memory than this program may take: more than %llu MB",
                                     static_cast<unsigned long long>(getLimit() >> 20));
  if (note == nullptr || *note == L'\0') return makeException(place, message.c_str());
  return makeFormattedException(place, message.c_str(), L"%s", note);
}

}  // namespace System::MemoryBudget
