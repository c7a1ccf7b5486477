// Whole 1920 x 1080 frames of a custom object whose script draws 1,000
// textured quads with obj.drawpoly, rendered by the video worker from a
// scene of the edit model ("frames_per_s"). The peer, in the same run: the
// same object drawing its image once with obj.draw over the same area.
// Each frame is checked first: the plane's colour inside the area the
// quads or the image cover, transparent outside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "frame_check.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "render_frame.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "script/script_service.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace {

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}
// The script scan takes the row without registration.
constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::VideoOutput>(), {nullptr, nullptr}};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

// A 40 x 25 grid of 48 x 43 quads over the frame, each showing the image.
const char kPolygons[] =
    "obj.load('plane', 64, 64, 0x3080c0)\n"
    "local t = {}\n"
    "for i = 0, 999 do\n"
    "  local x = (i % 40) * 48 - 960 local y = math.floor(i / 40) * 43 - 540\n"
    "  t[i + 1] = {x, y, 0, x + 48, y, 0, x + 48, y + 43, 0, x, y + 43, 0, 0, 0, 64, 0, 64, 64, 0, 64}\n"
    "end\n"
    "obj.drawpoly(t)\n";
const char kOnce[] = "obj.load('plane', 1920, 1075, 0x3080c0)\nobj.draw()\n";

struct ScriptFrame {
  ScriptFrame() {
    const auto scripts = service.folders.appData() / "Script";
    TestSupport::writeFile(scripts / "polygons.obj2", kPolygons);
    TestSupport::writeFile(scripts / "once.obj2", kOnce);
    TestSupport::writeFile(service.folders.appData() / "module.ini",
                           "[polygons.obj2]\r\ntrust=1\r\n[once.obj2]\r\ntrust=1\r\n");
    installed.install(Media::neighbours().shared, Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
    installed.install(Effect::neighbours().builtinEffects, effects);
    trust.emplace();
    script.emplace();
    registry.emplace();
    undo.emplace();
    edit.emplace();
    caches.emplace();
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    section.getScene().width = 1920;
    section.getScene().height = 1080;
  }

  void show(const wchar_t* name) {
    render.reset();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      section.getScene().clearAll();
      section.getScene().createObject(name, 0, 0, 99);
    }
    render.emplace();
  }

  void renderFrame() { ::renderFrame(Render::RenderService::Get()->videoWorker, 0); }

  // First: the members below need the device.
  MediaSetup service;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::ScriptService>> script;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
  std::optional<System::ServiceReference<Cache::CacheService>> caches;
  std::optional<System::ServiceReference<Render::RenderService>> render;
};

ScriptFrame& frame() {
  static ScriptFrame* made = new ScriptFrame();  // the device lives until the process ends
  return *made;
}

// The plane's colour 0x3080c0, opaque, where the script's quads (rows
// 0 ... 1075) or its one image (rows 2.5 ... 1077.5) cover the frame, and
// nothing outside.
std::vector<FrameCheck::Sample> planeSamples(double top, double bottom) {
  const FrameCheck::Rgba plane{0x30 / 255.0, 0x80 / 255.0, 0xc0 / 255.0, 1};
  std::vector<FrameCheck::Sample> samples;
  for (std::int32_t y : {0, 1, 4, 300, 541, 1000, 1074, 1078, 1079})
    for (std::int32_t x : {0, 47, 48, 960, 1500, 1919}) {
      const double centre = y + 0.5;
      if (std::fabs(centre - top) < 1 || std::fabs(centre - bottom) < 1) continue;  // on an edge
      samples.push_back({x, y, centre > top && centre < bottom ? plane : FrameCheck::Rgba{}});
    }
  return samples;
}

void measure(benchmark::State& state, const wchar_t* name, double top, double bottom) {
  ScriptFrame& f = frame();
  f.show(name);
  // Also makes the pipelines and the Lua state before timing.
  const FrameCheck::FramePixels first(*renderFrameImage(Render::RenderService::Get()->videoWorker, 0));
  if (!FrameCheck::check(state, first, planeSamples(top, bottom), FrameCheck::kHalfFrameTolerance)) return;
  for (auto _ : state) f.renderFrame();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void BM_ScriptDrawpoly1000Frame(benchmark::State& state) { measure(state, L"polygons", 0, 1075); }
void BM_ScriptDrawOnceFrame(benchmark::State& state) { measure(state, L"once", 2.5, 1077.5); }

BENCHMARK(BM_ScriptDrawpoly1000Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ScriptDrawOnceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
