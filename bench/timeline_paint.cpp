// The timeline's repaint and one drag step over a scene of 20 layers, with
// 200 and with 10,000 objects on each layer (200,000 in all), on the
// offscreen main window at 1920 x 1080 with the built-in effects. Both
// scenes fill the view at one pixel per frame, so the same objects are
// drawn; painting and the placement search look only at the objects in
// view, so the large scene must cost about what the small one does. Each
// benchmark runs the small scene first and the large one reports its time
// as a multiple of the small one's ("x_small"), an error past the limit of 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
constexpr std::int32_t kSmall = 200;  // 3,000 frames: wider than the view
constexpr double kLimit = 2.0;

// The small scene's seconds per iteration, by benchmark.
std::map<std::string, double> g_small;

// Times the loop; the small scene keeps its time, the large one is
// compared with it.
void timeAgainstSmall(benchmark::State& state, const std::string& name, const std::function<void()>& step) {
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
                         static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["objects"] = static_cast<double>(state.range(0) * kLayers);
  if (state.range(0) == kSmall) {
    g_small[name] = seconds;
    return;
  }
  const auto small = g_small.find(name);
  if (small == g_small.end()) return;  // filtered out of this run
  const double ratio = seconds / small->second;
  state.counters["x_small"] = ratio;
  if (ratio > kLimit) {
    state.SkipWithError(("over the limit: " + std::to_string(seconds * 1e3) + " ms, " + std::to_string(ratio) +
                         " x the small scene")
                            .c_str());
  }
}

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
  timeAgainstSmall(state, "repaint", [&] { t.timeline->procPaint(); });
}
BENCHMARK(BM_TimelineRepaint)->Arg(kSmall)->Arg(10000)->Unit(benchmark::kMillisecond);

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
  timeAgainstSmall(state, "move step", [&] {
    area.procDragKey(direction > 0 ? 0x27 : 0x25);  // Right, Left
    direction = -direction;
  });
  area.finishDrag(true);
}
BENCHMARK(BM_TimelineMoveStep)->Arg(kSmall)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
