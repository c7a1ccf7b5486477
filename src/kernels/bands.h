#pragma once
// Rows in fixed bands, spread over the kernels' threads. The bands depend on
// the row count alone, so work that keeps running sums within a band gives
// the same bytes whatever the number of threads.
#include <cstdint>
#include <functional>

namespace Kernels {

inline constexpr std::uint32_t kBandRows = 16;
// Tiles of work that reads rows through running sums: strips of columns
// whose rows stay in the core's cache, bands of rows long enough that
// starting the sums costs little.
inline constexpr std::uint32_t kTileColumns = 256, kTileRows = 128;
// Rows of a tile whose readers each read `reach` rows before their first:
// at least four times as many, so that starting costs a quarter at most.
inline std::uint32_t tileRows(std::uint32_t reach) { return reach > kTileRows / 4 ? 4 * reach : kTileRows; }

// How many threads may run the kernels' bands and tiles at once.
std::uint32_t threadCount();

// While it lives, the bands and tiles that this thread runs go on it alone,
// in order; their bytes are the same.
class OneThread {
 public:
  explicit OneThread(bool alone = true);
  ~OneThread();
  OneThread(const OneThread&) = delete;
  OneThread& operator=(const OneThread&) = delete;

 private:
  bool alone_;
};

// fn(first, end) for each band of [first, end) rows, in parallel. Under a
// scope that gives way (platform/gpu/give_way.h) the bands not yet begun
// once it does are left undone.
void forEachBand(std::uint32_t first, std::uint32_t end, const std::function<void(std::uint32_t, std::uint32_t)>& fn,
                 std::uint32_t bandRows = kBandRows);

// Whether the band or tile running on this thread belongs to work that
// gives way: what it makes from here on is no result. A kernel whose rows
// cost much looks before each row and leaves the rest of the band.
bool bandGivesWay();

// fn(x0, x1, y0, y1) for each tile of [0, width) x [0, height), in
// parallel: tiles of about `columns` x `rows`, given way as bands are.
void forEachTile(std::uint32_t width, std::uint32_t height,
                 const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>& fn,
                 std::uint32_t columns = kTileColumns, std::uint32_t rows = kTileRows);

}  // namespace Kernels
