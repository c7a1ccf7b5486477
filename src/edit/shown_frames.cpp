#include "edit/shown_frames.h"

#include "edit/edit_service.h"
#include "edit/object.h"

namespace Edit {

std::int64_t shownFrame(std::int32_t frame) { return static_cast<std::int64_t>(frame) + 1; }

std::wstring shownFrameRange(std::int32_t first, std::int32_t last) {
  return std::to_wstring(shownFrame(first)) + L" - " + std::to_wstring(shownFrame(last));
}

std::wstring shownFrameRuns(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs, std::size_t limit) {
  std::wstring text;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i != 0) text += L", ";
    if (i == limit) return text + L"...";
    const auto [first, last] = runs[i];
    text += first == last ? std::to_wstring(shownFrame(first)) : shownFrameRange(first, last);
  }
  return text;
}

std::wstring shownObjectName(const Object& object) {
  const EditService* edit = EditService::Get();
  const std::wstring layer = edit != nullptr ? edit->getLayerName(object.layer) : std::to_wstring(object.layer + 1);
  return layer + L" : " + object.effects.front()->getDisplayName();
}

std::wstring shownObjectWithFrames(const Object& object) {
  return shownObjectName(object) + L" [" + shownFrameRange(object.start, object.end) + L"]";
}

}  // namespace Edit
