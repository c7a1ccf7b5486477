#pragma once
// The status footer: fills the footer's left and right texts from the
// style's "FooterLeft" and "FooterRight" templates, free text with
// variables in braces ({ProjectName}, {CurrentFrame} ...), and keeps the
// main window's title equal to the project file's name. Scene values change
// on scene notifications only; time values when the current frame or the
// scene's length changed, so repeated frame notices cost nothing.
// User-interface thread only; no window of its own.
#include <cstdint>
#include <string>

#include "system/event_service.h"

namespace Edit {
class EditService;
}
namespace Window {
class WindowService;
}

namespace Component {

class StatusComponent {
 public:
  StatusComponent();
  StatusComponent(const StatusComponent&) = delete;
  StatusComponent& operator=(const StatusComponent&) = delete;

  // The variable's current text; an unknown name logs a warning and gives
  // nothing.
  std::wstring expandStatusVariable(const std::wstring& name) const;
  void updateTimeValues();
  void updateSceneValues();
  void updateFooter();
  void updateTitle();

  Edit::EditService* editService;
  Event::EventService* eventService;
  Window::WindowService* windowService;
  std::int32_t currentFrame = 0;
  std::int32_t lastFrame = 0;
  std::wstring leftTemplate;
  std::wstring rightTemplate;
  std::wstring leftText;
  std::wstring rightText;
  // Each shown text holds at most 15 characters.
  std::wstring currentTime, totalTime, currentFrameText, totalFrameText;
  std::wstring projectName, sceneName;
  std::wstring resolution, frameRate, samplingRate;

 private:
  // Recomputes the time values when the frame or the length moved.
  void followFrame();
};

}  // namespace Component
