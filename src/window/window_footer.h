#pragma once
// The footer: the status strip along the bottom of the main window, below
// the docking area. It shows a left and a right text, or while a long
// operation runs a status text (with an optional progress bar, and a
// marker that moves as the operation says it goes on) in place of the left
// text, and the busy cursor. A note (a failure told without a
// box) stands in place of the left text while no status runs, without the
// busy cursor. It draws itself at once whenever its content changes, so a
// status set by a long operation on the user-interface thread shows
// although no message is handled meanwhile.
//
// The strip spans the client width and the style's "FooterHeight" pixels
// at the bottom of the client area; its texts use the "Footer" font.
#include <string>

#include "media/render_target.h"

namespace Resource {
class TextFormat;
}

namespace Window {

class WindowService;
class WindowMouseService;

class WindowFooter : public Media::RenderTarget {
 public:
  // Draws on the service's render target.
  explicit WindowFooter(WindowService& owner);

  // A null text stays as it is; draws once when something changed.
  void setText(const wchar_t* left, const wchar_t* right);
  // The status is translated; the detail follows it after a space as it
  // is. An empty status ends the status display, detail or not. Progress
  // is a fraction 0 to 1, drawn only when above 0.
  void setStatus(const wchar_t* status, const wchar_t* detail, float progress);
  // The marker right of the bar at the step (none below 0): a new step
  // moves it along the free part of the strip and back. Shown with a
  // status only; ending the status takes it away.
  void setActivity(std::int32_t step);
  // Shown as it is until another note; the empty text takes it away.
  void setNote(const std::wstring& note);
  void draw();

  WindowService* windowService;
  std::wstring leftText;
  std::wstring rightText;
  std::wstring statusText;
  std::wstring noteText;
  float progress = 0;
  std::int32_t activity = -1;
};

}  // namespace Window
