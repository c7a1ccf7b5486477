// GPU transfers of one 1920 x 1080 working-format frame (R16G16B16A16_FLOAT,
// 16.6 MB): upload, copy on the GPU, read-back, and a compute pass with one
// group per pixel. Each reports "x_memcpy": its time over the time of a
// memcpy of the same bytes on this machine. The frame is a picture with
// detail; after its timing each checks the image it made, read back, at
// points against the picture (the compute pass: halved).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frame_check.h"
#include "memcpy_rate.h"
#include "platform/gpu/gpu.h"

namespace {

using namespace Platform::Gpu;
using Platform::failed;
using Platform::succeeded;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 8;

struct Frame {
  std::unique_ptr<Device> device;
  std::shared_ptr<Texture2D> source;
  std::shared_ptr<Texture2D> target;
  std::shared_ptr<Texture2D> staging;
  std::shared_ptr<ComputeShader> shader;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kBytes);  // the picture
  std::vector<std::uint8_t> readBack = std::vector<std::uint8_t>(kBytes);
  double memcpySeconds = 0;
};

Frame* frame() {
  static std::unique_ptr<Frame> made = [] {
    auto f = std::make_unique<Frame>();
    f->memcpySeconds = timeMemcpy(kBytes);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const FrameCheck::Rgba c = FrameCheck::detailTexel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                           kWidth, kHeight);
        const std::uint16_t h[4] = {FrameCheck::toHalf(c.r), FrameCheck::toHalf(c.g), FrameCheck::toHalf(c.b),
                                    FrameCheck::toHalf(c.a)};
        std::memcpy(f->pixels.data() + (std::size_t{y} * kWidth + x) * 8, h, 8);
      }
    if (failed(Device::create({}, &f->device))) return std::unique_ptr<Frame>();
    std::fprintf(stderr, "GPU: %s\n", f->device->adapterInfo().name.c_str());
    const std::uint32_t both = BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS;
    f->device->createTexture2D({kWidth, kHeight, FORMAT_R16G16B16A16_FLOAT, Usage::Default, both, 0}, nullptr,
                               &f->source);
    f->device->createTexture2D({kWidth, kHeight, FORMAT_R16G16B16A16_FLOAT, Usage::Default, both, 0}, nullptr,
                               &f->target);
    f->device->createTexture2D(
        {kWidth, kHeight, FORMAT_R16G16B16A16_FLOAT, Usage::Staging, 0, CPU_ACCESS_READ}, nullptr, &f->staging);
    std::vector<std::uint32_t> code;
    std::string messages;
    compileShader(R"(
Texture2D<float4> source : register(t0);
RWTexture2D<float4> target : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = source.Load(int3(id.xy, 0)) * 0.5; }
)",
                  "bench.hlsl", "main", "cs_5_0", 0, &code, &messages);
    f->device->createComputeShader(code.data(), code.size() * 4, &f->shader);
    if (!f->source || !f->target || !f->staging || !f->shader) return std::unique_ptr<Frame>();
    f->device->immediateContext().updateSubresource(*f->source, nullptr, f->pixels.data(), kWidth * 8, 0);
    return f;
  }();
  return made.get();
}

// Reads a texture back into the frame's read-back pixels, rows packed.
void readBack(Frame& f, Texture2D& texture) {
  Context& context = f.device->immediateContext();
  context.copyResource(*f.staging, texture);
  MappedSubresource mapped;
  if (succeeded(context.map(*f.staging, MapType::Read, &mapped))) {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      std::memcpy(f.readBack.data() + std::size_t{y} * kWidth * 8,
                  static_cast<const std::uint8_t*>(mapped.data) + std::size_t{y} * mapped.rowPitch, kWidth * 8);
    }
    context.unmap(*f.staging);
  } else {
    std::fill(f.readBack.begin(), f.readBack.end(), 0xFF);  // NaNs: fails the check
  }
}

// The read-back pixels against the picture times the factor.
bool checkReadBack(benchmark::State& state, Frame& f, double factor) {
  Media::ImageBuffer image;
  image.format = FORMAT_R16G16B16A16_FLOAT;
  image.create(kWidth, kHeight, kWidth * 8);
  std::memcpy(image.data(), f.readBack.data(), kBytes);
  const auto pattern = FrameCheck::detailPattern(kWidth, kHeight);
  const auto expected = [&](std::int32_t x, std::int32_t y) { return pattern(x, y) * factor; };
  return FrameCheck::check(state, FrameCheck::FramePixels(image),
                           FrameCheck::samplesAt(FrameCheck::spreadPoints(), expected), FrameCheck::kHalfFrameTolerance);
}

// Runs one iteration's work, timed to its completion on the GPU; then the
// check, untimed.
template <typename Work, typename Check>
void measure(benchmark::State& state, Work work, Check check) {
  Frame* f = frame();
  if (!f) {
    state.SkipWithError("no GPU device");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work(*f);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
  state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / f->memcpySeconds;
  check(*f);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> to(kBytes);
  measure(
      state,
      [&](Frame& f) {
        std::memcpy(to.data(), f.pixels.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
      },
      [&](Frame& f) {
        f.readBack = to;
        checkReadBack(state, f, 1);
      });
}

void BM_Upload(benchmark::State& state) {
  measure(
      state,
      [](Frame& f) {
        f.device->immediateContext().updateSubresource(*f.source, nullptr, f.pixels.data(), kWidth * 8, 0);
        f.device->immediateContext().finish();
      },
      [&](Frame& f) {
        readBack(f, *f.source);
        checkReadBack(state, f, 1);
      });
}

void BM_GpuCopy(benchmark::State& state) {
  measure(
      state,
      [](Frame& f) {
        f.device->immediateContext().copyResource(*f.target, *f.source);
        f.device->immediateContext().finish();
      },
      [&](Frame& f) {
        readBack(f, *f.target);
        checkReadBack(state, f, 1);
      });
}

void BM_ReadBack(benchmark::State& state) {
  measure(
      state, [](Frame& f) { readBack(f, *f.source); }, [&](Frame& f) { checkReadBack(state, f, 1); });
}

void BM_ComputeOneGroupPerPixel(benchmark::State& state) {
  measure(
      state,
      [](Frame& f) {
        Context& context = f.device->immediateContext();
        std::shared_ptr<ShaderResourceView> input;
        std::shared_ptr<UnorderedAccessView> output;
        f.device->createShaderResourceView(f.source, &input);
        f.device->createUnorderedAccessView(f.target, &output);
        context.csSetShader(f.shader);
        context.csSetShaderResources(0, 1, &input);
        context.csSetUnorderedAccessViews(0, 1, &output);
        context.dispatch(kWidth, kHeight, 1);
        context.csSetShaderResources(0, 1, nullptr);
        context.csSetUnorderedAccessViews(0, 1, nullptr);
        context.finish();
      },
      [&](Frame& f) {
        readBack(f, *f.target);
        checkReadBack(state, f, 0.5);
      });
}

}  // namespace

BENCHMARK(BM_Memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuCopy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBack)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeOneGroupPerPixel)->UseManualTime()->Unit(benchmark::kMillisecond);
