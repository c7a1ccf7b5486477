#include "encoded_media.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "media/audio_buffer.h"
#include "support/test_support.h"

namespace PluginTest {
namespace {

void drain(AVCodecContext* context, std::vector<Chunk>* video, std::vector<std::string>* audio) {
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(context, packet) >= 0) {
    std::string data(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
    if (video != nullptr) video->push_back({data, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    if (audio != nullptr) audio->push_back(data);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
}

}  // namespace

std::vector<Chunk> encodeVideo(const char* name, int width, int height, int frames, int gop, bool textured) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) throw std::runtime_error("no encoder");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = width;
  context->height = height;
  context->time_base = {1, 30};
  context->framerate = {30, 1};
  context->gop_size = gop;
  context->max_b_frames = 0;
  context->pix_fmt = std::strcmp(name, "mjpeg") == 0 ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = FF_QP2LAMBDA * 2;
  if (avcodec_open2(context, codec, nullptr) < 0) throw std::runtime_error("encoder open");
  std::vector<Chunk> chunks;
  AVFrame* frame = av_frame_alloc();
  frame->format = context->pix_fmt;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(frame);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
      for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(textured ? texturedLuma(i, x, y) : frameLuma(i));
    }
    for (int p = 1; p < 3; ++p) {
      for (int y = 0; y < height / 2; ++y) std::memset(frame->data[p] + y * frame->linesize[p], 128, width / 2);
    }
    frame->pts = i;
    avcodec_send_frame(context, frame);
    drain(context, &chunks, nullptr);
  }
  avcodec_send_frame(context, nullptr);
  drain(context, &chunks, nullptr);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return chunks;
}

EncodedAudio encodeAudio(const char* name, std::uint16_t tag, int channels, int rate,
                         const std::vector<std::int16_t>& samples) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) throw std::runtime_error("no encoder");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->sample_fmt = AV_SAMPLE_FMT_S16;
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  context->bit_rate = 128000;
  if (avcodec_open2(context, codec, nullptr) < 0) throw std::runtime_error("encoder open");
  const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
  EncodedAudio out;
  AVFrame* frame = av_frame_alloc();
  const std::size_t total = samples.size() / static_cast<std::size_t>(channels);
  for (std::size_t start = 0; start < total; start += static_cast<std::size_t>(frameSize)) {
    frame->format = AV_SAMPLE_FMT_S16;
    frame->nb_samples = frameSize;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    frame->sample_rate = rate;
    av_frame_get_buffer(frame, 0);
    auto* to = reinterpret_cast<std::int16_t*>(frame->data[0]);
    for (int i = 0; i < frameSize * channels; ++i) {
      const std::size_t at = start * static_cast<std::size_t>(channels) + static_cast<std::size_t>(i);
      to[i] = at < samples.size() ? samples[at] : 0;
    }
    avcodec_send_frame(context, frame);
    av_frame_unref(frame);
    drain(context, nullptr, &out.packets);
  }
  avcodec_send_frame(context, nullptr);
  drain(context, nullptr, &out.packets);
  out.blockAlign = context->block_align > 0 ? static_cast<std::uint32_t>(context->block_align) : 1;
  // Sample formats without frames (A-law) carry one block per sample.
  const std::int64_t samplesPerBlock = context->frame_size > 0 ? context->frame_size : 1;
  out.bytesPerSecond = context->block_align > 0
                           ? static_cast<std::uint32_t>(context->block_align * rate / samplesPerBlock)
                           : static_cast<std::uint32_t>(context->bit_rate / 8);
  const std::string extra(reinterpret_cast<const char*>(context->extradata),
                          static_cast<std::size_t>(context->extradata_size));
  const std::uint16_t bits = tag == 0x0002 || tag == 0x0011 ? 4 : (tag == 0x0006 || tag == 0x0007 ? 8 : 0);
  out.format = waveFormat(tag, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate), bits,
                          out.bytesPerSecond, static_cast<std::uint16_t>(out.blockAlign), extra);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return out;
}

std::vector<PreciseSamples> preciseSamples() {
  PreciseSamples pcm{"pcm_s24le", "s32le", 1, 24, {}, {}};
  // The tool keeps the top 24 bits of its 32-bit input.
  for (std::int32_t v : {1, -1, 8388607, -8388608, 12345, -54321, 0x123456, -0x654321}) {
    const auto shifted = static_cast<std::uint32_t>(v) << 8;
    pcm.raw.append(reinterpret_cast<const char*>(&shifted), 4);
    pcm.values.push_back(static_cast<float>(v) / 8388608.0f);
  }
  PreciseSamples real{"pcm_f32le", "f32le", 3, 32, {}, {}};
  for (float v : {1.5f, -2.0f, 1e-6f, 0.123456789f, -0.75f, 3.0f, 0.0001f, -1.25f}) {
    real.raw.append(reinterpret_cast<const char*>(&v), 4);
    real.values.push_back(v);
  }
  return {pcm, real};
}

void PreciseSamples::makeFile(const std::filesystem::path& file) const {
  const std::filesystem::path input = file.parent_path() / "samples.raw";
  TestSupport::writeFile(input, raw);
  runFfmpeg({"-f", rawFormat, "-ar", "48000", "-ac", "2", "-i", input.string(), "-c:a", codec, file.string()});
}

void PreciseSamples::expectReadBack(Plugin::InputFile& file) const {
  EXPECT_EQ(file.audioFormatTag, tag);
  EXPECT_EQ(file.bitsPerSample, bits);
  ASSERT_EQ(file.audioSampleCount, static_cast<std::int64_t>(values.size() / 2));
  const auto block = file.readAudio(0);
  ASSERT_TRUE(block);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(block->getChannel(i % 2)[i / 2], values[i]) << i;
}

std::vector<std::int16_t> sine(int channels, int rate, int samplesPerChannel, double frequency, double amplitude) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < samplesPerChannel; ++i) {
    const double value = amplitude * std::sin(2 * M_PI * frequency * i / rate);
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(std::lround(value)));
  }
  return out;
}

}  // namespace PluginTest
