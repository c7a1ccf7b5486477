#pragma once
// Compressed media made at test time with FFmpeg's encoders, to wrap in AVI
// and WAV files: flat video frames whose luma tells the frame apart, and
// audio packets with the wave format that describes them.
#include <cstdint>
#include <string>
#include <vector>

#include "media_files.h"

namespace PluginTest {

// The luma of frame i of encodeVideo.
inline int frameLuma(int frame) { return 40 + 12 * (frame % 16); }

// gop: distance of key frames (1 = every frame a key frame).
std::vector<Chunk> encodeVideo(const char* codec, int width, int height, int frames, int gop);

struct EncodedAudio {
  std::string format;  // WAVEFORMATEX with its extra bytes
  std::vector<std::string> packets;
  std::uint32_t blockAlign = 0;
  std::uint32_t bytesPerSecond = 0;
};
EncodedAudio encodeAudio(const char* codec, std::uint16_t tag, int channels, int rate,
                         const std::vector<std::int16_t>& samples);

// A sine of the frequency, interleaved over the channels.
std::vector<std::int16_t> sine(int channels, int rate, int samplesPerChannel, double frequency, double amplitude);

}  // namespace PluginTest
