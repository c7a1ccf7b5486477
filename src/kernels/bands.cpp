#include "kernels/bands.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "kernels/kernels.h"

namespace Kernels {

void forEachBand(std::uint32_t first, std::uint32_t end, const std::function<void(std::uint32_t, std::uint32_t)>& fn,
                 std::uint32_t bandRows) {
  if (end <= first) return;
  const std::uint32_t bands = (end - first + bandRows - 1) / bandRows;
  const auto band = [&](std::uint32_t b) {
    const std::uint32_t from = first + b * bandRows;
    fn(from, std::min(end, from + bandRows));
  };
  if (bands == 1) {
    band(0);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, bands, 1),
                    [&](const tbb::blocked_range<std::uint32_t>& range) {
                      for (std::uint32_t b = range.begin(); b != range.end(); ++b) band(b);
                    },
                    tbb::simple_partitioner());
}

struct ThreadLimit::State {
  explicit State(std::uint32_t threads)
      : control(tbb::global_control::max_allowed_parallelism, threads == 0 ? 1 : threads) {}
  tbb::global_control control;
};

ThreadLimit::ThreadLimit(std::uint32_t threads) : state_(std::make_unique<State>(threads)) {}
ThreadLimit::~ThreadLimit() = default;

}  // namespace Kernels
