#include "media/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "system/left_out.h"
#include "system/memory_budget.h"

namespace Media::MemoryBudget {
namespace {

// What a pixel of the working format takes.
constexpr std::uint64_t kWorkingPixelBytes = 8;

std::atomic<std::uint64_t> g_used{0};

thread_local int t_refusableImages = 0;

std::mutex g_reclaimMutex;
std::function<void()> g_reclaim;

std::mutex g_holdersMutex;
std::vector<std::pair<const void*, std::function<void()>>> g_holders;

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

// The deleter gives the bytes back; the pointer itself is never read.
Share shareOf(std::uint64_t bytes) {
  return Share(&g_used, [bytes](const void*) { g_used.fetch_sub(bytes, std::memory_order_relaxed); });
}

// What the caches hold idle. The device's idle memory is not among it: a
// share refused while the device records (its upload blocks) must not wait
// for the device, so pictures ask for that apart (admitPicture).
void releaseIdle() {
  std::lock_guard lock(g_holdersMutex);
  for (const auto& [owner, release] : g_holders) release();
}

}  // namespace

Share take(std::uint64_t bytes) {
  if (!reserve(bytes)) {
    releaseIdle();
    if (!reserve(bytes)) return nullptr;
  }
  return shareOf(bytes);
}

void addIdleHolder(const void* owner, std::function<void()> release) {
  std::lock_guard lock(g_holdersMutex);
  g_holders.emplace_back(owner, std::move(release));
}

void removeIdleHolder(const void* owner) {
  std::lock_guard lock(g_holdersMutex);
  std::erase_if(g_holders, [owner](const auto& holder) { return holder.first == owner; });
}

Share charge(std::uint64_t bytes) {
  if (t_refusableImages > 0) return take(bytes);
  g_used.fetch_add(bytes, std::memory_order_relaxed);
  return shareOf(bytes);
}

RefusableImages::RefusableImages() { ++t_refusableImages; }
RefusableImages::~RefusableImages() { --t_refusableImages; }

void setReclaim(std::function<void()> reclaim) {
  std::lock_guard lock(g_reclaimMutex);
  g_reclaim = std::move(reclaim);
}

namespace {

// What decoding a picture takes: its bytes and the decoder's copy of them.
Admission takeDecoding(std::uint64_t decoded) {
  Admission admitted;
  admitted.onTheWay = take(decoded);
  if (admitted.onTheWay) admitted.picture = take(decoded);
  if (!admitted.picture) admitted.onTheWay.reset();
  return admitted;
}

}  // namespace

Admission admitPicture(std::uint64_t width, std::uint64_t height, std::uint32_t bytesPerPixel) {
  // Sides past any budget would overflow the sums.
  constexpr std::uint64_t kSideBound = std::uint64_t{1} << 30;
  if (width > kSideBound || height > kSideBound || width * height > getLimit()) return {};
  const std::uint64_t pixels = width * height;
  const std::uint64_t decoded = pixels * bytesPerPixel;
  if (3 * decoded + pixels * kWorkingPixelBytes > getLimit()) return {};
  Admission admitted = takeDecoding(decoded);
  if (admitted) return admitted;
  std::function<void()> reclaim;
  {
    std::lock_guard lock(g_reclaimMutex);
    reclaim = g_reclaim;
  }
  if (!reclaim) return admitted;
  reclaim();
  return takeDecoding(decoded);
}

std::uint64_t getUsed() { return g_used.load(std::memory_order_relaxed); }

void reportRefused(const std::wstring& subject) {
  // Noted each time: the drawing that goes without it names it.
  System::LeftOut::note(L"メモリの上限を超えるため読み込めません", subject + L"\n" + System::MemoryBudget::refusalReason(),
                        System::LeftOut::Box::Error);
}

}  // namespace Media::MemoryBudget
