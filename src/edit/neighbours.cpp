#include "edit/neighbours.h"

namespace Edit {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

CommandUi& commandUi() {
  static CommandUi headless;
  CommandUi* installed = neighbours().ui;
  return installed != nullptr ? *installed : headless;
}

std::optional<std::wstring> CommandUi::inputString(const std::wstring&, const std::wstring&) { return std::nullopt; }

bool CommandUi::editSceneSetting(const std::wstring&, SceneSetting&, bool) { return false; }

std::optional<std::int32_t> CommandUi::inputFrameLength(const std::wstring&, std::int32_t, const Scene&) {
  return std::nullopt;
}

std::optional<double> CommandUi::inputNumber(const std::wstring&, const std::wstring&, double, double, double) {
  return std::nullopt;
}

bool CommandUi::showConfirm(const std::wstring&) { return false; }

double CommandUi::frameRateToValue(std::int32_t rate, std::int32_t scale) {
  return scale != 0 ? static_cast<double>(rate) / scale : 0.0;
}

bool CommandUi::isControlKeyDown() { return false; }

bool CommandUi::isMouseCaptured() { return false; }
void CommandUi::endPress() {}

void CommandUi::showToolTipAtCursor(const std::wstring&) {}

void CommandUi::showPopupMenu(const std::function<void(CommandMenu&)>&) {}

std::optional<TimelinePointer> CommandUi::getTimelinePointer() {
  return neighbours().timeline != nullptr ? neighbours().timeline->getPointer() : std::nullopt;
}

void CommandUi::repaintObjectArea() {
  if (neighbours().timeline != nullptr) neighbours().timeline->repaintObjectArea();
}

bool CommandUi::isTimeWindowFollowingMovement() {
  return neighbours().time != nullptr && neighbours().time->followsMovement();
}

void CommandUi::setTimeWindowTarget(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item) {
  if (neighbours().time != nullptr) neighbours().time->showTarget(object, item);
}

void CommandUi::setDisplayAid(DisplayAid, bool) {}

}  // namespace Edit
