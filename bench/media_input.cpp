// Media input: an AVI's index is parsed once when it opens, frames and audio
// blocks are read by seeking straight to their chunks, sequential playback
// decodes each frame once and a jump decodes from the key frame before it,
// and the open-file cache hands out an open file without opening it again.
// "x_memcpy" compares an uncompressed frame read with a memcpy of its bytes.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "memcpy_rate.h"
#include "plugin/avi_reader.h"
#include "plugin/input_service.h"

namespace {

// ---- A minimal AVI writer -----------------------------------------------------------

struct Writer {
  std::string data;
  void u16(std::uint32_t v) { data.append({static_cast<char>(v), static_cast<char>(v >> 8)}); }
  void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
  std::size_t begin(const char* code, const char* type = nullptr) {
    const std::size_t at = data.size();
    data.append(code, 4);
    u32(0);
    if (type != nullptr) data.append(type, 4);
    return at;
  }
  void end(std::size_t at) {
    const auto size = static_cast<std::uint32_t>(data.size() - at - 8);
    for (int i = 0; i < 4; ++i) data[at + 4 + i] = static_cast<char>(size >> (8 * i));
    if (data.size() % 2 != 0) data.push_back('\0');
  }
};

struct Frame {
  std::string data;
  bool key;
};

// One video stream (width × height, compression code or "" for RGB) and,
// when audioSeconds > 0, a 48 kHz 16-bit stereo PCM stream in one chunk a frame.
std::string buildAvi(int width, int height, const char* compression, const std::vector<Frame>& frames,
                     int audioSeconds) {
  const bool audio = audioSeconds > 0;
  const std::uint32_t audioPerFrame = audio ? 48000u * audioSeconds / frames.size() : 0;
  Writer w;
  const std::size_t riff = w.begin("RIFF", "AVI ");
  const std::size_t hdrl = w.begin("LIST", "hdrl");
  const std::size_t avih = w.begin("avih");
  for (int i = 0; i < 14; ++i) w.u32(i == 4 ? static_cast<std::uint32_t>(frames.size()) : 0);
  w.end(avih);
  const auto stream = [&](const char* type, const char* handler, std::uint32_t scale, std::uint32_t rate,
                          std::uint32_t length, std::uint32_t sampleSize, const std::string& format) {
    const std::size_t strl = w.begin("LIST", "strl");
    const std::size_t strh = w.begin("strh");
    w.data.append(type, 4);
    w.data.append(handler, 4);
    for (std::uint32_t v : {0u, 0u, 0u, scale, rate, 0u, length, 0u, 0u, sampleSize, 0u, 0u}) w.u32(v);
    w.end(strh);
    const std::size_t strf = w.begin("strf");
    w.data += format;
    w.end(strf);
    w.end(strl);
  };
  Writer bitmap;
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) bitmap.u32(v);
  bitmap.u16(1), bitmap.u16(24);
  bitmap.data += *compression != 0 ? std::string(compression, 4) : std::string(4, '\0');
  for (int i = 0; i < 5; ++i) bitmap.u32(0);
  stream("vids", *compression != 0 ? compression : "\0\0\0\0", 1, 30, static_cast<std::uint32_t>(frames.size()), 0,
         bitmap.data);
  if (audio) {
    Writer wave;
    wave.u16(1), wave.u16(2), wave.u32(48000), wave.u32(192000), wave.u16(4), wave.u16(16), wave.u16(0);
    stream("auds", "\0\0\0\0", 1, 48000, 48000u * audioSeconds, 4, wave.data);
  }
  w.end(hdrl);
  const std::size_t movi = w.begin("LIST", "movi");
  struct Entry {
    const char* id;
    std::uint32_t flags, offset, size;
  };
  std::vector<Entry> index;
  const std::string samples(audioPerFrame * 4, '\x01');
  for (const Frame& frame : frames) {
    const char* id = *compression != 0 ? "00dc" : "00db";
    index.push_back({id, frame.key ? 0x10u : 0u, static_cast<std::uint32_t>(w.data.size() - movi - 8),
                     static_cast<std::uint32_t>(frame.data.size())});
    const std::size_t chunk = w.begin(id);
    w.data += frame.data;
    w.end(chunk);
    if (audio) {
      index.push_back({"01wb", 0x10, static_cast<std::uint32_t>(w.data.size() - movi - 8),
                       static_cast<std::uint32_t>(samples.size())});
      const std::size_t sound = w.begin("01wb");
      w.data += samples;
      w.end(sound);
    }
  }
  w.end(movi);
  const std::size_t idx1 = w.begin("idx1");
  for (const Entry& e : index) {
    w.data.append(e.id, 4);
    w.u32(e.flags), w.u32(e.offset), w.u32(e.size);
  }
  w.end(idx1);
  w.end(riff);
  return w.data;
}

std::vector<Frame> encodeMpeg4(int width, int height, int frames, int gop) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = width;
  context->height = height;
  context->time_base = {1, 30};
  context->gop_size = gop;
  context->max_b_frames = 0;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->bit_rate = 4000000;
  avcodec_open2(context, codec, nullptr);
  AVFrame* picture = av_frame_alloc();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = width;
  picture->height = height;
  av_frame_get_buffer(picture, 0);
  AVPacket* packet = av_packet_alloc();
  std::vector<Frame> out;
  const auto drain = [&] {
    while (avcodec_receive_packet(context, packet) >= 0) {
      out.push_back({std::string(reinterpret_cast<char*>(packet->data), static_cast<std::size_t>(packet->size)),
                     (packet->flags & AV_PKT_FLAG_KEY) != 0});
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(picture);
    for (int p = 0; p < 3; ++p) {
      const int rows = p == 0 ? height : height / 2;
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < picture->linesize[p]; ++x) picture->data[p][y * picture->linesize[p] + x] = static_cast<std::uint8_t>(x + y + i * 3);
      }
    }
    picture->pts = i;
    avcodec_send_frame(context, picture);
    drain();
  }
  avcodec_send_frame(context, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&context);
  return out;
}

std::wstring writeFile(const std::string& name, const std::string& bytes) {
  const std::string path = "/tmp/tavren-bench-" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return std::wstring(path.begin(), path.end());
}

struct Files {
  std::wstring manyFrames;    // 20000 small uncompressed frames with audio
  std::wstring uncompressed;  // 1280 × 720 24-bit RGB
  std::wstring mpeg4;         // 640 × 360, a key frame every 30 frames
  std::size_t frameBytes = 0;
  double memcpySeconds = 0;
  ~Files() {
    for (const std::wstring* path : {&manyFrames, &uncompressed, &mpeg4}) {
      std::remove(std::string(path->begin(), path->end()).c_str());
    }
  }
};

Files& files() {
  static Files made = [] {
    Files f;
    std::vector<Frame> small(20000, Frame{std::string(16 * 16 * 3, '\x40'), true});
    f.manyFrames = writeFile("many.avi", buildAvi(16, 16, "", small, 10));
    f.frameBytes = 1280 * 720 * 3;
    std::vector<Frame> large(60, Frame{std::string(f.frameBytes, '\x20'), true});
    f.uncompressed = writeFile("large.avi", buildAvi(1280, 720, "", large, 2));
    f.mpeg4 = writeFile("mpeg4.avi", buildAvi(640, 360, "FMP4", encodeMpeg4(640, 360, 120, 30), 0));
    f.memcpySeconds = timeMemcpy(f.frameBytes);
    return f;
  }();
  return made;
}

// Opens the file, or marks the benchmark as failed.
bool open(benchmark::State& state, Plugin::AviFileInput& file, const std::wstring& path) {
  if (file.open(path)) return true;
  state.SkipWithError("open failed");
  return false;
}

void BM_AviOpenParsesTheIndex(benchmark::State& state) {
  const std::wstring& path = files().manyFrames;
  for (auto _ : state) {
    Plugin::AviFileInput file;
    if (!file.open(path)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(file.videoIndex.data());
  }
  state.SetItemsProcessed(state.iterations() * 40000);  // index entries
}
BENCHMARK(BM_AviOpenParsesTheIndex)->Unit(benchmark::kMillisecond);

void BM_AviUncompressedFrame(benchmark::State& state) {
  Files& f = files();
  Plugin::AviFileInput file;
  if (!open(state, file, f.uncompressed)) return;
  std::int32_t frame = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto image = file.readVideo(frame);
    benchmark::DoNotOptimize(image->data());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frame = (frame + 1) % file.frameCount;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.frameBytes));
  state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / f.memcpySeconds;
}
BENCHMARK(BM_AviUncompressedFrame)->Unit(benchmark::kMillisecond);

void BM_AviAudioBlock(benchmark::State& state) {
  Plugin::AviFileInput file;
  if (!open(state, file, files().uncompressed)) return;
  std::int32_t block = 0;
  for (auto _ : state) {
    auto audio = file.readAudio(block);
    benchmark::DoNotOptimize(audio->getChannel(0));
    block = 1 - block;
  }
  state.SetItemsProcessed(state.iterations() * 48000);  // samples
}
BENCHMARK(BM_AviAudioBlock)->Unit(benchmark::kMillisecond);

// Each frame after the one before: one decode per frame.
void BM_AviSequentialDecode(benchmark::State& state) {
  Plugin::AviFileInput file;
  if (!open(state, file, files().mpeg4)) return;
  std::int32_t frame = 0;
  std::size_t decoded = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(file.readVideo(frame)->data());
    decoded += file.lastDecodedFrames().size();
    frame = (frame + 1) % file.frameCount;
  }
  state.counters["decodes_per_read"] = static_cast<double>(decoded) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AviSequentialDecode)->Unit(benchmark::kMillisecond);

// Jumps to frames 15 after a key frame: each read decodes 16 frames.
void BM_AviRandomDecode(benchmark::State& state) {
  Plugin::AviFileInput file;
  if (!open(state, file, files().mpeg4)) return;
  std::int32_t jump = 0;
  std::size_t decoded = 0;
  for (auto _ : state) {
    const std::int32_t frame = 15 + 30 * (jump++ % 4);
    benchmark::DoNotOptimize(file.readVideo(frame)->data());
    decoded += file.lastDecodedFrames().size();
  }
  state.counters["decodes_per_read"] = static_cast<double>(decoded) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AviRandomDecode)->Unit(benchmark::kMillisecond);

// A cached file is handed out without opening it again.
void BM_InputFileCacheHit(benchmark::State& state) {
  Plugin::InputService service;
  const std::wstring& path = files().manyFrames;
  service.getInputFile(path, Plugin::InputService::kVideo);
  for (auto _ : state) benchmark::DoNotOptimize(service.getInputFile(path, Plugin::InputService::kVideo).get());
}
BENCHMARK(BM_InputFileCacheHit);

}  // namespace
