// CPU image rows of one 1920 x 1080 frame: the 24-bit, 48-bit and 64-bit DIB
// conversions both ways and the YUY2 packing of read-back rows. Each reports
// "x_memcpy": its time over a memcpy of the image's bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "media/image_buffer.h"
#include "memcpy_rate.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

struct Dib {
  Media::BitmapInfoHeader header;
  std::vector<std::uint8_t> bits;
  std::shared_ptr<Media::ImageBuffer> image;
  double memcpySeconds = 0;
};

Dib makeDib(std::uint32_t format) {
  Dib dib;
  Media::ImageBuffer::getBitmapInfoHeader(dib.header, format, kWidth, kHeight);
  dib.bits.resize(dib.header.biSizeImage, 0x5A);
  dib.image = Media::createImageBuffer(format, kWidth, kHeight);
  dib.memcpySeconds = timeMemcpy(dib.image->pixels.size());
  return dib;
}

void report(benchmark::State& state, const Dib& dib) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * dib.image->pixels.size());
}

void convertFrom(benchmark::State& state) {
  Dib dib = makeDib(static_cast<std::uint32_t>(state.range(0)));
  double best = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    dib.image->convertFrom(dib.header, dib.bits.data());
    benchmark::DoNotOptimize(dib.image->data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["x_memcpy"] = best / dib.memcpySeconds;
  report(state, dib);
}

void convertTo(benchmark::State& state) {
  Dib dib = makeDib(static_cast<std::uint32_t>(state.range(0)));
  double best = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    dib.image->convertTo(dib.header, dib.bits.data());
    benchmark::DoNotOptimize(dib.bits.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["x_memcpy"] = best / dib.memcpySeconds;
  report(state, dib);
}

void packYuy2(benchmark::State& state) {
  const std::vector<std::uint8_t> yuvx(std::size_t{kWidth} * kHeight * 4, 0x33);
  Media::ImageBuffer image;
  const double memcpySeconds = timeMemcpy(yuvx.size());
  double best = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    image.packYuy2FromYuvx(yuvx.data(), kWidth, kHeight, kWidth * 4);
    benchmark::DoNotOptimize(image.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["x_memcpy"] = best / memcpySeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * yuvx.size());
}

// 88: 24-bit DIB, 13: 48-bit YC48, 10: 64-bit rows.
BENCHMARK(convertFrom)->Arg(88)->Arg(13)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(convertTo)->Arg(88)->Arg(13)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(packYuy2)->Unit(benchmark::kMillisecond);

}  // namespace
