// Whole 1920 x 1080 frames of a custom object whose script draws 1,000
// textured quads with obj.drawpoly, rendered by the video worker from a
// scene of the edit model ("frames_per_s"). The peer, in the same run: the
// same object drawing its image once with obj.draw over the same area.
// Each frame is checked first: the plane's colour inside the area the
// quads or the image cover, transparent outside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame_check.h"
#include "render_frame.h"
#include "script_scene.h"

namespace {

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
  void show(const wchar_t* name) {
    scene.render.reset();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      section.getScene().clearAll();
      section.getScene().createObject(name, 0, 0, 99);
    }
    scene.render.emplace();
  }

  void renderFrame() { ::renderFrame(Render::RenderService::Get()->videoWorker, 0); }

  ScriptScene scene{{{"polygons.obj2", kPolygons}, {"once.obj2", kOnce}}, 1920, 1080};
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
