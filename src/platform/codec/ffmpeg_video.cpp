extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/codec/ffmpeg_codecs.h"

namespace Platform::Codec {
namespace {

// Which uncompressed output a codec offers. YUV codecs give YUY2, RGB
// codecs 24-bit RGB, codecs that carry alpha 32-bit RGB.
enum class Picture { Yuv, Rgb, Alpha };

struct VideoTag {
  std::uint32_t code;
  AVCodecID id;
  Picture picture;
};

constexpr std::uint32_t fcc(const char (&s)[5]) { return makeFourCC(s[0], s[1], s[2], s[3]); }

// Handler codes in upper case (codes compare without regard to case).
const VideoTag kVideoTags[] = {
    {fcc("MJPG"), AV_CODEC_ID_MJPEG, Picture::Yuv},      {fcc("AVRN"), AV_CODEC_ID_MJPEG, Picture::Yuv},
    {fcc("DMB1"), AV_CODEC_ID_MJPEG, Picture::Yuv},      {fcc("JPEG"), AV_CODEC_ID_MJPEG, Picture::Yuv},
    {fcc("XVID"), AV_CODEC_ID_MPEG4, Picture::Yuv},      {fcc("DIVX"), AV_CODEC_ID_MPEG4, Picture::Yuv},
    {fcc("DX50"), AV_CODEC_ID_MPEG4, Picture::Yuv},      {fcc("FMP4"), AV_CODEC_ID_MPEG4, Picture::Yuv},
    {fcc("MP4V"), AV_CODEC_ID_MPEG4, Picture::Yuv},      {fcc("3IV2"), AV_CODEC_ID_MPEG4, Picture::Yuv},
    {fcc("DIV3"), AV_CODEC_ID_MSMPEG4V3, Picture::Yuv},  {fcc("MP43"), AV_CODEC_ID_MSMPEG4V3, Picture::Yuv},
    {fcc("DIV4"), AV_CODEC_ID_MSMPEG4V3, Picture::Yuv},  {fcc("MP42"), AV_CODEC_ID_MSMPEG4V2, Picture::Yuv},
    {fcc("MP41"), AV_CODEC_ID_MSMPEG4V1, Picture::Yuv},  {fcc("MPG4"), AV_CODEC_ID_MSMPEG4V1, Picture::Yuv},
    {fcc("H264"), AV_CODEC_ID_H264, Picture::Yuv},       {fcc("X264"), AV_CODEC_ID_H264, Picture::Yuv},
    {fcc("AVC1"), AV_CODEC_ID_H264, Picture::Yuv},       {fcc("HEVC"), AV_CODEC_ID_HEVC, Picture::Yuv},
    {fcc("H265"), AV_CODEC_ID_HEVC, Picture::Yuv},       {fcc("MPG1"), AV_CODEC_ID_MPEG1VIDEO, Picture::Yuv},
    {fcc("MPG2"), AV_CODEC_ID_MPEG2VIDEO, Picture::Yuv}, {fcc("MPEG"), AV_CODEC_ID_MPEG2VIDEO, Picture::Yuv},
    {fcc("WMV1"), AV_CODEC_ID_WMV1, Picture::Yuv},       {fcc("WMV2"), AV_CODEC_ID_WMV2, Picture::Yuv},
    {fcc("WMV3"), AV_CODEC_ID_WMV3, Picture::Yuv},       {fcc("WVC1"), AV_CODEC_ID_VC1, Picture::Yuv},
    {fcc("VP80"), AV_CODEC_ID_VP8, Picture::Yuv},        {fcc("VP90"), AV_CODEC_ID_VP9, Picture::Yuv},
    {fcc("DVSD"), AV_CODEC_ID_DVVIDEO, Picture::Yuv},    {fcc("FFV1"), AV_CODEC_ID_FFV1, Picture::Yuv},
    {fcc("HFYU"), AV_CODEC_ID_HUFFYUV, Picture::Yuv},    {fcc("FFVH"), AV_CODEC_ID_FFVHUFF, Picture::Yuv},
    {fcc("ULY0"), AV_CODEC_ID_UTVIDEO, Picture::Yuv},    {fcc("ULY2"), AV_CODEC_ID_UTVIDEO, Picture::Yuv},
    {fcc("ULY4"), AV_CODEC_ID_UTVIDEO, Picture::Yuv},    {fcc("ULH0"), AV_CODEC_ID_UTVIDEO, Picture::Yuv},
    {fcc("ULH2"), AV_CODEC_ID_UTVIDEO, Picture::Yuv},    {fcc("ULH4"), AV_CODEC_ID_UTVIDEO, Picture::Yuv},
    {fcc("ULRG"), AV_CODEC_ID_UTVIDEO, Picture::Rgb},    {fcc("ULRA"), AV_CODEC_ID_UTVIDEO, Picture::Alpha},
    {fcc("MAGY"), AV_CODEC_ID_MAGICYUV, Picture::Yuv},   {fcc("IV50"), AV_CODEC_ID_INDEO5, Picture::Yuv},
    {fcc("IV41"), AV_CODEC_ID_INDEO4, Picture::Yuv},     {fcc("IV32"), AV_CODEC_ID_INDEO3, Picture::Yuv},
    {fcc("CVID"), AV_CODEC_ID_CINEPAK, Picture::Rgb},    {fcc("CRAM"), AV_CODEC_ID_MSVIDEO1, Picture::Rgb},
    {fcc("MSVC"), AV_CODEC_ID_MSVIDEO1, Picture::Rgb},   {fcc("WHAM"), AV_CODEC_ID_MSVIDEO1, Picture::Rgb},
    {fcc("TSCC"), AV_CODEC_ID_TSCC, Picture::Rgb},       {fcc("MPNG"), AV_CODEC_ID_PNG, Picture::Alpha},
    {fcc("PNG1"), AV_CODEC_ID_PNG, Picture::Alpha},      {fcc("PNG "), AV_CODEC_ID_PNG, Picture::Alpha},
};

constexpr std::uint32_t kYuy2 = makeFourCC('Y', 'U', 'Y', '2');

bool accepts(Picture picture, const BitmapHeader& output) {
  if (output.biCompression == kYuy2) return output.biBitCount == 16 && picture == Picture::Yuv;
  if (output.biCompression != 0) return false;
  if (output.biBitCount == 32) return picture == Picture::Alpha;
  return output.biBitCount == 24 && picture != Picture::Alpha;
}

bool validSize(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

std::size_t rowBytes(const BitmapHeader& header) {
  return (static_cast<std::size_t>(header.biWidth) * (header.biBitCount / 8) + 3) & ~std::size_t{3};
}

class FfmpegVideoCodec final : public VideoCodec {
 public:
  FfmpegVideoCodec(const AVCodec* codec, Picture picture) : codec_(codec), picture_(picture) {}
  ~FfmpegVideoCodec() override { close(); }

  std::int32_t decompressQuery(const BitmapHeader* input, std::uint32_t inputSize,
                               const BitmapHeader* output) override {
    if (input == nullptr || inputSize < sizeof(BitmapHeader) || output == nullptr) return ICERR_BADFORMAT;
    if (!validSize(input->biWidth, std::abs(input->biHeight))) return ICERR_BADFORMAT;
    if (output->biWidth != input->biWidth || output->biHeight != std::abs(input->biHeight)) return ICERR_BADFORMAT;
    return accepts(picture_, *output) ? ICERR_OK : ICERR_BADFORMAT;
  }

  std::int32_t decompressBegin(const BitmapHeader* input, std::uint32_t inputSize,
                               const BitmapHeader* output) override {
    const std::int32_t query = decompressQuery(input, inputSize, output);
    if (query != ICERR_OK) return query;
    close();
    context_ = avcodec_alloc_context3(codec_);
    if (context_ == nullptr) return ICERR_MEMORY;
    context_->width = input->biWidth;
    context_->height = std::abs(input->biHeight);
    context_->codec_tag = input->biCompression;
    context_->bits_per_coded_sample = input->biBitCount;
    // Slice threads only: frame threads would hand out each picture some
    // chunks later, and a chunk must give its own picture.
    context_->thread_type = FF_THREAD_SLICE;
    context_->thread_count = 0;
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    const std::uint32_t extra = inputSize - static_cast<std::uint32_t>(sizeof(BitmapHeader));
    if (extra > 0) {
      context_->extradata = static_cast<std::uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
      if (context_->extradata == nullptr) return fail(ICERR_MEMORY);
      std::memcpy(context_->extradata, reinterpret_cast<const std::uint8_t*>(input) + sizeof(BitmapHeader), extra);
      context_->extradata_size = static_cast<int>(extra);
    }
    if (avcodec_open2(context_, codec_, nullptr) < 0) return fail(ICERR_ERROR);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    next_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr || next_ == nullptr) return fail(ICERR_MEMORY);
    output_ = *output;
    return ICERR_OK;
  }

  std::int32_t decompress(std::uint32_t flags, const BitmapHeader* input, const void* data,
                          const BitmapHeader* output, void* outputData) override {
    if (context_ == nullptr || input == nullptr || output == nullptr || outputData == nullptr) return ICERR_ERROR;
    const std::uint32_t size = input->biSizeImage;
    // An empty chunk repeats the picture.
    if (size == 0 || data == nullptr) return ICERR_OK;
    // The decoder may read a little past the end of its input.
    padded_.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded_.data(), data, size);
    av_packet_unref(packet_);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(size);
    if ((flags & ICDECOMPRESS_NOTKEYFRAME) == 0) packet_->flags |= AV_PKT_FLAG_KEY;
    int sent = avcodec_send_packet(context_, packet_);
    bool have = false;
    if (sent == AVERROR(EAGAIN)) {
      have = receiveLatest();
      sent = avcodec_send_packet(context_, packet_);
    }
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent < 0 && sent != AVERROR(EAGAIN)) return ICERR_ERROR;
    have = receiveLatest() || have;
    if (!have) return ICERR_OK;
    return convert(*output, outputData) ? ICERR_OK : ICERR_ERROR;
  }

  std::int32_t decompressEnd() override {
    close();
    return ICERR_OK;
  }

  std::int32_t decompressExBegin(const DecompressEx& p) override {
    return decompressBegin(p.source, p.sourceFormatSize, p.destination);
  }
  std::int32_t decompressEx(const DecompressEx& p) override {
    return decompress(p.flags, p.source, p.sourceData, p.destination, p.destinationData);
  }
  std::int32_t decompressExEnd() override { return decompressEnd(); }

 private:
  std::int32_t fail(std::int32_t result) {
    close();
    return result;
  }

  void close() {
    if (scaler_ != nullptr) sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    av_frame_free(&next_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }

  // Takes every picture the decoder has ready; the last one stays in frame_.
  bool receiveLatest() {
    bool have = false;
    while (avcodec_receive_frame(context_, next_) >= 0) {
      av_frame_unref(frame_);
      av_frame_move_ref(frame_, next_);
      have = true;
    }
    return have;
  }

  bool convert(const BitmapHeader& output, void* outputData) {
    if (output.biWidth != output_.biWidth || output.biHeight != output_.biHeight ||
        output.biBitCount != output_.biBitCount || output.biCompression != output_.biCompression) {
      return false;
    }
    AVPixelFormat target = AV_PIX_FMT_YUYV422;
    if (output.biCompression == 0) target = output.biBitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    const auto source = static_cast<AVPixelFormat>(frame_->format);
    if (frame_->width <= 0 || frame_->height <= 0) return false;
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, source, output.biWidth, output.biHeight,
                                   target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) return false;
    const std::size_t stride = rowBytes(output);
    auto* bytes = static_cast<std::uint8_t*>(outputData);
    std::uint8_t* planes[4] = {bytes, nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (output.biCompression == 0) {
      // Bitmap rows run from the bottom row up.
      planes[0] = bytes + stride * static_cast<std::size_t>(output.biHeight - 1);
      strides[0] = -static_cast<int>(stride);
    }
    return sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides) > 0;
  }

  const AVCodec* codec_;
  Picture picture_;
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* next_ = nullptr;
  SwsContext* scaler_ = nullptr;
  BitmapHeader output_;
  std::vector<std::uint8_t> padded_;
};

}  // namespace

void silenceFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::unique_ptr<VideoCodec> createFfmpegVideoCodec(std::uint32_t handler) {
  silenceFfmpegLog();
  const std::uint32_t folded = foldFourCC(handler);
  for (const VideoTag& tag : kVideoTags) {
    if (tag.code != folded) continue;
    const AVCodec* codec = avcodec_find_decoder(tag.id);
    if (codec == nullptr) return nullptr;
    return std::make_unique<FfmpegVideoCodec>(codec, tag.picture);
  }
  return nullptr;
}

}  // namespace Platform::Codec
