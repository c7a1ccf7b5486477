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

namespace {

enum class StepUnit { None, Frames, Seconds };

// "12f" counts frames; "12" and "1.5" count seconds; anything else is no step.
StepUnit readStepUnit(const std::wstring& text) {
  const auto digitsFrom = [&](std::size_t at) {
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') ++at;
    return at;
  };
  const std::size_t digits = digitsFrom(0);
  if (digits == 0) return StepUnit::None;
  if (digits == text.size()) return StepUnit::Seconds;
  if (text[digits] == L'f') return digits + 1 == text.size() ? StepUnit::Frames : StepUnit::None;
  if (text[digits] != L'.') return StepUnit::None;
  const std::size_t fraction = digitsFrom(digits + 1);
  return fraction > digits + 1 && fraction == text.size() ? StepUnit::Seconds : StepUnit::None;
}

}  // namespace

void EditService::moveFrameByText(const std::wstring& text, std::int32_t direction) {
  const StepUnit unit = readStepUnit(text);
  if (unit == StepUnit::None) return;
  const Scene& scene = *currentScene_;
  double step = 0;
  try {
    if (unit == StepUnit::Frames) {
      step = std::stoi(text);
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
