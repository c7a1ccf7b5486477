#include "edit/command_ui.h"

namespace Edit {

namespace {

CommandUi g_headless;
CommandUi* g_installed = nullptr;

}  // namespace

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

void CommandUi::showToolTipAtCursor(const std::wstring&) {}

std::optional<TimelinePointer> CommandUi::getTimelinePointer() { return std::nullopt; }

void CommandUi::repaintObjectArea() {}

bool CommandUi::isTimeWindowFollowingMovement() { return false; }

void CommandUi::setTimeWindowTarget(const std::shared_ptr<Object>&, Effect::EffectItemNumber&) {}

void CommandUi::setDisplayAid(DisplayAid, bool) {}

CommandUi& commandUi() { return g_installed != nullptr ? *g_installed : g_headless; }

void setCommandUi(CommandUi* ui) { g_installed = ui; }

}  // namespace Edit
