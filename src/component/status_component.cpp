#include "component/status_component.h"

#include "dialog/settings_dialogs.h"
#include "edit/edit_service.h"
#include "edit/shown_frames.h"
#include "platform/ui/window.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "system/text.h"
#include "window/window_footer.h"
#include "window/window_service.h"

namespace Component {
namespace {

constexpr std::size_t kBufferLength = 15;

std::wstring cut(std::wstring text) {
  if (text.size() > kBufferLength) text.resize(kBufferLength);
  return text;
}

std::wstring styleFormat(const char* key) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->formatSection.getValue(key).toString(L"") : std::wstring();
}

std::wstring timeText(double seconds) {
  wchar_t buffer[System::kTimeBufferSize];
  System::formatTimeCentiseconds(buffer, seconds);
  return cut(buffer);
}

std::wstring decimal(double value) { return System::toWide(System::formatDecimal(value)); }

std::wstring expandedProjectPath(const Edit::EditService& edit) {
  std::wstring path = edit.project.path;
  System::FileName::expandVariable(path);
  return path;
}

}  // namespace

StatusComponent::StatusComponent()
    : editService(Edit::EditService::Get()),
      eventService(Event::EventService::Get()),
      windowService(Window::WindowService::Get()),
      leftTemplate(styleFormat("FooterLeft")),
      rightTemplate(styleFormat("FooterRight")) {
  eventService->onChangeScene.add([this](int) {
    updateSceneValues();
    updateTimeValues();
    updateFooter();
    updateTitle();
  });
  eventService->onChangeFrame.add([this](int) { followFrame(); });
  eventService->onUpdateObject.add([this](Event::ObjectRef) { followFrame(); });
}

void StatusComponent::followFrame() {
  const Edit::Scene& scene = *editService->getCurrentScene();
  if (scene.currentFrame == currentFrame && scene.lastFrame == lastFrame) return;
  updateTimeValues();
  updateFooter();
}

void StatusComponent::updateTimeValues() {
  const Edit::Scene& scene = *editService->getCurrentScene();
  currentFrame = scene.currentFrame;
  lastFrame = scene.lastFrame;
  const double perFrame = static_cast<double>(scene.scale) / scene.rate;
  currentTime = timeText(currentFrame * perFrame);
  totalTime = timeText(lastFrame * perFrame);
  currentFrameText = cut(std::to_wstring(Edit::shownFrame(currentFrame)));
  totalFrameText = cut(std::to_wstring(static_cast<std::int64_t>(lastFrame) + 1));
}

void StatusComponent::updateSceneValues() {
  const Edit::Scene& scene = *editService->getCurrentScene();
  projectName = editService->project.path.empty() ? L"" : System::FileName::getBaseName(expandedProjectPath(*editService));
  sceneName = scene.name;
  resolution = cut(std::to_wstring(scene.width) + L"x" + std::to_wstring(scene.height));
  frameRate = cut(decimal(Dialog::frameRateToValue(scene.rate, scene.scale)) + L"fps");
  samplingRate = cut(decimal(scene.audioRate / 1000.0) + L"khz");
}

std::wstring StatusComponent::expandStatusVariable(const std::wstring& name) const {
  const std::pair<const wchar_t*, const std::wstring*> variables[] = {
      {L"ProjectName", &projectName},   {L"SceneName", &sceneName},         {L"Resolution", &resolution},
      {L"FrameRate", &frameRate},       {L"SamplingRate", &samplingRate},   {L"CurrentTime", &currentTime},
      {L"TotalTime", &totalTime},       {L"CurrentFrame", &currentFrameText}, {L"TotalFrame", &totalFrameText},
  };
  for (const auto& [key, value] : variables)
    if (name == key) return *value;
  System::Log::warn("Component::StatusComponent::expandStatusVariable", "invalid footer text variable. {%s}",
                    System::toUtf8(name).c_str());
  return {};
}

void StatusComponent::updateFooter() {
  const auto expand = [this](const std::wstring& source) {
    std::wstring text = source;
    System::replaceByCallback(text, [this](const std::wstring& name) { return expandStatusVariable(name); });
    return text;
  };
  leftText = expand(leftTemplate);
  rightText = expand(rightTemplate);
  if (windowService != nullptr && windowService->getFooter() != nullptr)
    windowService->getFooter()->setText(leftText.c_str(), rightText.c_str());
}

void StatusComponent::updateTitle() {
  std::wstring title = System::FileName::getFileName(expandedProjectPath(*editService));
  if (title.empty()) title = L"Tavren Montax2";
  if (windowService == nullptr || title == windowService->title) return;
  windowService->title = title;
  if (windowService->getWindow() != nullptr) Platform::Ui::setWindowText(windowService->getWindow(), title);
}

}  // namespace Component
