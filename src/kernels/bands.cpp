#include "kernels/bands.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "kernels/kernels.h"
#include "platform/gpu/give_way.h"

namespace Kernels {
namespace {

thread_local int t_alone = 0;
// The scope of the work whose band runs on this thread.
thread_local Platform::Gpu::HostGiveWay* t_band = nullptr;

// Keeps a band's scope for its thread while it runs: bands nest when a band
// waits on its own inner loop and the thread takes up another band.
class BandScope {
 public:
  explicit BandScope(Platform::Gpu::HostGiveWay* giveWay) : outer_(t_band) { t_band = giveWay; }
  ~BandScope() { t_band = outer_; }
  BandScope(const BandScope&) = delete;
  BandScope& operator=(const BandScope&) = delete;

 private:
  Platform::Gpu::HostGiveWay* outer_;
};

}  // namespace

OneThread::OneThread(bool alone) : alone_(alone) { t_alone += alone_ ? 1 : 0; }
OneThread::~OneThread() { t_alone -= alone_ ? 1 : 0; }

void forEachBand(std::uint32_t first, std::uint32_t end, const std::function<void(std::uint32_t, std::uint32_t)>& fn,
                 std::uint32_t bandRows) {
  if (end <= first) return;
  const std::uint32_t bands = (end - first + bandRows - 1) / bandRows;
  // Asked on the calling thread, or of the band it runs: the threads that
  // run the bands have no scope of their own.
  Platform::Gpu::HostGiveWay* giveWay = Platform::Gpu::HostGiveWay::current();
  if (giveWay == nullptr) giveWay = t_band;
  const auto band = [&](std::uint32_t b) {
    if (giveWay != nullptr && giveWay->stops()) return;
    const BandScope scope(giveWay);
    const std::uint32_t from = first + b * bandRows;
    fn(from, std::min(end, from + bandRows));
  };
  if (bands == 1 || t_alone > 0) {
    for (std::uint32_t b = 0; b < bands; ++b) band(b);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, bands, 1),
                    [&](const tbb::blocked_range<std::uint32_t>& range) {
                      for (std::uint32_t b = range.begin(); b != range.end(); ++b) band(b);
                    },
                    tbb::simple_partitioner());
}

bool bandGivesWay() { return t_band != nullptr && t_band->stops(); }

std::uint32_t threadCount() {
  return static_cast<std::uint32_t>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

// Tiles of near equal sizes, so that threads finish together: widths a
// multiple of 16 pixels, the last tile in a row or column taking the rest.
void forEachTile(std::uint32_t width, std::uint32_t height,
                 const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>& fn,
                 std::uint32_t tileColumns, std::uint32_t tileRows) {
  const std::uint32_t across = (width + tileColumns - 1) / tileColumns;
  const std::uint32_t down = (height + tileRows - 1) / tileRows;
  if (across == 0 || down == 0) return;
  const std::uint32_t columns = (width / across + 15) / 16 * 16, rows = (height + down - 1) / down;
  forEachBand(0, across * down, [&](std::uint32_t t0, std::uint32_t t1) {
    for (std::uint32_t t = t0; t < t1; ++t) {
      const std::uint32_t i = t % across, j = t / across;
      const std::uint32_t x0 = std::min(width, i * columns), y0 = std::min(height, j * rows);
      const std::uint32_t x1 = i + 1 == across ? width : std::min(width, x0 + columns);
      const std::uint32_t y1 = j + 1 == down ? height : std::min(height, y0 + rows);
      if (x0 < x1 && y0 < y1) fn(x0, x1, y0, y1);
    }
  }, 1);
}

struct ThreadLimit::State {
  explicit State(std::uint32_t threads)
      : control(tbb::global_control::max_allowed_parallelism, threads == 0 ? 1 : threads) {}
  tbb::global_control control;
};

ThreadLimit::ThreadLimit(std::uint32_t threads) : state_(std::make_unique<State>(threads)) {}
ThreadLimit::~ThreadLimit() = default;

}  // namespace Kernels
