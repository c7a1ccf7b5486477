#include "system/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/os/memory.h"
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

void setLimit(std::uint64_t bytes) {
  g_limit.store(bytes, std::memory_order_relaxed);
  // What the heap keeps freed goes back as the process nears the budget.
  Platform::setResidentBound(getLimit());
}

std::uint64_t getDefaultLimit() { return defaultLimit(); }

std::wstring settingPlace() {
  using Translate::Table;
  return std::wstring(Translate::translate(Table::Menu, kSettingMenu)) + L" → " +
         Translate::translate(Table::Menu, kSettingDialog) + L" → " + Translate::translate(Table::Dialog, kSettingRow);
}

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

const wchar_t* message(const wchar_t* text) { return Translate::translate(Translate::Table::Message, text); }

// " (メモリの上限: 16 MB; 設定場所: 設定 → …)": the budget and where it is set.
std::wstring budgetAndPlace() {
  const std::uint64_t limit = getLimit();
  const std::wstring budget =
      limit < kMiB ? std::wstring(message(L"1 MB 未満")) : std::to_wstring(limit / kMiB) + L" MB";
  return std::wstring(L" (") + message(L"メモリの上限") + L": " + budget + L"; " + message(L"設定場所") + L": " +
         settingPlace() + L")";
}

}  // namespace

std::wstring refusalReason(Need need) {
  if (need.bytes != 0) return neededReason(need.bytes, need.least);
  return message(L"このプログラムが使えるメモリの上限を超えます") + budgetAndPlace();
}

Exception makeRefusal(const char* place, const wchar_t* note, Need need) {
  const std::string reason = toUtf8(refusalReason(need));
  if (note == nullptr || *note == L'\0') return makeException(place, reason.c_str());
  return makeFormattedException(place, reason.c_str(), L"%s", note);
}

std::wstring neededReason(std::uint64_t bytes, bool least) {
  const std::uint64_t megabytes = bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0);
  std::wstring text = std::wstring(message(L"開くのに必要なメモリ")) + L": ";
  if (least) text += std::wstring(message(L"少なくとも")) + L" ";
  return text + std::to_wstring(megabytes) + L" MB" + budgetAndPlace();
}

namespace {
thread_local int t_namedRefusals = 0;
}  // namespace

NamedRefusals::NamedRefusals() { ++t_namedRefusals; }
NamedRefusals::~NamedRefusals() { --t_namedRefusals; }
bool refusalsNamed() { return t_namedRefusals > 0; }

}  // namespace System::MemoryBudget
