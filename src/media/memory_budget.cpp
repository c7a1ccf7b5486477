#include "media/memory_budget.h"

#include <algorithm>
#include <atomic>

#include "system/event_service.h"
#include "system/memory_budget.h"
#include "system/translate_service.h"

namespace Media::MemoryBudget {
namespace {

// What a pixel of the working format takes.
constexpr std::uint64_t kWorkingPixelBytes = 8;

std::atomic<std::uint64_t> g_used{0};

std::uint64_t getLimit() { return System::MemoryBudget::getLimit(); }

// Reserves bytes when they fit beside what is held.
bool reserve(std::uint64_t bytes) {
  const std::uint64_t limit = getLimit();
  std::uint64_t used = g_used.load(std::memory_order_relaxed);
  do {
    if (bytes > limit || used > limit - bytes) return false;
  } while (!g_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

}  // namespace

Share take(std::uint64_t bytes) {
  if (!reserve(bytes)) return nullptr;
  // The deleter gives the bytes back; the pointer itself is never read.
  return Share(&g_used, [bytes](const void*) { g_used.fetch_sub(bytes, std::memory_order_relaxed); });
}

Admission admitPicture(std::uint64_t width, std::uint64_t height, std::uint32_t bytesPerPixel) {
  Admission admitted;
  // Sides past any budget would overflow the sums.
  constexpr std::uint64_t kSideBound = std::uint64_t{1} << 30;
  if (width > kSideBound || height > kSideBound || width * height > getLimit()) return admitted;
  const std::uint64_t pixels = width * height;
  const std::uint64_t decoded = pixels * bytesPerPixel;
  // The decoder's own copy, the copy uploaded and the working image made
  // of it, held only while the picture is decoded.
  admitted.onTheWay = take(2 * decoded + pixels * kWorkingPixelBytes);
  if (admitted.onTheWay) admitted.picture = take(decoded);
  if (!admitted.picture) admitted.onTheWay.reset();
  return admitted;
}

std::uint64_t getUsed() { return g_used.load(std::memory_order_relaxed); }

void reportRefused(const std::wstring& subject) {
  Event::EventService::postErrorOnce(Translate::translate(Translate::Table::Message, L"メモリの上限を超えるため読み込めません") +
                                     (L"\n" + subject));
}

}  // namespace Media::MemoryBudget
