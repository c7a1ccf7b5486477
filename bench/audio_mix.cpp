// The audio side of a frame: an object's second of sound through the
// fade and mono filters and mixed into the frame by its output, beside a
// plain copy of the same bytes as the machine's bound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "edit/object.h"
#include "effects/audio_filters.h"
#include "effects/outputs.h"
#include "media/audio_buffer.h"

namespace {

constexpr std::uint32_t kSamples = 48000 * 8;  // eight seconds: larger than the caches

std::unique_ptr<Media::AudioBuffer> sound() {
  auto buffer = std::make_unique<Media::AudioBuffer>();
  buffer->resize(kSamples, 2);
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t i = 0; i < kSamples; ++i) buffer->getChannel(c)[i] = static_cast<float>(i % 97) * 0.01f;
  return buffer;
}

Render::RenderAudioObject context(const std::shared_ptr<Edit::Object>& object) {
  Render::RenderAudioObject a;
  a.scene = std::make_shared<Effect::SceneTiming>();
  a.currentObject = object;
  a.object = object;
  return a;
}

// Reads the object's two planes and reads and writes the frame's two.
void BM_MixIntoFrame(benchmark::State& state) {
  auto object = std::make_shared<Edit::Object>(0, 1000, 0);
  auto a = context(object);
  Effect::AudioOutput output;
  output.pan.setValue(30, 0);
  auto frame = sound();
  auto samples = sound();
  for (auto _ : state) {
    output.outputAudio(a, *frame, *samples);
    benchmark::DoNotOptimize(frame->getChannel(0));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSamples} * 4 * 6);
}
BENCHMARK(BM_MixIntoFrame);

// Reads and writes the block's two planes in place.
void BM_FadeInPlace(benchmark::State& state) {
  auto object = std::make_shared<Edit::Object>(0, 1000, 0);
  auto a = context(object);
  Effect::AudioFadeFilter fade;
  fade.fadeIn.setValue(10, 0);
  auto samples = sound();
  for (auto _ : state) {
    samples = fade.filterAudio(a, std::move(samples));
    benchmark::DoNotOptimize(samples->getChannel(0));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSamples} * 4 * 4);
}
BENCHMARK(BM_FadeInPlace);

// The bound: the same six planes' worth of bytes moved by memcpy (three
// plane copies read three and write three).
void BM_CopyPeer(benchmark::State& state) {
  auto from = sound();
  auto to = sound();
  for (auto _ : state) {
    std::memcpy(to->getChannel(0), from->getChannel(0), kSamples * 4);
    std::memcpy(to->getChannel(1), from->getChannel(1), kSamples * 4);
    std::memcpy(to->getChannel(0), from->getChannel(1), kSamples * 4);
    benchmark::DoNotOptimize(to->getChannel(0));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSamples} * 4 * 6);
}
BENCHMARK(BM_CopyPeer);

}  // namespace
