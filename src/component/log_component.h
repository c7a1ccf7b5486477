#pragma once
// The log panel: the lines the logger keeps for it, newest at the bottom,
// each in the colour of its log type. While its view is shown it polls the
// logger's line counter every 200 ms on the message loop and jumps to the
// end when lines arrived (not during playback). The context menu copies
// every kept line, clears the list, and opens the log settings.
// User-interface thread only; the logger's list is touched only under its
// mutex, and only the visible lines are copied for a paint.
#include <cstdint>
#include <string>
#include <vector>

#include "component/side_panel.h"
#include "control/scroll_bar.h"
#include "control/simple_controls.h"
#include "resource/font_resource.h"
#include "system/log.h"
#include "system/sync.h"
#include "window/window_client.h"
#include "window/window_control.h"

namespace Component {

class LogComponent;

class LogViewControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
 public:
  LogViewControl(LogComponent& owner, Window::WindowControlContainer& container, std::int32_t top,
                 std::int32_t right);
  ~LogViewControl() override;

  void procPaint() override;
  void procMove() override;

  // A lambda's compiler name reads "<lambda>"; ANSI to wide.
  static std::wstring toDisplayText(const std::string& line);
  // The lines of the rows, newest first, from the logger's list.
  void copyLines();
  // The poll: follows new lines unless the scene plays.
  void tick();
  bool isTimerRunning() const { return timerRunning; }

  LogComponent& owner;
  std::int32_t topLine = 0;
  std::int32_t visibleRows = 1;
  std::int32_t lineCount = 0;
  std::int32_t lineHeight = 1;
  std::int32_t lastCounter = 0;
  bool timerRunning = false;
  struct Line {
    const System::Log::Type* type;
    std::string text;
  };
  std::vector<Line> copiedLines;
  Sync::Timer timer;

 private:
  void setActive(bool active);
};

class LogComponent : public SidePanelComponent, public Resource::FontResource {
 public:
  LogComponent();

  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void addMenuItems(Window::MenuBuilder& menu) override;
  void procMove() override;

  void updateScroll();
  // Every kept line, oldest first, each ended by CRLF, to the clipboard.
  void copyLog();
  void clearLog();
  // What copyLog puts on the clipboard.
  static std::wstring collectLog();

  Control::TitleHeaderControl titleHeader;
  Control::ScrollBarControl scrollBar;
  LogViewControl view;
  std::int32_t dragTop = 0;
};

}  // namespace Component
