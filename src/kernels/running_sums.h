#pragma once
// Running sums of order 1 or 2: the sums of one or two box passes that
// expand what they blur (widths w, or w and v, of 2 range + 1), made down
// columns and then along rows for a block of kBlockRows rows at a time.
//
// Between the two, a block's rows are held as lines of groups: group()
// rows side by side pixel by pixel, so that one vector holds one pixel of
// each row of a group. Along rows the sums then run from vector to vector
// with plain adds, as they do down columns, instead of across the lanes.
// Counts are in values (four per pixel).
#include <cstddef>
#include <cstdint>

namespace Kernels::RunningSums {

inline constexpr std::size_t kBlockRows = 8;

// Rows per group on this machine (a divisor of kBlockRows).
std::size_t group();

// Down columns, `rows` (at most kBlockRows) rows y, y + 1, ...: the
// `order` accumulators (rows of `count` floats, one after the other) take
// taps[0] - taps[2] (order 1: rows y, y - w) or taps[0] + taps[1] -
// taps[2] - taps[3] (order 2: rows y, y - w - v, y - w, y - v), each next
// accumulator the one before; order 0 takes taps[0] alone. Row r's four
// taps start at taps[4 r]. When `lines` is given, row r's last
// accumulator goes to the lines of its group (group g at lines + g
// `pitch`); rows of the last group past `rows` are zero, and so are up to
// 3 pixels past `count`, for which the lines need room.
void down(const std::uint16_t* const* taps, std::size_t rows, std::size_t order, float* acc, float* lines,
          std::size_t pitch, std::size_t count);

// The accumulators of `down` as they stand after some row, made at once
// from the rows before: accumulator k (rows of `count` floats, one after
// the other) is the sum over j < n of weights[k][j] times rows[j].
void prime(const std::uint16_t* const* rows, const float* const* weights, std::size_t n, std::size_t order,
           float* acc, std::size_t count);

// Along the lines of a block, from sums of zero: outs[r][x] for pixels
// [0, pixels) of each of its kBlockRows rows is `scale` times the last
// accumulator at x, rounded to halves, with the taps x, x - w (, x - w - v, x - v). Group g's
// line starts at lines + g `pitch` and holds the pixels from x = -(w + v)
// on; `lines` points at its pixel 0. Each line and out row needs room for
// `pixels` rounded up to a multiple of 4.
void across(const float* lines, std::size_t pitch, const std::size_t* widths, std::size_t order, float scale,
            std::uint16_t* const* outs, std::size_t pixels);

}  // namespace Kernels::RunningSums
