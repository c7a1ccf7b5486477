// Audio buffer hot paths: block conversion, interleaving for the player and
// output, the waveform of one second, and both frequency analyses of one
// video frame's samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/audio_buffer.h"
#include "platform/os/memory.h"

namespace {

// The heap policy the program sets at start-up.
[[maybe_unused]] const bool kHeapPolicy = (Platform::keepFreedMemory(), true);

constexpr std::uint32_t kRate = 48000;

Media::AudioBuffer noise(std::uint32_t samples) {
  Media::AudioBuffer buffer;
  buffer.resize(samples, 2);
  std::uint32_t state = 1;
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t i = 0; i < samples; ++i) {
      state = state * 1664525u + 1013904223u;
      buffer.getChannel(c)[i] = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
  return buffer;
}

void BM_BlockFromPcm16Stereo(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(kRate * 4, 0x35);
  for (auto _ : state) {
    Media::AudioBlockBuffer block(Media::DecodedAudio{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1, 16, 2});
    benchmark::DoNotOptimize(block.getChannel(0));
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_BlockFromPcm16Stereo);

void BM_BlockFromPcm16Mono(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(kRate * 2, 0x35);
  for (auto _ : state) {
    Media::AudioBlockBuffer block(Media::DecodedAudio{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1, 16, 1});
    benchmark::DoNotOptimize(block.getChannel(0));
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_BlockFromPcm16Mono);

// The peer of the 16-bit blocks: a block of float samples, made the same way.
void BM_BlockFromFloatStereo(benchmark::State& state) {
  const Media::AudioBuffer source = noise(kRate);
  Media::RawAudioBuffer raw;
  raw.channels = 2;
  raw.formatTag = 3;
  raw.bitsPerSample = 32;
  raw.blockAlign = 8;
  source.convertTo(raw);
  for (auto _ : state) {
    Media::AudioBlockBuffer block(Media::DecodedAudio{raw.bytes.data(), raw.bytes.size(), 3, 32, 2});
    benchmark::DoNotOptimize(block.getChannel(0));
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_BlockFromFloatStereo);

// Planes to interleaved stereo of the format tag and bits given as the
// benchmark's arguments: float (3, 32) and, beside it, 16-bit PCM (1, 16),
// rounded and saturated at the same order of cost.
void BM_ConvertToStereo(benchmark::State& state) {
  const Media::AudioBuffer buffer = noise(kRate);
  Media::RawAudioBuffer raw;
  raw.channels = 2;
  raw.formatTag = static_cast<std::uint32_t>(state.range(0));
  raw.bitsPerSample = static_cast<std::uint32_t>(state.range(1));
  raw.blockAlign = raw.bitsPerSample / 4;
  for (auto _ : state) {
    buffer.convertTo(raw);
    benchmark::DoNotOptimize(raw.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_ConvertToStereo)->Args({3, 32})->Args({1, 16});

void BM_ClearAndCopy(benchmark::State& state) {
  const Media::AudioBuffer source = noise(kRate);
  Media::AudioBuffer frame;
  frame.resize(kRate, 2);
  for (auto _ : state) {
    frame.clear();
    frame.copyFrom(0, source, 0, kRate);
    benchmark::DoNotOptimize(frame.getChannel(0));
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_ClearAndCopy);

void BM_WaveformOfOneSecond(benchmark::State& state) {
  const Media::AudioBuffer block = noise(kRate);
  Media::WaveformBuffer waveform(1);
  for (auto _ : state) {
    waveform.setFrame(&block, 0);
    benchmark::DoNotOptimize(waveform.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_WaveformOfOneSecond);

// One frame of 30 fps sound, as the waveform image input analyses it.
void BM_SpectrumOfOneFrame(benchmark::State& state) {
  const Media::AudioBuffer frame = noise(kRate / 30);
  for (auto _ : state) benchmark::DoNotOptimize(frame.getSpectrum(static_cast<std::int32_t>(state.range(0))));
}
BENCHMARK(BM_SpectrumOfOneFrame)->Arg(8)->Arg(512)->Arg(1024);

void BM_FourierOfOneFrame(benchmark::State& state) {
  const Media::AudioBuffer frame = noise(kRate / 30);
  for (auto _ : state) benchmark::DoNotOptimize(frame.getFourier());
}
BENCHMARK(BM_FourierOfOneFrame);

}  // namespace
