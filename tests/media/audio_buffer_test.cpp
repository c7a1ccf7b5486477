// Audio buffers: block conversion, interleaving, copies, the two frequency
// analyses and the waveform bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include <sys/resource.h>

#include "media/audio_buffer.h"
#include "platform/os/memory.h"
#include "support/test_support.h"

namespace {

using Media::AudioBlockBuffer;
using Media::AudioBuffer;
using Media::DecodedAudio;
using Media::RawAudioBuffer;

AudioBlockBuffer block(const std::vector<std::uint8_t>& bytes, std::uint32_t tag, std::uint32_t bits,
                       std::uint32_t channels) {
  return AudioBlockBuffer(DecodedAudio{bytes.data(), static_cast<std::uint32_t>(bytes.size()), tag, bits, channels});
}

template <typename T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// A stereo buffer with the given channels (left = channel 0).
AudioBuffer stereo(const std::vector<float>& left, const std::vector<float>& right) {
  AudioBuffer buffer;
  buffer.resize(static_cast<std::uint32_t>(left.size()), 2);
  std::copy(left.begin(), left.end(), buffer.getChannel(0));
  std::copy(right.begin(), right.end(), buffer.getChannel(1));
  return buffer;
}

AudioBuffer mono(const std::vector<float>& samples) {
  AudioBuffer buffer;
  buffer.resize(static_cast<std::uint32_t>(samples.size()), 1);
  std::copy(samples.begin(), samples.end(), buffer.getChannel(1));
  return buffer;
}

std::vector<float> channel(const AudioBuffer& buffer, std::uint32_t index) {
  const float* p = buffer.getChannel(index);
  return std::vector<float>(p, p + buffer.getSamples());
}

RawAudioBuffer rawFormat(std::uint32_t channels, std::uint32_t tag, std::uint32_t bits) {
  RawAudioBuffer raw;
  raw.channels = channels;
  raw.formatTag = tag;
  raw.bitsPerSample = bits;
  raw.blockAlign = channels * bits / 8;
  return raw;
}

TEST(AudioBlockBufferTest, PcmBecomesStereoAndFloatKeepsItsChannels) {
  const AudioBlockBuffer pcm16 = block({0x00, 0x80, 0xFF, 0x7F}, 1, 16, 2);
  EXPECT_EQ(pcm16.getChannels(), 2u);
  EXPECT_THAT(channel(pcm16, 0), ::testing::ElementsAre(-1.0f));
  EXPECT_THAT(channel(pcm16, 1), ::testing::ElementsAre(32767.0f / 32768.0f));

  const AudioBlockBuffer pcm24 = block({0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}, 1, 24, 1);
  EXPECT_EQ(pcm24.getChannels(), 2u);
  EXPECT_THAT(channel(pcm24, 0), ::testing::ElementsAre(8388607.0f / 8388608.0f, -1.0f));
  EXPECT_EQ(channel(pcm24, 0), channel(pcm24, 1));

  const AudioBlockBuffer pcm24Stereo = block({0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}, 1, 24, 2);
  EXPECT_THAT(channel(pcm24Stereo, 0), ::testing::ElementsAre(0.5f));
  EXPECT_THAT(channel(pcm24Stereo, 1), ::testing::ElementsAre(-0.5f));

  const AudioBlockBuffer floatMono = block(bytesOf<float>({0.25f, -0.75f}), 3, 32, 1);
  EXPECT_EQ(floatMono.getChannels(), 1u);
  EXPECT_EQ(floatMono.getChannel(0), floatMono.getChannel(1));
  EXPECT_THAT(channel(floatMono, 0), ::testing::ElementsAre(0.25f, -0.75f));
}

TEST(AudioBlockBufferTest, LongBlocksConvertEverySampleIncludingTheTail) {
  // Lengths that are not whole vector groups: the tails take the scalar path.
  std::vector<std::int16_t> mono16(37), stereo16(2 * 21);
  for (std::size_t i = 0; i < mono16.size(); ++i) mono16[i] = static_cast<std::int16_t>(i * 800 - 16000);
  for (std::size_t i = 0; i < stereo16.size(); ++i) stereo16[i] = static_cast<std::int16_t>(i * 700 - 14000);
  // The extremes inside the first vector group, on both channels.
  stereo16[0] = stereo16[3] = -32768;
  stereo16[1] = stereo16[2] = 32767;
  std::vector<float> stereoFloat(2 * 19);
  for (std::size_t i = 0; i < stereoFloat.size(); ++i) stereoFloat[i] = static_cast<float>(i) * 0.01f - 0.2f;

  const AudioBlockBuffer a = block(bytesOf(mono16), 1, 16, 1);
  ASSERT_EQ(a.getSamples(), 37u);
  for (std::uint32_t i = 0; i < 37; ++i) {
    EXPECT_FLOAT_EQ(a.getChannel(0)[i], mono16[i] / 32768.0f) << i;
    EXPECT_FLOAT_EQ(a.getChannel(1)[i], mono16[i] / 32768.0f) << i;
  }
  const AudioBlockBuffer b = block(bytesOf(stereo16), 1, 16, 2);
  ASSERT_EQ(b.getSamples(), 21u);
  for (std::uint32_t i = 0; i < 21; ++i) {
    EXPECT_FLOAT_EQ(b.getChannel(0)[i], stereo16[2 * i] / 32768.0f) << i;
    EXPECT_FLOAT_EQ(b.getChannel(1)[i], stereo16[2 * i + 1] / 32768.0f) << i;
  }
  const AudioBlockBuffer c = block(bytesOf(stereoFloat), 3, 32, 2);
  ASSERT_EQ(c.getSamples(), 19u);
  for (std::uint32_t i = 0; i < 19; ++i) {
    EXPECT_EQ(c.getChannel(0)[i], stereoFloat[2 * i]) << i;
    EXPECT_EQ(c.getChannel(1)[i], stereoFloat[2 * i + 1]) << i;
  }
}

// One second of 16-bit sound converts at the speed of the float blocks only
// when its planes reuse memory freed by the blocks before it: pages fresh
// from the kernel fault in one at a time, which costs far more than the
// conversion. Start-up sets that heap policy.
TEST(AudioBlockBufferTest, BlocksReuseFreedMemoryInsteadOfFreshPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators keep freed memory aside";
#endif
  Platform::keepFreedMemory();
  const std::vector<std::uint8_t> oneSecond(48000 * 4, 0x35);
  const auto minorFaults = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
  };
  // The heap settles over the first blocks.
  for (int i = 0; i < 16; ++i) block(oneSecond, 1, 16, 2);
  const long before = minorFaults();
  for (int i = 0; i < 8; ++i) {
    const AudioBlockBuffer next = block(oneSecond, 1, 16, 2);
    ASSERT_EQ(next.getSamples(), 48000u);
  }
  // Two fresh planes of one block alone would be 94 pages.
  EXPECT_LT(minorFaults() - before, 16);
}

TEST(AudioBlockBufferTest, UnknownFormatsWarnAndGiveAnEmptyStereoBuffer) {
  struct Case {
    std::uint32_t tag, bits, channels;
  };
  for (const Case c : {Case{1, 8, 2}, Case{3, 64, 2}, Case{2, 16, 2}, Case{1, 16, 6}, Case{3, 32, 0}}) {
    TestSupport::LogCapture log;
    const AudioBlockBuffer buffer = block(std::vector<std::uint8_t>(48, 0x11), c.tag, c.bits, c.channels);
    EXPECT_EQ(buffer.getSamples(), 0u);
    EXPECT_EQ(buffer.getChannels(), 2u);
    const auto warnings = log.ofType("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].tag, "Media::AudioBlockBuffer::AudioBlockBuffer");
    EXPECT_EQ(warnings[0].message, "can not convert audio data. format=" + std::to_string(c.tag) +
                                       " bit=" + std::to_string(c.bits) + " channel=" + std::to_string(c.channels));
  }
}

TEST(AudioBufferTest, ConvertToWritesInterleavedFrames) {
  const AudioBuffer buffer = stereo({1.5f, -1.5f, 0.5f, 0.5f / 32768, 1.5f / 32768, std::nanf("")},
                                    {-0.25f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f});
  RawAudioBuffer pcm = rawFormat(2, 1, 16);
  buffer.convertTo(pcm);
  EXPECT_EQ(pcm.samples, 6u);
  EXPECT_EQ(pcm.bytes.size(), 24u);
  EXPECT_GE(pcm.bytes.capacity(), 8u * 4u);
  std::vector<std::int16_t> values(12);
  std::memcpy(values.data(), pcm.bytes.data(), 24);
  // Rounded to nearest with ties to even, saturated.
  EXPECT_THAT(values, ::testing::ElementsAre(32767, -8192, -32768, 0, 16384, -32768, 0, 32767, 2, 0, 0, 0));

  // The same cases at every place of the eight-sample rounds and the tail.
  std::vector<float> edgeLeft, edgeRight;
  for (int i = 0; i < 27; ++i) {
    edgeLeft.push_back(std::vector<float>{1.5f, -1.5f, 0.5f, 0.5f / 32768, 1.5f / 32768, std::nanf("")}[i % 6]);
    edgeRight.push_back(std::vector<float>{-0.25f, 0.0f, -1.0f, 1.0f, -2.5f / 32768, -INFINITY}[i % 6]);
  }
  stereo(edgeLeft, edgeRight).convertTo(pcm);
  ASSERT_EQ(pcm.bytes.size(), 27u * 4u);
  const std::int16_t leftValues[] = {32767, -32768, 16384, 0, 2, 0};
  const std::int16_t rightValues[] = {-8192, 0, -32768, 32767, -2, -32768};
  for (int i = 0; i < 27; ++i) {
    std::int16_t pair[2];
    std::memcpy(pair, pcm.bytes.data() + i * 4, 4);
    EXPECT_EQ(pair[0], leftValues[i % 6]) << i;
    EXPECT_EQ(pair[1], rightValues[i % 6]) << i;
  }

  std::vector<float> left(19), right(19);
  for (int i = 0; i < 19; ++i) left[i] = i * 0.01f, right[i] = -i * 0.02f;
  RawAudioBuffer floats = rawFormat(2, 3, 32);
  stereo(left, right).convertTo(floats);
  ASSERT_EQ(floats.bytes.size(), 19u * 8u);
  EXPECT_GE(floats.bytes.capacity(), 24u * 8u);
  const auto* f = reinterpret_cast<const float*>(floats.bytes.data());
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(f[2 * i], left[i]) << i;
    EXPECT_EQ(f[2 * i + 1], right[i]) << i;
  }

  RawAudioBuffer sum = rawFormat(1, 3, 32);
  stereo(left, right).convertTo(sum);
  const auto* s = reinterpret_cast<const float*>(sum.bytes.data());
  for (int i = 0; i < 19; ++i) EXPECT_FLOAT_EQ(s[i], left[i] + right[i]) << i;
  mono({0.25f, -0.5f}).convertTo(sum);
  EXPECT_EQ(sum.samples, 2u);
  EXPECT_EQ(reinterpret_cast<const float*>(sum.bytes.data())[0], 0.5f);
  EXPECT_EQ(reinterpret_cast<const float*>(sum.bytes.data())[1], -1.0f);
}

TEST(AudioBufferTest, ConvertToRefusesOtherFormats) {
  const AudioBuffer buffer = stereo({0.1f}, {0.2f});
  struct Case {
    std::uint32_t channels, tag, bits, blockAlign;
  };
  for (const Case c : {Case{1, 1, 16, 2}, Case{2, 1, 24, 6}, Case{2, 3, 64, 16}, Case{6, 3, 32, 24},
                       Case{2, 3, 32, 4}}) {
    RawAudioBuffer raw = rawFormat(c.channels, c.tag, c.bits);
    raw.blockAlign = c.blockAlign;
    const std::string text = TestSupport::exceptionText([&] { buffer.convertTo(raw); });
    EXPECT_EQ(text, "audio format not supported.\n\n[Note]\nformat = " + std::to_string(c.tag) +
                        ", bit = " + std::to_string(c.bits) + ", ch = " + std::to_string(c.channels) +
                        "\n\n[Place]\nMedia::AudioBuffer::convertTo()");
  }
}

TEST(AudioBufferTest, CopyFromCopiesWhatFitsAndMapsChannels) {
  AudioBuffer destination = stereo(std::vector<float>(8, 9.0f), std::vector<float>(8, 9.0f));
  const AudioBuffer source = stereo({1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5});
  EXPECT_EQ(destination.copyFrom(6, source, 1, 5), 8u);
  EXPECT_THAT(channel(destination, 0), ::testing::ElementsAre(9, 9, 9, 9, 9, 9, 2, 3));
  EXPECT_THAT(channel(destination, 1), ::testing::ElementsAre(9, 9, 9, 9, 9, 9, -2, -3));
  EXPECT_EQ(destination.copyFrom(2, source, 3, 3), 2u) << "an empty source range copies nothing";

  // A mono source feeds both channels; a mono destination ends up with
  // channel 1 of the source.
  EXPECT_EQ(destination.copyFrom(0, mono({7, 8}), 0, 2), 2u);
  EXPECT_THAT(channel(destination, 0), ::testing::ElementsAre(7, 8, 9, 9, 9, 9, 2, 3));
  EXPECT_THAT(channel(destination, 1), ::testing::ElementsAre(7, 8, 9, 9, 9, 9, -2, -3));
  AudioBuffer single = mono({0, 0, 0});
  EXPECT_EQ(single.copyFrom(0, source, 0, 3), 3u);
  EXPECT_THAT(channel(single, 0), ::testing::ElementsAre(-1, -2, -3));

  // Ranges past either buffer copy only what both hold.
  EXPECT_EQ(single.copyFrom(1, source, 3, 100), 3u);
  EXPECT_THAT(channel(single, 0), ::testing::ElementsAre(-1, -4, -5));
  EXPECT_EQ(single.copyFrom(7, source, 0, 5), 7u);
  EXPECT_THAT(channel(single, 0), ::testing::ElementsAre(-1, -4, -5));
}

TEST(AudioBufferTest, ResizeClearAndClone) {
  AudioBuffer buffer = stereo({1, 2, 3, 4}, {5, 6, 7, 8});
  buffer.clearFrom(2);
  EXPECT_THAT(channel(buffer, 0), ::testing::ElementsAre(1, 2, 0, 0));
  EXPECT_THAT(channel(buffer, 1), ::testing::ElementsAre(5, 6, 0, 0));
  buffer.clearFrom(9);
  const auto copy = buffer.clone();
  buffer.clear();
  EXPECT_THAT(channel(buffer, 0), ::testing::ElementsAre(0, 0, 0, 0));
  EXPECT_EQ(copy->getChannels(), 2u);
  EXPECT_THAT(channel(*copy, 0), ::testing::ElementsAre(1, 2, 0, 0));
  EXPECT_THAT(channel(*copy, 1), ::testing::ElementsAre(5, 6, 0, 0));
  EXPECT_NE(copy->getChannel(0), buffer.getChannel(0));

  buffer.resize(3, 1);
  EXPECT_EQ(buffer.getChannels(), 1u);
  EXPECT_EQ(buffer.getChannel(0), buffer.getChannel(1));
  for (std::uint32_t planes : {1u, 2u}) {
    buffer.resize(13, planes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.getChannel(0)) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.getChannel(1)) % 32, 0u);
  }
}

// |X[k]| of the block x[(start + j) mod n], j < 2048, the plain way.
std::vector<double> dftMagnitudes(const std::vector<float>& x, std::size_t start) {
  const std::size_t n = x.size();
  std::vector<double> out(1024);
  for (std::size_t k = 0; k < 1024; ++k) {
    std::complex<double> sum;
    for (std::size_t j = 0; j < 2048; ++j)
      sum += static_cast<double>(x[(start + j) % n]) *
             std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(k * j) / 2048.0);
    out[k] = std::abs(sum);
  }
  return out;
}

TEST(AudioAnalysisTest, FourierIsTheLastBlockOfTheChannelSumWrappedAround) {
  std::vector<float> left(5000), right(5000);
  unsigned state = 12345;
  for (std::size_t i = 0; i < left.size(); ++i) {
    state = state * 1103515245u + 12345u;
    left[i] = static_cast<float>((state >> 16) % 2001) / 1000.0f * 0.02f - 0.02f;
    right[i] = static_cast<float>(std::sin(i * 0.05)) * 0.01f;
  }
  std::vector<float> sum(left.size());
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = left[i] + right[i];

  // Blocks start at 0, 2048 and 4096; the last wraps to the start.
  const auto magnitudes = stereo(left, right).getFourier();
  const auto expected = dftMagnitudes(sum, 4096);
  ASSERT_EQ(magnitudes.size(), 1024u);
  for (std::size_t k = 0; k < 1024; ++k)
    EXPECT_NEAR(magnitudes[k], std::min(expected[k] * 48.0, 32767.0), 1.5) << k;

  // A short buffer is analysed repeated (100 samples, 20.48 times).
  const std::vector<float> shortBuffer(sum.begin(), sum.begin() + 100);
  const auto repeated = mono(shortBuffer).getFourier();
  const auto expectedRepeated = dftMagnitudes(shortBuffer, 0);
  for (std::size_t k = 0; k < 1024; ++k)
    EXPECT_NEAR(repeated[k], std::min(2.0 * expectedRepeated[k] * 48.0, 32767.0), 1.5) << k;

  EXPECT_EQ(AudioBuffer().getFourier(), std::vector<std::int16_t>(1024, 0));
  // Full scale saturates.
  EXPECT_EQ(stereo(std::vector<float>(2048, 1.0f), std::vector<float>(2048, 1.0f)).getFourier()[0], 32767);
}

std::vector<float> tone(std::size_t samples, double bin, float amplitude) {
  std::vector<float> x(samples);
  for (std::size_t i = 0; i < samples; ++i)
    x[i] = amplitude * static_cast<float>(std::cos(2.0 * std::numbers::pi * bin * static_cast<double>(i) / 2048.0));
  return x;
}

int loudestBand(const std::vector<std::int16_t>& levels) {
  return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

TEST(AudioAnalysisTest, SpectrumBandCountsAndTheirGrouping) {
  const std::vector<float> silence(3000, 0.0f);
  for (int bands : {1, 8, 100, 512, 700}) EXPECT_EQ(stereo(silence, silence).getSpectrum(bands), std::vector<std::int16_t>(bands, 0));
  EXPECT_TRUE(stereo(silence, silence).getSpectrum(0).empty());
  EXPECT_TRUE(stereo(silence, silence).getSpectrum(-3).empty());
  EXPECT_EQ(AudioBuffer().getSpectrum(5), std::vector<std::int16_t>(5, 0));

  const auto low = tone(4096, 20, 0.01f);
  const auto spectrum = stereo(low, low).getSpectrum(2000);
  ASSERT_EQ(spectrum.size(), 1024u);
  EXPECT_GT(spectrum[loudestBand(spectrum)], 0);
  for (const auto level : spectrum) EXPECT_GE(level, 0);

  // A tone near the top lands in the last 32 of the 512 smoothed bands,
  // which with few bands belong to the highest one.
  const auto high = tone(2048, 1000, 0.01f);
  EXPECT_GT(loudestBand(stereo(high, high).getSpectrum(512)), 480);
  for (int bands : {8, 100, 256}) {
    const auto levels = stereo(high, high).getSpectrum(bands);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(bands));
    EXPECT_EQ(loudestBand(levels), bands - 1) << bands;
    EXPECT_GT(levels.back(), 0) << bands;
  }
  const auto eight = stereo(low, low).getSpectrum(8);
  EXPECT_GT(*std::max_element(eight.begin(), eight.end()), 0);

  // Higher tones move the loudest band up; a mono buffer counts its plane
  // for both channels.
  int previous = -1;
  for (double bin : {10.0, 40.0, 160.0, 640.0}) {
    const auto x = tone(2048, bin, 0.02f);
    const auto levels = mono(x).getSpectrum(256);
    EXPECT_EQ(levels, stereo(x, x).getSpectrum(256));
    EXPECT_GT(loudestBand(levels), previous) << bin;
    previous = loudestBand(levels);
  }
}

TEST(WaveformBufferTest, SetFrameStoresMinimumAndMaximumPerSegment) {
  Media::WaveformBuffer waveform(3);
  EXPECT_EQ(waveform.pairs, 384u);
  std::memset(waveform.bytes.data(), 0x55, waveform.bytes.size());

  std::vector<float> left(100, 0.0f), right(100, 0.0f);
  left[0] = 0.5f;
  right[0] = -1.0f;
  left[99] = 1.0f;  // clamps to 255
  right[50] = -0.25f;
  const AudioBuffer audio = stereo(left, right);
  waveform.setFrame(&audio, 1);
  const std::uint8_t* frame = waveform.getFrame(1);
  // Segment s covers [floor(100 (s-1) / 128), floor(100 s / 128)): the
  // first is empty, the second holds sample 0; empty ones store 128, 128.
  const auto pair = [&](int s) { return std::pair<int, int>(frame[(s - 1) * 2], frame[(s - 1) * 2 + 1]); };
  EXPECT_EQ(pair(1), std::make_pair(128, 128));
  EXPECT_EQ(pair(2), std::make_pair(0, 192));
  EXPECT_EQ(pair(128), std::make_pair(128, 255));
  int empty = 0;
  for (int s = 1; s <= 128; ++s) {
    const int begin = 100 * (s - 1) / 128, end = 100 * s / 128;
    if (begin == end) {
      ++empty;
      EXPECT_EQ(pair(s), std::make_pair(128, 128)) << s;
    } else if (begin <= 50 && 50 < end) {
      EXPECT_EQ(pair(s), std::make_pair(96, 128)) << s;
    }
  }
  EXPECT_EQ(empty, 28);

  waveform.setFrame(nullptr, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(waveform.getFrame(0), waveform.getFrame(0) + 256),
            std::vector<std::uint8_t>(256, 0));
  for (int outside : {-1, 3, 100}) waveform.setFrame(&audio, outside);
  EXPECT_EQ(waveform.getFrame(2)[0], 0x55);
}

}  // namespace
