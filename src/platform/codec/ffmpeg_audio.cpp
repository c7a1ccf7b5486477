extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/codec/ffmpeg_codecs.h"

namespace Platform::Codec {
namespace {

// How a format's bytes divide into the packets its decoder takes.
enum class Packets {
  Block,   // one nBlockAlign block per packet
  Batch,   // any whole number of blocks (sample formats without state)
  Parser,  // frames found by FFmpeg's parser
};

struct AudioTag {
  std::uint16_t tag;
  AVCodecID id;
  Packets packets;
};

const AudioTag kAudioTags[] = {
    {0x0002, AV_CODEC_ID_ADPCM_MS, Packets::Block},     {0x0006, AV_CODEC_ID_PCM_ALAW, Packets::Batch},
    {0x0007, AV_CODEC_ID_PCM_MULAW, Packets::Batch},    {0x0011, AV_CODEC_ID_ADPCM_IMA_WAV, Packets::Block},
    {0x0031, AV_CODEC_ID_GSM_MS, Packets::Block},       {0x0050, AV_CODEC_ID_MP2, Packets::Parser},
    {0x0055, AV_CODEC_ID_MP3, Packets::Parser},         {0x0160, AV_CODEC_ID_WMAV1, Packets::Block},
    {0x0161, AV_CODEC_ID_WMAV2, Packets::Block},        {0x1610, AV_CODEC_ID_AAC, Packets::Parser},
    {0x2000, AV_CODEC_ID_AC3, Packets::Parser},         {0xFFFE, AV_CODEC_ID_NONE, Packets::Batch},
};

constexpr std::uint16_t kExtensible = WAVE_FORMAT_EXTENSIBLE;
// The largest piece of a batch format decoded at once.
constexpr std::uint32_t kBatchBytes = 65536;
constexpr std::uint32_t kMaxChannels = 64;

// The codec of a wave format; for the extensible format the sub-format
// with the sample size decides.
AVCodecID codecOf(const WaveFormat& format, std::uint32_t size, const AudioTag** tagOut) {
  for (const AudioTag& tag : kAudioTags) {
    if (tag.tag != format.wFormatTag) continue;
    *tagOut = &tag;
    if (tag.tag != kExtensible) return tag.id;
    const std::uint16_t sub = carriedFormatTag(format, size);
    if (sub == 1) {
      switch (format.wBitsPerSample) {
        case 8: return AV_CODEC_ID_PCM_U8;
        case 16: return AV_CODEC_ID_PCM_S16LE;
        case 24: return AV_CODEC_ID_PCM_S24LE;
        case 32: return AV_CODEC_ID_PCM_S32LE;
        default: return AV_CODEC_ID_NONE;
      }
    }
    if (sub == 3) {
      if (format.wBitsPerSample == 32) return AV_CODEC_ID_PCM_F32LE;
      if (format.wBitsPerSample == 64) return AV_CODEC_ID_PCM_F64LE;
    }
    return AV_CODEC_ID_NONE;
  }
  return AV_CODEC_ID_NONE;
}

class FfmpegAudioStream final : public AudioStream {
 public:
  ~FfmpegAudioStream() override { close(); }

  MMRESULT open(const AVCodec* codec, Packets packets, const WaveFormat& input, std::uint32_t inputSize,
                const WaveFormat& output) {
    packets_ = packets;
    blockAlign_ = std::max<std::uint32_t>(1, input.nBlockAlign);
    channels_ = output.nChannels;
    rate_ = output.nSamplesPerSec;
    context_ = avcodec_alloc_context3(codec);
    if (context_ == nullptr) return MMSYSERR_NOMEM;
    context_->sample_rate = static_cast<int>(input.nSamplesPerSec);
    av_channel_layout_default(&context_->ch_layout, input.nChannels);
    context_->block_align = input.nBlockAlign;
    context_->bit_rate = static_cast<std::int64_t>(input.nAvgBytesPerSec) * 8;
    context_->bits_per_coded_sample = input.wBitsPerSample;
    const std::uint32_t extra =
        std::min<std::uint32_t>(input.cbSize, inputSize - static_cast<std::uint32_t>(sizeof(WaveFormat)));
    if (extra > 0 && input.wFormatTag != kExtensible) {
      context_->extradata = static_cast<std::uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
      if (context_->extradata == nullptr) return MMSYSERR_NOMEM;
      std::memcpy(context_->extradata, reinterpret_cast<const std::uint8_t*>(&input) + sizeof(WaveFormat), extra);
      context_->extradata_size = static_cast<int>(extra);
    }
    if (avcodec_open2(context_, codec, nullptr) < 0) return ACMERR_NOTPOSSIBLE;
    if (packets_ == Packets::Parser) {
      parser_ = av_parser_init(codec->id);
      if (parser_ == nullptr) return ACMERR_NOTPOSSIBLE;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) return MMSYSERR_NOMEM;
    return MMSYSERR_NOERROR;
  }

  MMRESULT prepareHeader(StreamHeader& header) override {
    if (header.source == nullptr || header.destination == nullptr) return MMSYSERR_INVALPARAM;
    header.prepared = true;
    return MMSYSERR_NOERROR;
  }

  MMRESULT unprepareHeader(StreamHeader& header) override {
    header.prepared = false;
    return MMSYSERR_NOERROR;
  }

  MMRESULT convert(StreamHeader& header, std::uint32_t flags) override {
    if (!header.prepared) return ACMERR_UNPREPARED;
    if ((flags & ACM_STREAMCONVERTF_START) != 0) restart();
    destination_ = header.destination;
    capacity_ = header.destinationLength;
    produced_ = 0;
    // Decoded bytes that did not fit last time come first.
    while (!held_.empty() && produced_ < capacity_) {
      destination_[produced_++] = held_.front();
      held_.pop_front();
    }
    std::uint32_t consumed = 0;
    const std::uint32_t length = header.sourceLength;
    const std::uint8_t* source = header.source;
    if (packets_ == Packets::Parser) {
      // The parser, like the decoders, reads a little past the end of its input.
      parserInput_.assign(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
      if (length > 0) std::memcpy(parserInput_.data(), source, length);
      source = parserInput_.data();
    }
    while (produced_ < capacity_ && consumed < length) {
      const std::uint32_t rest = length - consumed;
      if (packets_ == Packets::Parser) {
        std::uint8_t* frame = nullptr;
        int frameSize = 0;
        const int used = av_parser_parse2(parser_, context_, &frame, &frameSize, source + consumed,
                                          static_cast<int>(rest), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) break;
        consumed += static_cast<std::uint32_t>(used);
        if (frameSize > 0) decodePacket(frame, static_cast<std::uint32_t>(frameSize));
        else if (used == 0) break;
      } else {
        std::uint32_t piece = blockAlign_;
        if (packets_ == Packets::Batch) piece = std::max(blockAlign_, std::min(rest, kBatchBytes) / blockAlign_ * blockAlign_);
        if (rest < piece) break;
        decodePacket(source + consumed, piece);
        consumed += piece;
      }
    }
    header.sourceLengthUsed = consumed;
    header.destinationLengthUsed = produced_;
    return MMSYSERR_NOERROR;
  }

 private:
  void close() {
    if (parser_ != nullptr) av_parser_close(parser_);
    parser_ = nullptr;
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }

  void restart() {
    held_.clear();
    if (parser_ != nullptr) {
      const AVCodecID id = context_->codec_id;
      av_parser_close(parser_);
      parser_ = av_parser_init(id);
    }
    avcodec_flush_buffers(context_);
    swr_free(&resampler_);
  }

  void decodePacket(const std::uint8_t* data, std::uint32_t size) {
    padded_.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded_.data(), data, size);
    av_packet_unref(packet_);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(size);
    // A damaged packet is skipped; the stream goes on with the next one.
    const int sent = avcodec_send_packet(context_, packet_);
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent < 0 && sent != AVERROR(EAGAIN)) return;
    while (avcodec_receive_frame(context_, frame_) >= 0) {
      emit();
      av_frame_unref(frame_);
    }
  }

  // Turns the frame into 16-bit interleaved samples of the output's channels
  // and rate, and hands them to the destination or keeps them.
  void emit() {
    if (frame_->nb_samples <= 0) return;
    if (resampler_ == nullptr) {
      AVChannelLayout in{};
      if (frame_->ch_layout.nb_channels > 0 && frame_->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_copy(&in, &frame_->ch_layout);
      } else {
        av_channel_layout_default(&in, frame_->ch_layout.nb_channels > 0 ? frame_->ch_layout.nb_channels
                                                                         : static_cast<int>(channels_));
      }
      AVChannelLayout out{};
      av_channel_layout_default(&out, static_cast<int>(channels_));
      const int rate = frame_->sample_rate > 0 ? frame_->sample_rate : static_cast<int>(rate_);
      swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, static_cast<int>(rate_), &in,
                          static_cast<AVSampleFormat>(frame_->format), rate, 0, nullptr);
      av_channel_layout_uninit(&in);
      av_channel_layout_uninit(&out);
      if (resampler_ == nullptr || swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return;
      }
    }
    const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (room <= 0) return;
    samples_.resize(static_cast<std::size_t>(room) * channels_ * 2);
    std::uint8_t* out[1] = {samples_.data()};
    const int made = swr_convert(resampler_, out, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                                 frame_->nb_samples);
    if (made <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(made) * channels_ * 2;
    const std::size_t direct = std::min<std::size_t>(bytes, capacity_ - produced_);
    std::memcpy(destination_ + produced_, samples_.data(), direct);
    produced_ += static_cast<std::uint32_t>(direct);
    held_.insert(held_.end(), samples_.begin() + static_cast<std::ptrdiff_t>(direct),
                 samples_.begin() + static_cast<std::ptrdiff_t>(bytes));
  }

  Packets packets_ = Packets::Block;
  std::uint32_t blockAlign_ = 1;
  std::uint32_t channels_ = 0;
  std::uint32_t rate_ = 0;
  AVCodecContext* context_ = nullptr;
  AVCodecParserContext* parser_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  std::vector<std::uint8_t> padded_;
  std::vector<std::uint8_t> parserInput_;
  std::vector<std::uint8_t> samples_;
  std::deque<std::uint8_t> held_;
  std::uint8_t* destination_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::uint32_t produced_ = 0;
};

class FfmpegAudioDriver final : public AudioDriver {
 public:
  MMRESULT enumFormatTags(const std::function<bool(std::uint32_t tag)>& callback) override {
    for (const AudioTag& tag : kAudioTags) {
      if (tag.id != AV_CODEC_ID_NONE && avcodec_find_decoder(tag.id) == nullptr) continue;
      if (!callback(tag.tag)) break;
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT openStream(const WaveFormat* input, std::uint32_t inputSize, const WaveFormat& output, std::uint32_t,
                      std::unique_ptr<AudioStream>* stream) override {
    if (input == nullptr || inputSize < sizeof(WaveFormat) || stream == nullptr) return MMSYSERR_INVALPARAM;
    if (output.wFormatTag != 1 || output.wBitsPerSample != 16 || output.nChannels != input->nChannels ||
        output.nSamplesPerSec != input->nSamplesPerSec) {
      return ACMERR_NOTPOSSIBLE;
    }
    if (input->nChannels == 0 || input->nChannels > kMaxChannels || input->nSamplesPerSec == 0) {
      return ACMERR_NOTPOSSIBLE;
    }
    const AudioTag* tag = nullptr;
    const AVCodecID id = codecOf(*input, inputSize, &tag);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (codec == nullptr || tag == nullptr) return ACMERR_NOTPOSSIBLE;
    auto opened = std::make_unique<FfmpegAudioStream>();
    const MMRESULT result = opened->open(codec, tag->packets, *input, inputSize, output);
    if (result != MMSYSERR_NOERROR) return result;
    *stream = std::move(opened);
    return MMSYSERR_NOERROR;
  }
};

}  // namespace

std::unique_ptr<AudioDriver> createFfmpegAudioDriver() {
  silenceFfmpegLog();
  return std::make_unique<FfmpegAudioDriver>();
}

}  // namespace Platform::Codec
