// The decoding bridges with codecs and drivers registered by the test: the
// output choice, the extended decompression, faults inside codec code, the
// ACM driver table and the partial blocks a conversion keeps.
#include <cstring>

#include "encoded_media.h"
#include "platform/codec/ffmpeg_codecs.h"
#include "plugin/avi_reader.h"
#include "plugin/decompressor.h"
#include "plugin_fixture.h"
#include "support/faults.h"
#include "system/file.h"

namespace PluginTest {
namespace {

namespace Codec = Platform::Codec;

// A codec whose picture is every byte set to the chunk's first byte.
class FillCodec : public Codec::VideoCodec {
 public:
  struct Behaviour {
    bool acceptsBegin = true;
    bool acceptsYuy2 = true;
    bool crashes = false;
  };
  FillCodec(Behaviour behaviour, std::vector<std::string>& calls) : behaviour_(behaviour), calls_(calls) {}

  std::int32_t decompressQuery(const Codec::BitmapHeader*, std::uint32_t, const Codec::BitmapHeader* out) override {
    const bool yuy2 = out->biCompression == Media::makeFourCC('Y', 'U', 'Y', '2');
    if (yuy2) return behaviour_.acceptsYuy2 ? Codec::ICERR_OK : Codec::ICERR_BADFORMAT;
    return out->biBitCount == 24 ? Codec::ICERR_OK : Codec::ICERR_BADFORMAT;
  }
  std::int32_t decompressBegin(const Codec::BitmapHeader*, std::uint32_t, const Codec::BitmapHeader*) override {
    calls_.push_back("begin");
    return behaviour_.acceptsBegin ? Codec::ICERR_OK : Codec::ICERR_UNSUPPORTED;
  }
  std::int32_t decompress(std::uint32_t, const Codec::BitmapHeader* in, const void* data,
                          const Codec::BitmapHeader* out, void* outData) override {
    calls_.push_back("decompress");
    return fill(in->biSizeImage, data, out->biSizeImage, outData);
  }
  std::int32_t decompressEnd() override { return Codec::ICERR_OK; }
  std::int32_t decompressExBegin(const Codec::DecompressEx&) override {
    calls_.push_back("beginEx");
    return Codec::ICERR_OK;
  }
  std::int32_t decompressEx(const Codec::DecompressEx& p) override {
    calls_.push_back("decompressEx");
    return fill(p.source->biSizeImage, p.sourceData, p.destination->biSizeImage, p.destinationData);
  }
  std::int32_t decompressExEnd() override { return Codec::ICERR_OK; }

 private:
  std::int32_t fill(std::uint32_t size, const void* data, std::uint32_t outSize, void* out) {
    if (behaviour_.crashes) TestSupport::readNowhere();
    if (size > 0) std::memset(out, *static_cast<const std::uint8_t*>(data), outSize);
    return Codec::ICERR_OK;
  }

  Behaviour behaviour_;
  std::vector<std::string>& calls_;
};

class DecompressorTest : public FileTest {
 protected:
  void TearDown() override { Codec::unregisterVideoCodec(Media::makeFourCC('T', 'S', 'T', 'V')); }

  std::shared_ptr<Plugin::AviFileInput> openWith(FillCodec::Behaviour behaviour) {
    Codec::registerVideoCodec(Media::makeFourCC('T', 'S', 'T', 'V'),
                              [this, behaviour] { return std::make_unique<FillCodec>(behaviour, calls_); });
    AviStream s;
    s.handler = "tstv";
    s.format = bitmapHeader(4, 2, 24, "TSTV");
    s.chunks = {{"\x11", true}, {"\x22", false}};
    auto file = std::make_shared<Plugin::AviFileInput>();
    if (!file->open(write("codec.avi", buildAvi({s})))) return nullptr;
    return file;
  }

  std::vector<std::string> calls_;
};

TEST_F(DecompressorTest, OutputFollowsWhatTheCodecAccepts) {
  const auto yuy2 = openWith({});
  ASSERT_TRUE(yuy2);
  EXPECT_EQ(yuy2->pixelFormat, Media::kImageYuy2);
  Codec::unregisterVideoCodec(Media::makeFourCC('T', 'S', 'T', 'V'));
  const auto rgb = openWith({true, false, false});
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->pixelFormat, Media::kImageBgrx8);
  const auto image = rgb->readVideo(1);
  EXPECT_EQ(pixel(*image, 3, 1), std::string("\x22\x22\x22\x00", 4));
}

TEST_F(DecompressorTest, CodecRejectingBeginDecodesThroughTheExtendedMessages) {
  const auto file = openWith({false, true, false});
  ASSERT_TRUE(file);
  file->readVideo(0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"begin", "beginEx", "decompressEx"}));
  EXPECT_EQ(file->readVideo(0)->row(0)[0], 0x11);
}

TEST_F(DecompressorTest, FaultInsideTheCodecBecomesAnException) {
  const auto file = openWith({true, true, true});
  ASSERT_TRUE(file);
  const std::string text = TestSupport::exceptionText([&] { file->readVideo(0); });
  EXPECT_EQ(text.rfind("ICSendMessage() structured exception", 0), 0u) << text;
  EXPECT_NE(text.find("[Place]\nMedia::VideoDecompressor::decode()"), std::string::npos) << text;
  // The shared decode buffer was released; other reads go on.
  const auto plain = std::make_shared<Plugin::AviFileInput>();
  AviStream s;
  s.format = bitmapHeader(1, 1, 24, "");
  s.chunks = {{"abc", true}};
  ASSERT_TRUE(plain->open(write("plain.avi", buildAvi({s}))));
  EXPECT_TRUE(plain->readVideo(0));
}

// ---- Audio -----------------------------------------------------------------------

class AudioBridgeTest : public FileTest {
 protected:
  // A file holding the bytes, opened for reading.
  System::File& source(const std::string& bytes) {
    file_.open(write("source.bin", bytes), System::File::kRead);
    return file_;
  }
  System::File file_;
};

TEST_F(AudioBridgeTest, PartialBlocksWaitForTheNextData) {
  const auto samples = sine(1, 16000, 16000, 300, 8000);
  const EncodedAudio encoded = encodeAudio("adpcm_ms", 0x0002, 1, 16000, samples);
  Media::AudioDecompressor decoder;
  decoder.setInputFormat(encoded.format.data(), static_cast<std::uint32_t>(encoded.format.size()));
  ASSERT_TRUE(decoder.open());
  EXPECT_EQ(decoder.outputFormat.wBitsPerSample, 16);
  const std::string bytes = encoded.packets[0] + encoded.packets[1].substr(0, 300);
  decoder.insertSourceData(source(bytes), static_cast<std::uint32_t>(bytes.size()));
  decoder.decode();
  EXPECT_EQ(decoder.sourceLength(), 300u);
  EXPECT_GT(decoder.pending, 0u);
  std::vector<std::uint8_t> out(decoder.pending);
  EXPECT_EQ(decoder.takeOutput(out.data(), 100000), out.size());
  EXPECT_EQ(decoder.pending, 0u);
}

TEST_F(AudioBridgeTest, OverfullInputIsRefused) {
  const EncodedAudio encoded = encodeAudio("pcm_alaw", 0x0006, 1, 8000, sine(1, 8000, 100, 300, 8000));
  Media::AudioDecompressor decoder;
  decoder.setInputFormat(encoded.format.data(), static_cast<std::uint32_t>(encoded.format.size()));
  ASSERT_TRUE(decoder.open());
  // The input holds two seconds of output: 32000 bytes.
  const std::string text = TestSupport::exceptionText(
      [&] { decoder.insertSourceData(source(std::string(40000, '\0')), 40000); });
  EXPECT_NE(text.find("not enough source buffer."), std::string::npos) << text;
}

TEST_F(AudioBridgeTest, ParsedFormatsReadNothingPastTheGivenBytes) {
  // FFmpeg's parser copies a little past the end of a frame that began in
  // an earlier input; each piece here lies in a heap block of its exact
  // size, so the address sanitizer sees any byte read beyond it.
  const EncodedAudio encoded = encodeAudio("mp2", 0x0050, 1, 32000, sine(1, 32000, 32000, 300, 8000));
  std::string stream;
  for (const std::string& packet : encoded.packets) stream += packet;
  const auto* format = reinterpret_cast<const Codec::WaveFormat*>(encoded.format.data());
  const std::string output = waveFormat(1, 1, 32000, 16);
  std::unique_ptr<Codec::AudioStream> converter;
  ASSERT_EQ(Codec::createFfmpegAudioDriver()->openStream(format, static_cast<std::uint32_t>(encoded.format.size()),
                                                          *reinterpret_cast<const Codec::WaveFormat*>(output.data()),
                                                          0, &converter),
            Codec::MMSYSERR_NOERROR);
  std::vector<std::uint8_t> decoded(1 << 20);
  std::size_t produced = 0;
  for (std::size_t at = 0; at < stream.size(); at += 100) {
    const std::size_t size = std::min<std::size_t>(100, stream.size() - at);
    const auto piece = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(piece.get(), stream.data() + at, size);
    Codec::StreamHeader header;
    header.source = piece.get();
    header.sourceLength = static_cast<std::uint32_t>(size);
    header.destination = decoded.data() + produced;
    header.destinationLength = static_cast<std::uint32_t>(decoded.size() - produced);
    ASSERT_EQ(converter->prepareHeader(header), Codec::MMSYSERR_NOERROR);
    ASSERT_EQ(converter->convert(header, 0), Codec::MMSYSERR_NOERROR);
    EXPECT_EQ(header.sourceLengthUsed, size);
    produced += header.destinationLengthUsed;
  }
  // Every frame but the one the parser still holds was decoded.
  EXPECT_GT(produced, 30000u * 2);
}

// A driver whose conversion faults.
class CrashingDriver : public Codec::AudioDriver {
 public:
  class Stream : public Codec::AudioStream {
   public:
    Codec::MMRESULT prepareHeader(Codec::StreamHeader& header) override {
      header.prepared = true;
      return Codec::MMSYSERR_NOERROR;
    }
    Codec::MMRESULT convert(Codec::StreamHeader&, std::uint32_t) override {
      return TestSupport::readNowhere();
    }
    Codec::MMRESULT unprepareHeader(Codec::StreamHeader&) override { return Codec::MMSYSERR_NOERROR; }
  };
  static int enumerations;
  Codec::MMRESULT enumFormatTags(const std::function<bool(std::uint32_t)>& callback) override {
    ++enumerations;
    callback(0x0055);
    return Codec::MMSYSERR_NOERROR;
  }
  Codec::MMRESULT openStream(const Codec::WaveFormat*, std::uint32_t, const Codec::WaveFormat&, std::uint32_t,
                             std::unique_ptr<Codec::AudioStream>* stream) override {
    *stream = std::make_unique<Stream>();
    return Codec::MMSYSERR_NOERROR;
  }
};
int CrashingDriver::enumerations = 0;

TEST_F(AudioBridgeTest, DriverTableIsBuiltOnceAndFaultsBecomeExceptions) {
  // The table is built once a process: a driver registered after that is
  // never in it. CTest runs every test in a process of its own.
  if (Media::AudioDecompressor::driverTableBuilds() != 0) GTEST_SKIP() << "the driver table was built before this test";
  const Codec::DriverId id =
      Codec::registerAudioDriver([] { return std::make_unique<CrashingDriver>(); }, /*priority=*/1);
  const std::string format = waveFormat(0x0055, 2, 44100, 0, 16000, 1);
  for (int i = 0; i < 2; ++i) {
    Media::AudioDecompressor decoder;
    decoder.setInputFormat(format.data(), static_cast<std::uint32_t>(format.size()));
    ASSERT_TRUE(decoder.open());
    decoder.insertSourceData(source("abcd"), 4);
    const std::string text = TestSupport::exceptionText([&] { decoder.decode(); });
    EXPECT_EQ(text.rfind("acmStreamConvert() structured exception", 0), 0u) << text;
    EXPECT_NE(text.find("[Place]\nMedia::AudioDecompressor::decode()"), std::string::npos) << text;
  }
  EXPECT_EQ(Media::AudioDecompressor::driverTableBuilds(), 1);
  EXPECT_EQ(CrashingDriver::enumerations, 1);
  Codec::unregisterAudioDriver(id);
}

}  // namespace
}  // namespace PluginTest
