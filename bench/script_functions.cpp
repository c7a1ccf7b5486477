// Script functions on a 256 x 256 object image: getpixel and putpixel calls
// per second, against plain Lua calls of the same script as the peer
// ("lua_calls_per_s": the cost of the call itself), and script runs per
// second of an object that builds and draws 1,000 polygons with drawpoly
// (the script's side: the drawing itself belongs to the object's output).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "effect/script_effect.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "script/script_service.h"
#include "system/installer.h"
#include "system/service.h"

namespace {

constexpr std::uint32_t kSide = 256;

struct ScriptBench {
  ScriptBench() {
    shaders = std::make_unique<Resource::ShaderList>();
    installed.install(Media::neighbours().shared,
                      Media::SharedResources{shaders.get(), &samplers, &blends, &rasterizers});
    System::acquire<Plugin::ScriptService>();
    context.scene = std::make_shared<Effect::SceneTiming>();
    context.object = std::make_shared<Effect::ObjectTiming>(Effect::ObjectTiming{0, 99, {}});
  }

  // One run of the source on a fresh 256 x 256 image.
  void run(Effect::ScriptEffect& effect, const std::string& source) {
    auto instance = effect.getScriptSource()->plugin->createEffectInstance(effect, &context);
    auto image = std::make_unique<Media::ResourceBuffer>(kSide, kSide);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    image->clear(grey);
    instance->setImage(std::move(image));
    instance->executeEffect(source);
  }

  std::shared_ptr<Effect::ScriptEffect> script(const char* language) {
    auto effect = std::make_shared<Effect::ScriptFilter>(L"bench");
    effect->createResource();
    effect->setScript({L"bench", ""}, L"/nonexistent", nullptr, language);
    return effect;
  }

  MediaSetup service;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  std::unique_ptr<Resource::ShaderList> shaders;
  System::Installer installed;
  Render::RenderObject context;
};

ScriptBench& bench() {
  static ScriptBench* made = new ScriptBench();  // the device lives until the process ends
  return *made;
}

const char* language(const benchmark::State& state) { return state.range(0) == 0 ? "lua" : "luaJIT"; }

void measureCalls(benchmark::State& state, const std::string& loop, double calls) {
  ScriptBench& b = bench();
  auto effect = b.script(language(state));
  for (auto _ : state) b.run(*effect, loop);
  state.counters["calls_per_s"] = benchmark::Counter(calls * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.SetLabel(language(state));
}

void BM_Getpixel(benchmark::State& state) {
  measureCalls(state, "for y = 0, 255 do for x = 0, 255 do obj.getpixel(x, y) end end", kSide * kSide);
}

void BM_Putpixel(benchmark::State& state) {
  measureCalls(state, "for i = 0, 1023 do obj.putpixel(i % 256, math.floor(i / 256), 0xff0000, 1) end", 1024);
}

// The peer: a C function of the Lua library called as often.
void BM_PlainLuaCall(benchmark::State& state) {
  measureCalls(state, "local abs = math.abs for y = 0, 255 do for x = 0, 255 do abs(x) end end", kSide * kSide);
}

void BM_Drawpoly1000(benchmark::State& state) {
  ScriptBench& b = bench();
  auto effect = b.script(language(state));
  const std::string source =
      "local t = {} for i = 1, 1000 do local x = i % 40 * 4 local y = math.floor(i / 40) * 4 "
      "t[i] = {x,y,0, x+4,y,0, x+4,y+4,0, x,y+4,0, 0,0, 256,0, 256,256, 0,256} end obj.drawpoly(t)";
  for (auto _ : state) b.run(*effect, source);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.SetLabel(language(state));
}

BENCHMARK(BM_Getpixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLuaCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Putpixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Drawpoly1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
