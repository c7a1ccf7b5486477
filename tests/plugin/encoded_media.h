#pragma once
// Compressed media made at test time with FFmpeg's encoders, to wrap in AVI
// and WAV files: flat video frames whose luma tells the frame apart, and
// audio packets with the wave format that describes them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media_files.h"
#include "support/test_support.h"
#include "plugin/input_plugin.h"

namespace PluginTest {

// The luma of frame i of encodeVideo.
inline int frameLuma(int frame) { return 40 + 12 * (frame % 16); }

// gop: distance of key frames (1 = every frame a key frame). Textured
// frames lay a fixed pattern (mean 0) over the luma, so that the encoder
// predicts each frame from the one before instead of coding it afresh.
std::vector<Chunk> encodeVideo(const char* codec, int width, int height, int frames, int gop, bool textured = false);
// The luma of textured frame i at a pixel.
inline int texturedLuma(int frame, int x, int y) {
  return std::clamp(frameLuma(frame) + ((x * 7 + y * 13) % 9 - 4) * 12, 0, 255);
}

struct EncodedAudio {
  std::string format;  // WAVEFORMATEX with its extra bytes
  std::vector<std::string> packets;
  std::uint32_t blockAlign = 0;
  std::uint32_t bytesPerSecond = 0;
};
EncodedAudio encodeAudio(const char* codec, std::uint16_t tag, int channels, int rate,
                         const std::vector<std::int16_t>& samples);

using TestSupport::runFfmpeg;

// Stereo samples that 16 bits cannot hold (24-bit steps, floats beyond
// ±1), as raw input for ffmpeg and as the values a reader must give, left
// and right interleaved.
struct PreciseSamples {
  const char* codec;      // ffmpeg's encoder: pcm_s24le or pcm_f32le
  const char* rawFormat;  // ffmpeg's name of the raw input
  std::uint16_t tag;      // the plain format the file carries
  std::uint16_t bits;
  std::string raw;
  std::vector<float> values;

  // Has ffmpeg write the samples at 48 kHz into the file (WAV or AVI by its
  // extension), from raw input in the same folder.
  void makeFile(const std::filesystem::path& file) const;
  // The opened file has the format and reads back every value exactly.
  void expectReadBack(Plugin::InputFile& file) const;
};
std::vector<PreciseSamples> preciseSamples();

// A sine of the frequency, interleaved over the channels.
std::vector<std::int16_t> sine(int channels, int rate, int samplesPerChannel, double frequency, double amplitude);

}  // namespace PluginTest
