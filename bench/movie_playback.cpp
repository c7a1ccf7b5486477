// Real-time playback of a 1920 x 1080 scene of 4 full-frame image objects
// of distinct pictures with detail and translucency, each blurred by
// "ぼかし" at range 9 and drawn through "標準描画", at 30 frames per
// second, for five seconds: the movie player ticks every 12 ms against the real clock and
// feeds SDL's dummy sound output. "on_time_percent" is the share of the
// frames due in that time that were shown within one tick of their time,
// "dropped" the due frames never shown. "render_fps" is the rate at which
// the video worker renders the same frame back to back, measured in the same
// run: the share the renders allow is min(1, render_fps ÷ 30). The frame is
// checked against the CPU reference before anything is timed. The render
// rate is held to what main memory allows (memory_bound.h) for the bytes
// a frame must move: per layer, its picture read, the copy the input hands
// over and the blurred image each written and read, and the frame read and
// written, in the working format; the run fails under kLeastShare of that
// bound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "edit/edit_service.h"
#include "effects/builtin_effects.h"
#include "media/xaudio2_service.h"
#include "memory_bound.h"
#include "picture_scene.h"
#include "render/render_service.h"
#include "system/event_service.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr PictureLayers kLayers{1920, 1080, 4, 8, 9};
constexpr int kRate = 30;
constexpr double kPlaySeconds = 5.0;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Playback {
  Playback() {
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      Edit::Scene& scene = section.getScene();
      scene.rate = kRate;
      scene.scale = 1;
      pictures.place(scene, 10 * kRate);
    }
    render.emplace();
    Event::EventService::Get()->onRenderVideo.add([this](Render::RenderTaskType type, int frame) {
      if (type != Render::RenderTaskType::Playback) return;
      const double late = player().getClock() - static_cast<double>(frame) / kRate;
      shown += 1;
      onTime += std::abs(late) <= Render::MoviePlayer::kTimerPeriod / 1000.0 ? 1 : 0;
    });
  }

  static Render::MoviePlayer& player() { return Render::RenderService::Get()->moviePlayer; }

  static Render::RenderVideoWorker& worker() { return Render::RenderService::Get()->videoWorker; }
  void renderOnce() { renderFrame(worker(), 0); }

  // Ticks as the user-interface loop's timer does; returns the clock reached.
  double play() {
    shown = onTime = 0;
    Edit::EditService::Get()->setCurrentFrame(0);
    player().play(false);
    const auto begin = Clock::now();
    for (int tick = 1; player().isPlaying(); ++tick) {
      std::this_thread::sleep_until(begin + tick * std::chrono::milliseconds(Render::MoviePlayer::kTimerPeriod));
      player().onTimer();
      if (player().getClock() >= kPlaySeconds) break;
    }
    const double reached = player().getClock();
    player().stop(false);
    // The renders already asked for finish here: the services stay up for
    // the life of the process, and its exit must not find them drawing.
    worker().getRequestThread().flush();
    worker().getObjectThread().flush();
    return reached;
  }

  // First: the members below need the services.
  EditSetup setup{&effects};
  System::ServiceReference<Media::XAudio2Service> audio;
  std::optional<System::ServiceReference<Render::RenderService>> render;
  LayerPictures pictures{kLayers};
  int shown = 0;
  int onTime = 0;
};

// A render that broke by 3 times or more: 0.27 was measured here at load
// 32 (the frames and the copies meet the load alike).
constexpr double kLeastShare = 0.08;

void BM_MoviePlayback1080p4Layers(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  static Playback* playback = new Playback();  // the device lives until the process ends
  // Also makes the pipelines before timing.
  // Before the frame is made and checked: the copies leave no trace on
  // the frames timed.
  const MemoryBandwidth before = measureMainMemory(true);
  if (!playback->pictures.check(state, *renderFrameImage(Playback::worker(), 0))) return;
  const auto begin = Clock::now();
  constexpr int kRenders = 20;
  for (int i = 0; i < kRenders; ++i) playback->renderOnce();
  const double renderFps = kRenders / std::chrono::duration<double>(Clock::now() - begin).count();
  const double frameBytes = kLayers.count * 7.0 * 8 * kLayers.width * kLayers.height;
  holdToMemoryBound(state, renderFps, frameBytes, before, kLeastShare);
  double reached = 0;
  for (auto _ : state) reached = playback->play();
  const double due = std::floor(reached * kRate) + 1;
  state.counters["frames_due"] = due;
  state.counters["shown"] = playback->shown;
  state.counters["on_time_percent"] = 100.0 * playback->onTime / due;
  state.counters["dropped"] = due - playback->shown;
  state.counters["render_fps"] = renderFps;
  state.counters["render_limited_share"] = std::min(1.0, renderFps / kRate);
}
BENCHMARK(BM_MoviePlayback1080p4Layers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
