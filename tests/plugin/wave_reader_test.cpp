// The WAV reader: chunk order, sample counts, one-second blocks, converted
// formats with sequential and restarted conversion, and damaged files.
#include <cmath>
#include <cstring>

#include "encoded_media.h"
#include "plugin/wave_reader.h"
#include "plugin_fixture.h"

namespace PluginTest {
namespace {

using WavFile = Plugin::WaveFileReader::WavFileInput;

class WaveReaderTest : public FileTest {
 protected:
  std::shared_ptr<WavFile> open(const std::string& bytes) {
    auto file = std::make_shared<WavFile>();
    if (!file->open(write("sound.wav", bytes))) return nullptr;
    return file;
  }
};

// Sample n of channel c.
std::int16_t ramp(int n, int c) { return static_cast<std::int16_t>((n % 20000) * (c == 0 ? 1 : -1)); }

std::string rampData(int channels, int samples) {
  std::vector<std::int16_t> out;
  for (int n = 0; n < samples; ++n) {
    for (int c = 0; c < channels; ++c) out.push_back(ramp(n, c));
  }
  return pcm16(out);
}

TEST_F(WaveReaderTest, TwoAndAHalfSecondsEndInSilence) {
  auto file = open(buildWav(waveFormat(1, 2, 44100, 16), rampData(2, 110250)));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->flags, Plugin::InputFile::kAudio);
  EXPECT_EQ(file->audioSampleCount, 110250);
  const auto block = file->readAudio(2);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->getSamples(), 44100u);
  EXPECT_FLOAT_EQ(block->getChannel(0)[100], ramp(88200 + 100, 0) / 32768.0f);
  EXPECT_FLOAT_EQ(block->getChannel(1)[22049], ramp(88200 + 22049, 1) / 32768.0f);
  for (std::uint32_t i : {22050u, 30000u, 44099u}) EXPECT_EQ(block->getChannel(0)[i], 0.0f) << i;
}

TEST_F(WaveReaderTest, ChunksAreFoundInAnyOrder) {
  for (WavOptions options : {WavOptions{true, false}, WavOptions{false, true}}) {
    auto file = open(buildWav(waveFormat(1, 1, 8000, 16), rampData(1, 8000), options));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioSampleCount, 8000);
    EXPECT_FLOAT_EQ(file->readAudio(0)->getChannel(0)[1234], ramp(1234, 0) / 32768.0f);
  }
}

TEST_F(WaveReaderTest, FloatSamplesPassThrough) {
  std::string data;
  for (float v : {0.25f, -0.5f, 0.75f, 1.0f}) data.append(reinterpret_cast<const char*>(&v), 4);
  auto file = open(buildWav(waveFormat(3, 2, 8000, 32), data));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->audioFormatTag, 3);
  EXPECT_EQ(file->audioSampleCount, 2);
  const auto block = file->readAudio(0);
  EXPECT_FLOAT_EQ(block->getChannel(0)[1], 0.75f);
  EXPECT_FLOAT_EQ(block->getChannel(1)[1], 1.0f);
}

TEST_F(WaveReaderTest, LengthFollowsTheDataAndTheBlockWhateverTheAverageRateClaims) {
  // 4 KB of 16-bit mono at 44.1 kHz is 2048 samples, not the hour that an
  // average of one byte a second would make of it.
  for (std::uint32_t average : {1u, 1000u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(average);
    auto file = open(buildWav(waveFormat(1, 1, 44100, 16, average), rampData(1, 2048)));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioSampleCount, 2048);
    const auto block = file->readAudio(0);
    EXPECT_FLOAT_EQ(block->getChannel(0)[2047], ramp(2047, 0) / 32768.0f);
    EXPECT_EQ(block->getChannel(0)[2048], 0.0f);
    EXPECT_EQ(file->readAudio(1)->getChannel(0)[0], 0.0f);
  }
}

TEST_F(WaveReaderTest, ExtensibleFilesOfAnEncoderReadAtFullPrecision) {
  for (const PreciseSamples& c : preciseSamples()) {
    SCOPED_TRACE(c.codec);
    const std::filesystem::path made = dir_.path() / "made.wav";
    c.makeFile(made);
    WavFile file;
    ASSERT_TRUE(file.open(made.wstring()));
    ASSERT_EQ(file.audioDecoder.inputWaveFormat().wFormatTag, 0xFFFE);
    c.expectReadBack(file);
  }
}

TEST_F(WaveReaderTest, FilesNoBuiltInFormatServesDoNotOpen) {
  TestSupport::LogCapture log;
  std::string huge(70000, '\0');
  huge.replace(0, 16, waveFormat(1, 1, 8000, 16).substr(0, 16));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"8-bit PCM", buildWav(waveFormat(1, 1, 8000, 8), std::string(100, '\x80'))},
      {"fmt over 65535 bytes", buildWav(huge, rampData(1, 10))},
      {"no data", buildWav(waveFormat(1, 1, 8000, 16), "").substr(0, 36)},
      {"no channels", buildWav(waveFormat(1, 0, 8000, 16, 16000, 2), rampData(1, 10))},
      {"absurd rate", buildWav(waveFormat(3, 2, 0x7FFFFFFF, 32, 8, 8), std::string(64, '\0'))},
      {"14 MHz", buildWav(waveFormat(1, 1, 14106655, 16), rampData(1, 10))},
      {"empty data", buildWav(waveFormat(1, 1, 8000, 16), "")},
      {"unknown tag", buildWav(waveFormat(0x7777, 1, 8000, 16), rampData(1, 10))},
      {"65535 channels of 65528 bits", buildWav(waveFormatWithoutRates(1, 65535, 8000, 65528), rampData(1, 10))},
      {"not RIFF", "RIFX"},
      {"not WAVE", buildWav(waveFormat(1, 1, 8000, 16), rampData(1, 10)).replace(8, 4, "AVI ")},
  };
  for (const Case& c : cases) EXPECT_FALSE(open(c.bytes)) << c.name;
  bool logged = false;
  for (const auto& e : log.ofType("INFO")) logged = logged || e.message == "invalid wav fmt size.";
  EXPECT_TRUE(logged);
}

TEST_F(WaveReaderTest, TruncatedDataReadsWhatIsThere) {
  const std::string whole = buildWav(waveFormat(1, 1, 8000, 16), rampData(1, 8000));
  auto file = open(whole.substr(0, whole.size() - 4000));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->audioSampleCount, 6000);
  const auto block = file->readAudio(0);
  EXPECT_FLOAT_EQ(block->getChannel(0)[5999], ramp(5999, 0) / 32768.0f);
  EXPECT_EQ(block->getChannel(0)[6000], 0.0f);
  for (std::size_t cut = 0; cut < 200; ++cut) {
    if (auto part = open(whole.substr(0, cut))) part->readAudio(0);
  }
}

// ---- Converted formats --------------------------------------------------------------

// Each second s of the signal has amplitude 1500 × (s + 1).
std::vector<std::int16_t> steppedSine(int channels, int rate, int seconds) {
  std::vector<std::int16_t> out;
  for (int s = 0; s < seconds; ++s) {
    const auto part = sine(channels, rate, rate, 200, 1500.0 * (s + 1));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

double peak(const Media::AudioBuffer& block, std::uint32_t from, std::uint32_t to) {
  double high = 0;
  for (std::uint32_t i = from; i < to; ++i) high = std::max(high, std::abs(double{block.getChannel(0)[i]}));
  return high * 32768.0;
}

class ConvertedWaveTest : public WaveReaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConvertedWaveTest, BlocksContinueTheConversionOrRestartAfterAJump) {
  const std::string codec = GetParam();
  const std::uint16_t tag = codec == "adpcm_ms" ? 0x0002 : codec == "adpcm_ima_wav" ? 0x0011
                            : codec == "pcm_alaw"  ? 0x0006
                                                   : 0x0050;
  const int rate = codec == "mp2" ? 32000 : 16000;
  const auto samples = steppedSine(1, rate, 7);
  const EncodedAudio encoded = encodeAudio(codec.c_str(), tag, 1, rate, samples);
  std::string data;
  for (const std::string& packet : encoded.packets) data += packet;
  // Blocks of a fixed number of samples say the length and the place of each
  // second themselves, whatever the average-bytes field claims (one byte a
  // second would make hours of these seven seconds). Only the average tells
  // for frames of varying size.
  std::vector<std::uint32_t> averages = {encoded.bytesPerSecond};
  if (codec != "mp2") averages.push_back(1);
  for (const std::uint32_t average : averages) {
    SCOPED_TRACE(average);
    std::string format = encoded.format;
    std::memcpy(format.data() + 8, &average, 4);
    auto file = open(buildWav(format, data));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioFormatTag, 1);
    EXPECT_EQ(file->bitsPerSample, 16);
    // The encoders pad the last packet.
    EXPECT_NEAR(static_cast<double>(file->audioSampleCount), 7.0 * rate, rate * 0.15);
    for (int block : {0, 1, 2, 5}) {
      const auto out = file->readAudio(block);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->getSamples(), static_cast<std::uint32_t>(rate));
      // The middle of the block has the block's own amplitude.
      EXPECT_NEAR(peak(*out, rate / 4, rate * 3 / 4), 1500.0 * (block + 1), 400.0) << codec << " " << block;
    }
    EXPECT_EQ(file->lastBlock, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, ConvertedWaveTest, ::testing::Values("adpcm_ms", "adpcm_ima_wav", "pcm_alaw", "mp2"));

TEST_F(WaveReaderTest, ExtensiblePcmReadsAsPlainPcm) {
  // 24-bit PCM as WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask, then the
  // sub-format GUID whose first two bytes are the PCM tag.
  Bytes extra;
  extra.u16(24), extra.u32(3), extra.u16(1), extra.u16(0), extra.u32(0x00100000), extra.u32(0xAA000080);
  extra.u32(0x719B3800);
  std::string data;
  for (int n = 0; n < 100; ++n) {
    for (int c = 0; c < 2; ++c) {
      const std::int32_t v = (n * 1000) * (c == 0 ? 1 : -1) * 256;
      data.append(reinterpret_cast<const char*>(&v), 3);
    }
  }
  auto file = open(buildWav(waveFormat(0xFFFE, 2, 8000, 24, 48000, 6, extra.data), data));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->audioFormatTag, 1);
  EXPECT_EQ(file->bitsPerSample, 24);
  EXPECT_EQ(file->audioSampleCount, 100);
  const auto block = file->readAudio(0);
  EXPECT_NEAR(block->getChannel(0)[7] * 32768.0f, 7000.0f, 1.0f);
  EXPECT_NEAR(block->getChannel(1)[7] * 32768.0f, -7000.0f, 1.0f);
}

}  // namespace
}  // namespace PluginTest
