#include "system/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/os/system_info.h"
#include "system/text.h"
#include "system/translate_service.h"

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

std::uint64_t getDefaultLimit() { return defaultLimit(); }

std::wstring settingPlace() {
  using Translate::Table;
  return std::wstring(Translate::translate(Table::Menu, kSettingMenu)) + L" → " +
         Translate::translate(Table::Menu, kSettingDialog) + L" → " + Translate::translate(Table::Dialog, kSettingRow);
}

std::wstring refusalReason() {
  return format(L"needs more memory than this program may take: more than %llu MB (the limit is set at %s)",
                 static_cast<unsigned long long>(getLimit() >> 20), settingPlace().c_str());
}

Exception makeRefusal(const char* place, const wchar_t* note) {
  const std::string message = toUtf8(refusalReason());
  if (note == nullptr || *note == L'\0') return makeException(place, message.c_str());
  return makeFormattedException(place, message.c_str(), L"%s", note);
}

std::wstring neededReason(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  return format(L"opening it needs %llu MB, more than the %llu MB this program may take (the limit is set at %s)",
                 static_cast<unsigned long long>(bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0)),
                 static_cast<unsigned long long>(getLimit() >> 20), settingPlace().c_str());
}

}  // namespace System::MemoryBudget
