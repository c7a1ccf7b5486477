#pragma once
// Rows in fixed bands, spread over the kernels' threads. The bands depend on
// the row count alone, so work that keeps running sums within a band gives
// the same bytes whatever the number of threads.
#include <cstdint>
#include <functional>

namespace Kernels {

inline constexpr std::uint32_t kBandRows = 16;

// fn(first, end) for each band of [first, end) rows, in parallel.
void forEachBand(std::uint32_t first, std::uint32_t end, const std::function<void(std::uint32_t, std::uint32_t)>& fn,
                 std::uint32_t bandRows = kBandRows);

}  // namespace Kernels
