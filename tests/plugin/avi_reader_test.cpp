// The AVI reader on files written by the test writers: the three kinds of
// index, key-frame walks of compressed streams, audio blocks, and damaged
// files that must fail cleanly.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "encoded_media.h"
#include "plugin/avi_reader.h"
#include "plugin_fixture.h"

namespace PluginTest {
namespace {

using Plugin::AviFileInput;

constexpr int kW = 6;
constexpr int kH = 4;

AviStream rgbStream(int frames) {
  AviStream s;
  s.format = bitmapHeader(kW, kH, 24, "");
  for (int f = 0; f < frames; ++f) s.chunks.push_back({dibBytes(patternRows(kW, kH, f, 3)), true});
  return s;
}

AviStream pcmStream(int channels, int rate, int seconds, int chunksPerSecond, std::uint16_t bits = 16) {
  AviStream s;
  s.video = false;
  const int align = channels * bits / 8;
  s.format = waveFormat(1, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate), bits);
  s.rate = static_cast<std::uint32_t>(rate);
  s.scale = 1;
  s.sampleSize = static_cast<std::uint32_t>(align);
  s.length = static_cast<std::uint32_t>(rate * seconds);
  const int perChunk = rate / chunksPerSecond;
  for (int c = 0; c < seconds * chunksPerSecond; ++c) {
    std::string data;
    for (int i = 0; i < perChunk; ++i) {
      const int n = c * perChunk + i;
      for (int ch = 0; ch < channels; ++ch) {
        // Sample value = its index modulo 30000, so positions can be checked.
        const auto v = static_cast<std::int16_t>((n % 30000) * (ch == 0 ? 1 : -1));
        if (bits == 16) data += pcm16({v});
        else data.push_back(static_cast<char>(n));
      }
    }
    s.chunks.push_back({data, true});
  }
  return s;
}

class AviReaderTest : public FileTest {
 protected:
  std::shared_ptr<AviFileInput> open(const std::string& bytes) {
    auto file = std::make_shared<AviFileInput>();
    if (!file->open(write("movie.avi", bytes))) return nullptr;
    return file;
  }
};

TEST_F(AviReaderTest, RelativeAndAbsoluteLegacyIndexesFindTheSameData) {
  std::vector<std::uint64_t> offsets[2];
  int i = 0;
  for (AviIndex index : {AviIndex::Relative, AviIndex::Absolute}) {
    auto file = open(buildAvi({rgbStream(3)}, {index}));
    ASSERT_TRUE(file);
    for (const auto& entry : file->videoIndex) offsets[i].push_back(entry.offset);
    ++i;
    EXPECT_EQ(file->frameCount, 3);
    EXPECT_EQ(file->pixelFormat, Media::kImageBgrx8);
    const auto image = file->readVideo(2);
    ASSERT_TRUE(image);
    const auto rows = patternRows(kW, kH, 2, 3);
    EXPECT_EQ(pixel(*image, 0, 0), bgrx(rows[0], 0));
    EXPECT_EQ(pixel(*image, 5, 3), bgrx(rows[3], 5));
  }
  EXPECT_EQ(offsets[0], offsets[1]);
}

TEST_F(AviReaderTest, WithoutAnIndexTheMoviListIsWalked) {
  auto file = open(buildAvi({rgbStream(4)}, {AviIndex::None}));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->videoIndex.size(), 4u);
  EXPECT_EQ(file->videoIndex[3].notKey, 0);
  EXPECT_EQ(pixel(*file->readVideo(3), 1, 1), bgrx(patternRows(kW, kH, 3, 3)[1], 1));
}

TEST_F(AviReaderTest, OpenDmlFramesInExtensionRiffsAreRead) {
  AviStream video = rgbStream(7);
  AviStream audio = pcmStream(1, 8000, 2, 4);
  const std::string bytes = buildAvi({video, audio}, {AviIndex::OpenDml, 3});
  ASSERT_NE(bytes.find("AVIX"), std::string::npos);
  auto file = open(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frameCount, 7);
  EXPECT_EQ(file->audioIndex.size(), 8u);
  for (int f : {0, 4, 6}) {
    EXPECT_EQ(pixel(*file->readVideo(f), 2, 0), bgrx(patternRows(kW, kH, f, 3)[0], 2)) << f;
  }
  const auto block = file->readAudio(1);
  ASSERT_TRUE(block);
  EXPECT_FLOAT_EQ(block->getChannel(0)[0] * 32768.0f, 8000.0f);
}

TEST_F(AviReaderTest, HeaderFrameCountBeyondTheIndexIsCut) {
  TestSupport::LogCapture log;
  AviStream video = rgbStream(3);
  video.length = 10;
  auto file = open(buildAvi({video}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frameCount, 3);
  bool logged = false;
  for (const auto& e : log.ofType("INFO")) logged = logged || e.message == "invalid video frame num info.";
  EXPECT_TRUE(logged);
}

TEST_F(AviReaderTest, FramesOutsideTheRangeAreClamped) {
  auto file = open(buildAvi({rgbStream(3)}));
  ASSERT_TRUE(file);
  const auto rows0 = patternRows(kW, kH, 0, 3);
  const auto rows2 = patternRows(kW, kH, 2, 3);
  EXPECT_EQ(pixel(*file->readVideo(-5), 0, 0), bgrx(rows0[0], 0));
  EXPECT_EQ(pixel(*file->readVideo(3 + 3), 0, 0), bgrx(rows2[0], 0));
}

TEST_F(AviReaderTest, ThirtyTwoBitFramesKeepAlpha) {
  AviStream s;
  s.format = bitmapHeader(kW, kH, 32, "DIB ");
  s.chunks.push_back({dibBytes(patternRows(kW, kH, 0, 4)), true});
  auto file = open(buildAvi({s}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->pixelFormat, Media::kImageBgra8);
  EXPECT_EQ(pixel(*file->readVideo(0), 3, 2), patternRows(kW, kH, 0, 4)[2].substr(12, 4));
}

TEST_F(AviReaderTest, TopDownRgbFramesOfAnEncoderReadTheRightWayUp) {
  // The tool stores uncompressed RGB top row first, with a negative height.
  constexpr int w = 8, h = 4;
  struct Case {
    const char* pixels;
    int bytes;
    std::uint32_t format;
  };
  for (const Case& c : {Case{"bgr24", 3, Media::kImageBgrx8}, Case{"bgra", 4, Media::kImageBgra8}}) {
    SCOPED_TRACE(c.pixels);
    std::string raw;
    for (int f = 0; f < 2; ++f) {
      for (const std::string& row : patternRows(w, h, f, c.bytes)) raw += row;
    }
    const std::filesystem::path in = write("frames.raw", raw);
    const std::filesystem::path made = dir_.path() / "made.avi";
    runFfmpeg({"-f", "rawvideo", "-pix_fmt", c.pixels, "-s", "8x4", "-r", "30", "-i", in.string(), "-c:v",
               "rawvideo", "-pix_fmt", c.pixels, made.string()});
    auto file = std::make_shared<AviFileInput>();
    ASSERT_TRUE(file->open(made.wstring()));
    EXPECT_LT(file->videoDecoder.inputHeader().biHeight, 0);
    EXPECT_EQ(file->pixelFormat, static_cast<std::int32_t>(c.format));
    EXPECT_EQ(file->height, h);
    for (int f = 0; f < 2; ++f) {
      const auto image = file->readVideo(f);
      ASSERT_TRUE(image);
      const auto rows = patternRows(w, h, f, c.bytes);
      for (std::uint32_t y = 0; y < h; ++y) {
        const std::string expected = c.bytes == 3 ? bgrx(rows[y], 5) : rows[y].substr(5 * 4, 4);
        EXPECT_EQ(pixel(*image, 5, y), expected) << f << " " << y;
      }
    }
  }
}

TEST_F(AviReaderTest, ExtensibleAudioOfAnEncoderReadsAtFullPrecision) {
  for (const PreciseSamples& c : preciseSamples()) {
    SCOPED_TRACE(c.codec);
    const std::filesystem::path made = dir_.path() / "made.avi";
    c.makeFile(made);
    AviFileInput file;
    ASSERT_TRUE(file.open(made.wstring()));
    // The tool writes these sample formats in the extensible form.
    ASSERT_EQ(file.audioDecoder.inputWaveFormat().wFormatTag, 0xFFFE);
    c.expectReadBack(file);
  }
}

TEST_F(AviReaderTest, DroppedFramesOfUncompressedStreamsRepeatTheFrameBefore) {
  AviStream s = rgbStream(3);
  s.chunks[1].data.clear();
  auto file = open(buildAvi({s}));
  ASSERT_TRUE(file);
  EXPECT_EQ(pixel(*file->readVideo(1), 0, 0), bgrx(patternRows(kW, kH, 0, 3)[0], 0));
}

TEST_F(AviReaderTest, AudioBlocksCopyOneSecondFromTheCoveringChunks) {
  auto file = open(buildAvi({rgbStream(2), pcmStream(2, 48000, 2, 3)}));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->flags, Plugin::InputFile::kVideo | Plugin::InputFile::kAudio);
  EXPECT_EQ(file->audioSampleCount, 96000);
  EXPECT_EQ(file->samplingRate, 48000);
  for (int block : {0, 1}) {
    const auto audio = file->readAudio(block);
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->getSamples(), 48000u);
    for (std::uint32_t i : {0u, 12345u, 47999u}) {
      const float expected = static_cast<float>((block * 48000 + static_cast<int>(i)) % 30000) / 32768.0f;
      EXPECT_FLOAT_EQ(audio->getChannel(0)[i], expected) << block << " " << i;
      EXPECT_FLOAT_EQ(audio->getChannel(1)[i], -expected) << block << " " << i;
    }
  }
  const auto past = file->readAudio(5);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->getChannel(0)[100], 0.0f);
}

TEST_F(AviReaderTest, UnusableAudioLeavesTheVideo) {
  AviStream eightBit = pcmStream(1, 8000, 1, 1, 8);
  AviStream variable = pcmStream(1, 8000, 1, 1);
  variable.sampleSize = 0;
  // Sample frames of 65535 channels of 65528 bits, the block align left 0.
  AviStream absurd = pcmStream(1, 8000, 1, 1);
  absurd.format = waveFormatWithoutRates(1, 65535, 8000, 65528);
  for (const AviStream& audio : {eightBit, variable, absurd}) {
    auto file = open(buildAvi({rgbStream(1), audio}));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->flags, Plugin::InputFile::kVideo);
    EXPECT_FALSE(file->readAudio(0));
  }
}

TEST_F(AviReaderTest, StreamsFromTenOnAreMatchedByTheirTwoDigits) {
  // Ten audio streams, then the video as stream 10 with chunks named "10db",
  // then one more audio stream "11wb"; every kind of index finds them.
  std::vector<AviStream> streams;
  for (int i = 0; i < 10; ++i) streams.push_back(pcmStream(1, 8000, 1, 1));
  streams.push_back(rgbStream(2));
  streams.push_back(pcmStream(2, 8000, 1, 2));
  for (AviIndex index : {AviIndex::Relative, AviIndex::None, AviIndex::OpenDml}) {
    SCOPED_TRACE(static_cast<int>(index));
    const std::string bytes = buildAvi(streams, {index});
    ASSERT_NE(bytes.find("10db"), std::string::npos);
    auto file = open(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoIndex.size(), 2u);
    EXPECT_EQ(file->audioIndex.size(), 2u);
    EXPECT_EQ(file->channels, 2);
    EXPECT_EQ(pixel(*file->readVideo(1), 0, 1), bgrx(patternRows(kW, kH, 1, 3)[1], 0));
  }
}

TEST_F(AviReaderTest, IndexesHoldNoMoreEntriesThanTheFileHasRoomFor) {
  // A super index that lists its one standard index thousands of times.
  const std::string bytes = buildAvi({rgbStream(200)}, {AviIndex::OpenDml, 1000000, 3000});
  auto file = open(bytes);
  ASSERT_TRUE(file);
  EXPECT_LE(file->videoIndex.size(), bytes.size() / 8);
  EXPECT_EQ(file->frameCount, 200);
  EXPECT_EQ(pixel(*file->readVideo(199), 1, 2), bgrx(patternRows(kW, kH, 199, 3)[2], 1));
}

// ---- Compressed streams ------------------------------------------------------------

class CompressedAviTest : public AviReaderTest {
 protected:
  // The luma of the decoded frame's first pixel (YUY2: Y0 is byte 0).
  static int luma(const Media::ImageBuffer& image) { return image.row(0)[0]; }
};

TEST_F(CompressedAviTest, ReadsDecodeFromTheNearestKeyFrameOrTheLastFrame) {
  AviStream s;
  s.handler = "FMP4";
  s.format = bitmapHeader(32, 32, 24, "FMP4");
  s.chunks = encodeVideo("mpeg4", 32, 32, 40, 8);
  auto file = open(buildAvi({s}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->pixelFormat, Media::kImageYuy2);
  ASSERT_EQ(file->frameCount, 40);
  const auto check = [&](int frame, std::vector<std::int32_t> decoded) {
    const auto image = file->readVideo(frame);
    ASSERT_TRUE(image);
    EXPECT_NEAR(luma(*image), frameLuma(frame), 6) << frame;
    EXPECT_EQ(file->lastDecodedFrames(), decoded) << frame;
  };
  check(9, {8, 9});
  check(10, {10});
  check(30, {24, 25, 26, 27, 28, 29, 30});
  check(10, {8, 9, 10});
}

// Render workers and cache loaders read one file at once: where a read
// starts decoding must be decided with the decoder state it continues.
TEST_F(CompressedAviTest, ThreadsReadingOneFileEachGetTheirFrames) {
  constexpr int kSide = 32;
  AviStream s;
  s.handler = "FMP4";
  s.format = bitmapHeader(kSide, kSide, 24, "FMP4");
  s.chunks = encodeVideo("mpeg4", kSide, kSide, 40, 20, /*textured=*/true);
  auto file = open(buildAvi({s}));
  ASSERT_TRUE(file);
  // The mean luma tells the frames apart; a frame decoded onto another
  // frame's picture is off by their difference.
  const auto meanError = [](const Media::ImageBuffer& image, int frame) {
    double sum = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) sum += image.row(static_cast<std::uint32_t>(y))[x * 2] - texturedLuma(frame, x, y);
    return std::abs(sum) / (kSide * kSide);
  };
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&, t] {
      // Each thread plays its own run of frames, the runs interleaving.
      for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 40; ++i) {
          const int frame = (i + t * 13) % 40;
          const auto image = file->readVideo(frame);
          if (!image || meanError(*image, frame) > 3) ++wrong;
        }
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CompressedAviTest, WithoutAnIndexCompressedFramesDecodeFromTheStart) {
  AviStream s;
  s.handler = "mjpg";
  s.format = bitmapHeader(16, 16, 24, "MJPG");
  s.chunks = encodeVideo("mjpeg", 16, 16, 4, 1);
  auto file = open(buildAvi({s}, {AviIndex::None}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->videoIndex[2].notKey, 1);
  const auto image = file->readVideo(2);
  ASSERT_TRUE(image);
  // Full-range JPEG luma comes out in video range.
  EXPECT_NEAR(luma(*image), 16 + frameLuma(2) * 219 / 255, 6);
  EXPECT_EQ(file->lastDecodedFrames(), (std::vector<std::int32_t>{0, 1, 2}));
  file->readVideo(3);
  EXPECT_EQ(file->lastDecodedFrames(), (std::vector<std::int32_t>{3}));
}

TEST_F(CompressedAviTest, UnknownCodecDropsTheVideo) {
  AviStream s;
  s.handler = "ZZZZ";
  s.format = bitmapHeader(16, 16, 24, "ZZZZ");
  s.chunks.push_back({"garbage", true});
  EXPECT_FALSE(open(buildAvi({s})));
}

TEST_F(CompressedAviTest, CompressedAudioConvertsToSixteenBitPcm) {
  const auto samples = sine(1, 22050, 22050 * 3, 441, 12000);
  const EncodedAudio encoded = encodeAudio("adpcm_ms", 0x0002, 1, 22050, samples);
  AviStream audio;
  audio.video = false;
  audio.format = encoded.format;
  audio.rate = encoded.bytesPerSecond;
  audio.scale = encoded.blockAlign;
  audio.sampleSize = encoded.blockAlign;
  std::uint64_t bytes = 0;
  for (const std::string& packet : encoded.packets) {
    audio.chunks.push_back({packet, true});
    bytes += packet.size();
  }
  audio.length = static_cast<std::uint32_t>(bytes / encoded.blockAlign);
  auto file = open(buildAvi({rgbStream(1), audio}));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->flags & Plugin::InputFile::kAudio);
  EXPECT_EQ(file->audioFormatTag, 1);
  EXPECT_EQ(file->bitsPerSample, 16);
  // Sequential blocks continue the conversion; each is close to the sine.
  for (int block : {0, 1, 0}) {
    const auto out = file->readAudio(block);
    ASSERT_TRUE(out);
    double error = 0;
    for (int i = 2000; i < 22000; ++i) {
      const double expected = samples[static_cast<std::size_t>(block * 22050 + i)] / 32768.0;
      error = std::max(error, std::abs(out->getChannel(0)[i] - expected));
    }
    EXPECT_LT(error, 0.05) << block;
  }
}

// ---- Damaged files ---------------------------------------------------------------

TEST_F(AviReaderTest, TruncatedFilesOpenWithWhatTheyHoldOrNotAtAll) {
  const std::string whole = buildAvi({rgbStream(4), pcmStream(1, 8000, 1, 2)}, {AviIndex::None});
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    auto file = open(whole.substr(0, cut));
    if (!file) continue;
    // Whatever opened reads without crashing; a frame cut short is a read error.
    for (int f = 0; f < file->frameCount; ++f) {
      try {
        file->readVideo(f);
      } catch (const std::exception&) {
      }
    }
    try {
      file->readAudio(0);
    } catch (const std::exception&) {
    }
  }
}

TEST_F(AviReaderTest, IndexEntriesOutsideTheFileFailTheRead) {
  std::string bytes = buildAvi({rgbStream(2)}, {AviIndex::Absolute});
  // The second idx1 entry's offset points far past the end.
  const std::size_t idx1 = bytes.find("idx1");
  ASSERT_NE(idx1, std::string::npos);
  Bytes patch;
  patch.data = bytes;
  patch.patch32(idx1 + 8 + 16 + 8, 0x7FFFFFF0);
  auto file = open(patch.data);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->readVideo(0));
  EXPECT_NE(TestSupport::exceptionText([&] { file->readVideo(1); }).find("System::File::readBlock"),
            std::string::npos);
}

TEST_F(AviReaderTest, AbsurdHeadersAreRefused) {
  struct Case {
    const char* name;
    std::string format;
  };
  const Case cases[] = {
      {"huge", bitmapHeader(100000, 100000, 24, "")},
      {"zero width", bitmapHeader(0, 4, 24, "")},
      {"negative height of YUY2", bitmapHeader(4, -4, 16, "YUY2")},
      {"frame larger than the file", bitmapHeader(4000, 4000, 32, "")},
      {"short format", std::string("\x28\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    AviStream s = rgbStream(1);
    s.format = c.format;
    EXPECT_FALSE(open(buildAvi({s}))) << c.name;
  }
}

TEST_F(AviReaderTest, NotAnAviGivesNothing) {
  EXPECT_FALSE(open("RIFX0000AVI "));
  EXPECT_FALSE(open(buildWav(waveFormat(1, 1, 8000, 16), pcm16({1, 2}))));
  EXPECT_FALSE(open(""));
  Bytes noHdrl;
  const std::size_t riff = noHdrl.beginList("RIFF", "AVI ");
  noHdrl.end(riff);
  EXPECT_FALSE(open(noHdrl.data));
}

}  // namespace
}  // namespace PluginTest
