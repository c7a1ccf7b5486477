// Real-time playback of a 1920 x 1080 scene of 4 translucent full-frame
// image objects drawn through "標準描画", at 30 frames per second, for five
// seconds: the movie player ticks every 12 ms against the real clock and
// feeds SDL's dummy sound output. "on_time_share" is the share of the
// frames due in that time that were shown within one tick of their time,
// "dropped" the due frames never shown. "render_fps" is the rate at which
// the video worker renders the same frame back to back, measured in the same
// run: the share the renders allow is min(1, render_fps ÷ 30).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "edit/edit_service.h"
#include "effects/builtin_effects.h"
#include "media/xaudio2_service.h"
#include "picture_scene.h"
#include "render/render_service.h"
#include "system/event_service.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kLayers = 4;
constexpr int kRate = 30;
constexpr double kPlaySeconds = 5.0;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Playback {
  Playback() {
    const float colour[4] = {0.25f, 0.5f, 0.125f, 0.5f};
    auto picture = std::make_shared<Media::ResourceBuffer>(kWidth, kHeight);
    picture->clear(colour);
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      Edit::Scene& scene = section.getScene();
      scene.width = kWidth;
      scene.height = kHeight;
      scene.rate = kRate;
      scene.scale = 1;
      for (int i = 0; i < kLayers; ++i) {
        auto object = scene.createObject(PictureInput::kName, i, 0, 10 * kRate);
        dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
        auto& x = dynamic_cast<Effect::EffectItemNumber&>(*object->effects.at(1)->items.at(0));
        x.setValue(i * 8, 0);
      }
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

  void renderOnce() {
    std::promise<void> done;
    Render::RenderService::Get()->videoWorker.requestRenderingFrame(
        Render::RenderTaskType::Other, 0,
        [&done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done.set_value(); });
    done.get_future().wait();
  }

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
    return reached;
  }

  // First: the members below need the services.
  EditSetup setup{&effects};
  System::ServiceReference<Media::XAudio2Service> audio;
  std::optional<System::ServiceReference<Render::RenderService>> render;
  int shown = 0;
  int onTime = 0;
};

void BM_MoviePlayback1080p4Layers(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  static Playback* playback = new Playback();  // the device lives until the process ends
  playback->renderOnce();                      // pipelines made before timing
  const auto begin = Clock::now();
  constexpr int kRenders = 20;
  for (int i = 0; i < kRenders; ++i) playback->renderOnce();
  const double renderFps = kRenders / std::chrono::duration<double>(Clock::now() - begin).count();
  double reached = 0;
  for (auto _ : state) reached = playback->play();
  const double due = std::floor(reached * kRate) + 1;
  state.counters["frames_due"] = due;
  state.counters["shown"] = playback->shown;
  state.counters["on_time_share"] = playback->onTime / due;
  state.counters["dropped"] = due - playback->shown;
  state.counters["render_fps"] = renderFps;
  state.counters["render_limited_share"] = std::min(1.0, renderFps / kRate);
}
BENCHMARK(BM_MoviePlayback1080p4Layers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
