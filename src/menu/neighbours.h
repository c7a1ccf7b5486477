#pragma once
// What the display menu asks of the windows above it: the timeline's and
// the preview's display switches, zooms and repaints, and the explorers'
// folder names. The program installs it with a System::Installer; while
// nothing is installed the items that need it do nothing.
#include <cstdint>
#include <string>

namespace Window {
class WindowClient;
}

namespace Menu {

class DisplayWindows {
 public:
  virtual ~DisplayWindows() = default;
  // The timeline's "TempoGrid" and "DisplayWaveform" switches; setting one
  // logs it and repaints the timeline.
  virtual bool getTempoGrid() = 0;
  virtual void setTempoGrid(bool enable) = 0;
  virtual bool getWaveform() = 0;
  virtual void setWaveform(bool enable) = 0;
  // The timeline's zoom steps up (+1) or down (-1), keeping the current
  // frame at its place.
  virtual void stepTimelineZoom(std::int32_t steps) = 0;
  virtual void repaintTimeline() = 0;
  // The preview's "DisplayZoom" (0 = fit) and the zoom at which the image
  // fits; setting repaints the canvas.
  virtual std::int32_t getPreviewZoom() = 0;
  virtual std::int32_t getPreviewFitZoom() = 0;
  virtual void setPreviewZoom(std::int32_t zoom) = 0;
  // After the level meter was shown or hidden.
  virtual void relayoutPreview() = 0;
  // The folder an explorer window shows, by bookmark name or path; empty
  // when the window is no explorer or shows none.
  virtual std::wstring getExplorerFolderName(const Window::WindowClient& window) = 0;
};

struct Neighbours {
  DisplayWindows* windows = nullptr;
};

Neighbours& neighbours();

}  // namespace Menu
