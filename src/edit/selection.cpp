// The selection and the current frame of the current scene. Only the
// user-interface thread writes them, so they change without a section;
// render tasks take their frame from their request.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "system/event_service.h"

namespace Edit {

bool EditService::addSelectObject(const std::shared_ptr<Object>& object, bool notify) {
  Scene& scene = *currentScene_;
  if (scene.selection.contains(object.get())) return false;
  scene.selection.add(object, scene);
  if (notify && eventService != nullptr) eventService->onChangeSelectObject();
  return true;
}

void EditService::selectObject(SelectControl& control, const std::shared_ptr<Object>& object, bool withGroup) {
  bool added = false;
  if (withGroup) {
    added = currentScene_->selection.addGroup(object, *currentScene_);
    if (added && eventService != nullptr) eventService->onChangeSelectObject();
  } else {
    added = addSelectObject(object, true);
  }
  if (!added) return;
  if (control.getReleaseWatch() == 0) control.armReleaseWatch(kWatchControlKey);
}

void EditService::clearSelectObject(SelectControl& control) {
  SelectObjectList& selection = currentScene_->selection;
  if (selection.objects.empty()) return;
  CommandUi& ui = commandUi();
  const std::int32_t watch = control.getReleaseWatch();
  if (ui.isControlKeyDown()) {
    if (watch == 0) control.armReleaseWatch(kWatchControlKey);
    if (watch == 0 || watch == kWatchControlKey) return;
  }
  if (ui.isMouseCaptured()) {
    if (watch == 0) control.armReleaseWatch(kWatchMouseRelease);
    if (watch == 0 || watch == kWatchMouseRelease) return;
  }
  selection.clear();
  if (eventService != nullptr) eventService->onChangeSelectObject();
}

void EditService::setCurrentFrame(std::int32_t frame) {
  Scene& scene = *currentScene_;
  frame = std::max(0, std::min(frame, scene.lastFrame));
  scene.currentFrame = frame;
  if (eventService != nullptr) eventService->onChangeFrame(frame);
  const std::shared_ptr<Object> focus = scene.focusObject;
  if (moveFrameFollowFocusObject == 0 || !focus || (focus->start <= frame && frame <= focus->end)) return;
  const std::shared_ptr<Object>& found = scene.getLayerObjectList(focus->layer).findObjectAtFrame(frame);
  if (!found || found == focus) return;
  scene.focusObject = found;
  if (eventService != nullptr) eventService->onChangeFocusObject(scene.focusObject);
}

void EditService::moveFrameByText(const std::wstring& text, std::int32_t direction) {
  // Seconds ("30", "0.5") or frames ("5f"); anything else moves nothing.
  const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  const std::size_t digits = std::find_if_not(text.begin(), text.end(), isDigit) - text.begin();
  if (digits == 0) return;
  const bool frames = digits + 1 == text.size() && text[digits] == L'f';
  if (!frames && digits < text.size()) {
    const bool fraction = text[digits] == L'.' && digits + 1 < text.size() &&
                          std::all_of(text.begin() + digits + 1, text.end(), isDigit);
    if (!fraction) return;
  }
  const Scene& scene = *currentScene_;
  double step = 0;
  try {
    if (frames) {
      step = std::stoi(text.substr(0, digits));
    } else {
      step = std::round(scene.rate * std::stod(text) / scene.scale);
    }
  } catch (const std::exception&) {
    return;
  }
  if (!std::isfinite(step) || std::fabs(step) > std::numeric_limits<std::int32_t>::max()) return;
  const double target = scene.currentFrame + direction * step;
  setCurrentFrame(static_cast<std::int32_t>(
      std::clamp<double>(target, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
}

}  // namespace Edit
