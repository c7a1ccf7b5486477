#include "app/display_windows.h"

#include "component/edit_component.h"
#include "component/explorer_component.h"
#include "component/preview_component.h"
#include "window/window_service.h"

namespace App {

namespace {

template <typename T>
T* findWindow() {
  Window::WindowService* windows = Window::WindowService::Get();
  return windows != nullptr ? windows->findClient<T>() : nullptr;
}

class Windows final : public Menu::DisplayWindows {
 public:
  bool getTempoGrid() override {
    const auto* timeline = findWindow<Component::EditComponent>();
    return timeline != nullptr && timeline->tempoGrid != 0;
  }
  void setTempoGrid(bool enable) override {
    if (auto* timeline = findWindow<Component::EditComponent>()) timeline->setTempoGrid(enable);
  }
  bool getWaveform() override {
    const auto* timeline = findWindow<Component::EditComponent>();
    return timeline != nullptr && timeline->displayWaveform != 0;
  }
  void setWaveform(bool enable) override {
    if (auto* timeline = findWindow<Component::EditComponent>()) timeline->setWaveform(enable);
  }
  void stepTimelineZoom(std::int32_t steps) override {
    auto* timeline = findWindow<Component::EditComponent>();
    if (timeline == nullptr) return;
    const Edit::Scene& scene = timeline->scene();
    timeline->setFrameZoom(scene.zoom.getSteppedZoom(steps), scene.currentFrame);
  }
  void repaintTimeline() override {
    if (auto* timeline = findWindow<Component::EditComponent>()) timeline->procPaint();
  }
  std::int32_t getPreviewZoom() override {
    const auto* preview = findWindow<Component::PreviewEditComponent>();
    return preview != nullptr ? preview->displayZoom : 0;
  }
  std::int32_t getPreviewFitZoom() override {
    auto* preview = findWindow<Component::PreviewEditComponent>();
    return preview != nullptr ? preview->getWindowSizeZoom() : 100;
  }
  void setPreviewZoom(std::int32_t zoom) override {
    auto* preview = findWindow<Component::PreviewEditComponent>();
    if (preview == nullptr) return;
    preview->displayZoom = zoom;
    preview->canvas.repaintFrame();
  }
  void relayoutPreview() override {
    if (auto* preview = findWindow<Component::PreviewEditComponent>()) preview->relayout();
  }
  std::wstring getExplorerFolderName(const Window::WindowClient& window) override {
    const auto* explorer = dynamic_cast<const Component::ExplorerComponent*>(&window);
    return explorer != nullptr ? explorer->getFolderDisplayName() : std::wstring();
  }
};

}  // namespace

Menu::DisplayWindows* displayWindows() {
  static Windows windows;
  return &windows;
}

}  // namespace App
