#include "preview_fixture.h"

#include "dialog/installed_ui.h"
#include "edit/neighbours.h"
#include "effects/builtin_list.h"
#include "effects/simple_inputs.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/tooltip.h"
#include "window/tooltip.h"
#include "system/event_service.h"

namespace ComponentTest {

PreviewFixture::PreviewFixture(const std::string& windowSection, const std::function<void()>& beforeServices)
    : WindowFixture(windowSection) {
  Platform::Ui::resetDialogScript();
  if (beforeServices) beforeServices();
  startWindows();
  commandUi_.install(Edit::neighbours().ui, Dialog::commandDialogs());
  services_.emplace(&Effect::builtinEffects);
  trust_.emplace();
  input_.emplace();
  caches_.emplace();
  render_.emplace();
  resetScene(320, 180);
  preview_ = std::make_unique<Component::PreviewEditComponent>();
  service().updateLayout();
  // The display activates the shown window once its events are served.
  pumpUntil([this] { return Platform::Ui::getActiveWindow() == service().getWindow(); });
  Event::EventService::Get()->onRenderVideo.add([this](Render::RenderTaskType, int) { ++shownFrames_; });
}

PreviewFixture::~PreviewFixture() {
  if (render().moviePlayer.isPlaying()) render().moviePlayer.stop(false);
  preview_.reset();
  render_.reset();
  caches_.reset();
  input_.reset();
  trust_.reset();
  services_.reset();
  commandUi_.remove();
  // The tooltip belongs to this test's application: it goes with it.
  Window::ToolTips::hide();
  Window::ToolTips::timer.clear();
  if (Window::ToolTips::window != nullptr) Platform::Ui::destroyToolTip(Window::ToolTips::window);
  Window::ToolTips::window = nullptr;
  Platform::Ui::resetDialogScript();
}

void PreviewFixture::resetScene(std::int32_t width, std::int32_t height) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  Edit::Scene& s = section.getScene();
  s.clearAll();
  s.width = width;
  s.height = height;
  s.rate = 30, s.scale = 1, s.audioRate = 48000;
}

std::shared_ptr<Edit::Object> PreviewFixture::placeFigure(std::int32_t layer, double size, std::uint32_t rgb) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  auto object = section.getScene().createObject(Effect::FigureLoad::kName, layer, 0, 99);
  auto& figure = dynamic_cast<Effect::FigureLoad&>(*object->effects.at(0));
  figure.figure.choice = 2;  // a square
  figure.size.setValue(size, 0);
  figure.color.red = static_cast<std::int32_t>(rgb >> 16 & 0xFF);
  figure.color.green = static_cast<std::int32_t>(rgb >> 8 & 0xFF);
  figure.color.blue = static_cast<std::int32_t>(rgb & 0xFF);
  figure.color.unset = false;
  return object;
}

bool PreviewFixture::showFrame(std::int32_t frame) {
  const int before = shownFrames_;
  preview().requestPreview(frame);
  return pumpUntil([&] { return shownFrames_ > before; }, std::chrono::seconds(60));
}

std::uint32_t PreviewFixture::areaPixel(std::int32_t x, std::int32_t y) {
  const Window::Rect& r = preview().canvas.frameArea.fullRect;
  return pixel(r.x + x, r.y + y);
}

}  // namespace ComponentTest
