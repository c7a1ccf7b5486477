// The timeline's repaint and one drag step over a scene of 20 layers, with
// 10 and with 10,000 objects on each layer (200,000 in all), on the
// offscreen main window at 1920 x 1080 with the built-in effects. Painting
// and the placement search look only at the objects in view, so the large
// scene must cost about what the small one does: compare the two rows of
// each benchmark (the limit is twice the small scene's time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_list.h"
#include "media/direct2d_service.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "platform/ui/application.h"
#include "resource/resource_service.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/window_mouse.h"
#include "window/window_service.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kLayers = 20;

// The program's services from settings to the edit model, and the timeline.
class Timeline {
 public:
  explicit Timeline(std::int32_t objectsPerLayer) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const char* name : {"system.conf", "style.conf", "effect.conf"})
      fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
    std::ofstream(folders_.appData() / "tavren2.ini", std::ios::binary) << "[Window]\r\nw=1920\r\nh=1080\r\n";
    application_ = std::make_unique<Platform::Ui::Application>();
    System::acquire<Setting::SettingService>();
    System::acquire<Translate::TranslateService>();
    System::acquire<Media::ImageService>();
    System::acquire<Media::Direct2DService>();
    System::acquire<Media::Direct3DService>();
    System::acquire<Resource::ResourceService>();
    System::acquire<Event::EventService>();
    System::acquire<Window::WindowMouseService>();
    System::acquire<Window::WindowService>();
    builtins_.install(Effect::neighbours().builtinEffects, &Effect::builtinEffects);
    System::acquire<Effect::EffectService>();
    System::acquire<Undo::UndoService>();
    System::acquire<Edit::EditService>();
    fill(objectsPerLayer);
    timeline = std::make_unique<Component::EditComponent>();
    Window::WindowService::Get()->updateLayout();
    timeline->updateView(-1);
  }
  ~Timeline() {
    timeline.reset();
    System::release<Edit::EditService>();
    System::release<Undo::UndoService>();
    System::release<Effect::EffectService>();
    builtins_.remove();
    System::release<Window::WindowService>();
    System::release<Window::WindowMouseService>();
    System::release<Event::EventService>();
    System::release<Resource::ResourceService>();
    System::release<Media::Direct3DService>();
    System::release<Media::Direct2DService>();
    System::release<Media::ImageService>();
    System::release<Translate::TranslateService>();
    System::release<Setting::SettingService>();
    application_.reset();
  }

  std::unique_ptr<Component::EditComponent> timeline;

 private:
  // Objects of 10 frames with gaps of 5, every third with a section point.
  static void fill(std::int32_t count) {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = true;
    for (std::int32_t layer = 0; layer < kLayers; ++layer) {
      for (std::int32_t i = 0; i < count; ++i) {
        const auto object = section.getScene().createObject(L"図形", layer, i * 15, i * 15 + 9);
        if (i % 3 == 0) object->boundaries = {5};
      }
    }
  }

  TestSupport::FolderVariables folders_;
  std::unique_ptr<Platform::Ui::Application> application_;
  System::Installer builtins_;
};

void BM_TimelineRepaint(benchmark::State& state) {
  Timeline t(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) t.timeline->procPaint();
  state.counters["objects"] = static_cast<double>(state.range(0) * kLayers);
}
BENCHMARK(BM_TimelineRepaint)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// One step of a move: the first object of the middle layer goes one frame
// right and back, through the placement search and the repaint of its row.
void BM_TimelineMoveStep(benchmark::State& state) {
  Timeline t(static_cast<std::int32_t>(state.range(0)));
  Component::EditLayerObjectControl& area = *t.timeline->objectArea;
  const auto object = Edit::EditService::Get()->getCurrentScene()->getLayerObjectList(kLayers / 2).objects.front();
  area.hover = {object, Component::EditLayerObjectControl::Part::Body, -1};
  const Component::TimelineView v = t.timeline->view();
  area.procLButtonDown(v.left(object->start) + 5, v.rowTop(object->layer) + 10);
  std::int32_t direction = 1;
  for (auto _ : state) {
    area.procDragKey(direction > 0 ? 0x27 : 0x25);  // Right, Left
    direction = -direction;
  }
  area.finishDrag(true);
  state.counters["objects"] = static_cast<double>(state.range(0) * kLayers);
}
BENCHMARK(BM_TimelineMoveStep)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
