#pragma once
// Frames as the user reads them. The timeline's footer counts a scene's
// first frame as 1; every text that names frames to the user (boxes,
// questions, notices) goes through here, so that one object has one set
// of numbers wherever it is named.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Edit {

// The number the user reads for a frame (from 0 in the model).
std::int64_t shownFrame(std::int32_t frame);
// "16 - 96" for the model's frames 15 to 95.
std::wstring shownFrameRange(std::int32_t first, std::int32_t last);
// Inclusive runs of frames, in order, as "1 - 3, 7, 9 - 12"; a run of one
// frame is its number alone. At most limit runs are written, then ", ...".
std::wstring shownFrameRuns(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs, std::size_t limit);

}  // namespace Edit
