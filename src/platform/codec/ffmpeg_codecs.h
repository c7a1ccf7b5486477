#pragma once
// FFmpeg's decoders behind the codec layer's interfaces.
#include <memory>

#include "platform/codec/codec.h"

namespace Platform::Codec {

// Null when FFmpeg has no decoder for the handler code.
std::unique_ptr<VideoCodec> createFfmpegVideoCodec(std::uint32_t handler);
std::unique_ptr<AudioDriver> createFfmpegAudioDriver();

// FFmpeg's own messages on standard error are off: damaged media is
// reported through the codec results instead.
void silenceFfmpegLog();

// The largest picture side a codec accepts, as for every image of the system.
constexpr std::int32_t kMaxPictureSide = 16384;

}  // namespace Platform::Codec
