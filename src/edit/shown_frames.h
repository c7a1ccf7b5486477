#pragma once
// Frames and objects as the user reads them. The timeline's footer counts
// a scene's first frame as 1; every text that names frames or an object to
// the user (boxes, questions, notices) goes through here, so that one
// object has one name and one set of numbers wherever it is named.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Edit {

class Object;

// The number the user reads for a frame (from 0 in the model).
std::int64_t shownFrame(std::int32_t frame);
// "16 - 96" for the model's frames 15 to 95.
std::wstring shownFrameRange(std::int32_t first, std::int32_t last);
// Inclusive runs of frames, in order, as "1 - 3, 7, 9 - 12"; a run of one
// frame is its number alone. At most limit runs are written, then ", ...".
std::wstring shownFrameRuns(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs, std::size_t limit);
// "Layer2 : name": the object as the timeline names it, its layer by the
// layer's name.
std::wstring shownObjectName(const Object& object);
// "Layer2 : name [16 - 96]": the name with the object's frames.
std::wstring shownObjectWithFrames(const Object& object);

}  // namespace Edit
