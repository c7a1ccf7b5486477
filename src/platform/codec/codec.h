#pragma once
// Video and audio decoders in the shape of Video for Windows (a codec opened
// by FOURCC that decompresses one chunk into one picture) and the Audio
// Compression Manager (drivers listed with their format tags and priorities,
// conversion streams that turn compressed bytes into PCM and keep what they
// did not consume). The built-in codecs are FFmpeg's decoders; further
// codecs and drivers may be registered, and are found first.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/codec/formats.h"

namespace Platform::Codec {

// Each byte folded to upper case, so that codes compare without regard to case.
std::uint32_t foldFourCC(std::uint32_t code);

// ---- Video (Video for Windows) ---------------------------------------------

// Results of the codec messages.
constexpr std::int32_t ICERR_OK = 0;
constexpr std::int32_t ICERR_UNSUPPORTED = -1;
constexpr std::int32_t ICERR_BADFORMAT = -2;
constexpr std::int32_t ICERR_MEMORY = -3;
constexpr std::int32_t ICERR_ERROR = -100;
// Decompression flag of a chunk that is not a key frame.
constexpr std::uint32_t ICDECOMPRESS_NOTKEYFRAME = 0x08000000;

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One decompression of the extended messages.
struct DecompressEx {
  std::uint32_t flags = 0;
  const BitmapHeader* source = nullptr;  // followed by any codec data
  std::uint32_t sourceFormatSize = 0;    // bytes of the source format
  const void* sourceData = nullptr;
  const BitmapHeader* destination = nullptr;
  void* destinationData = nullptr;
  Rect destinationRect;
  Rect sourceRect;
};

// An open codec (an HIC). Each method is one codec message; the input
// format is the stream's BITMAPINFOHEADER with any codec data after it.
// Output pictures follow the bitmap conventions: RGB rows bottom row first,
// other formats top row first, each row padded to a multiple of 4 bytes.
class VideoCodec {
 public:
  virtual ~VideoCodec() = default;
  virtual std::int32_t decompressQuery(const BitmapHeader* input, std::uint32_t inputSize,
                                       const BitmapHeader* output) = 0;
  virtual std::int32_t decompressBegin(const BitmapHeader* input, std::uint32_t inputSize,
                                       const BitmapHeader* output) = 0;
  // input->biSizeImage is the chunk's size.
  virtual std::int32_t decompress(std::uint32_t flags, const BitmapHeader* input, const void* data,
                                  const BitmapHeader* output, void* outputData) = 0;
  virtual std::int32_t decompressEnd() = 0;
  virtual std::int32_t decompressExBegin(const DecompressEx& parameters) = 0;
  virtual std::int32_t decompressEx(const DecompressEx& parameters) = 0;
  virtual std::int32_t decompressExEnd() = 0;
};

using VideoCodecFactory = std::function<std::unique_ptr<VideoCodec>()>;

// A codec for the handler code; null when none is known.
std::unique_ptr<VideoCodec> openVideoCodec(std::uint32_t handler);
// A codec that can decompress the input format; null when none can.
std::unique_ptr<VideoCodec> locateVideoCodec(const BitmapHeader* input, std::uint32_t inputSize);
// Registered codecs are found before the built-in ones.
void registerVideoCodec(std::uint32_t handler, VideoCodecFactory factory);
void unregisterVideoCodec(std::uint32_t handler);

// ---- Audio (Audio Compression Manager) -------------------------------------

using MMRESULT = std::int32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

constexpr std::uint32_t ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x00000001;
constexpr std::uint32_t ACM_STREAMOPENF_NONREALTIME = 0x00000004;
constexpr std::uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
// The conversion starts anew: data held from earlier conversions is dropped.
constexpr std::uint32_t ACM_STREAMCONVERTF_START = 0x00000010;

using DriverId = std::uintptr_t;

// The buffers of a conversion, shared between the caller and the stream.
struct StreamHeader {
  std::uint8_t* source = nullptr;
  std::uint32_t sourceLength = 0;
  std::uint32_t sourceLengthUsed = 0;
  std::uint8_t* destination = nullptr;
  std::uint32_t destinationLength = 0;
  std::uint32_t destinationLengthUsed = 0;
  bool prepared = false;
};

// An open conversion stream (an HACMSTREAM), closed when destroyed.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual MMRESULT prepareHeader(StreamHeader& header) = 0;
  // Converts whole blocks of the source into the destination as far as both
  // allow; reports the consumed and produced lengths in the header.
  virtual MMRESULT convert(StreamHeader& header, std::uint32_t flags) = 0;
  virtual MMRESULT unprepareHeader(StreamHeader& header) = 0;
};

// An open driver (an HACMDRIVER), closed when destroyed.
class AudioDriver {
 public:
  virtual ~AudioDriver() = default;
  // Calls back with each format tag the driver converts; stops when the
  // callback returns false.
  virtual MMRESULT enumFormatTags(const std::function<bool(std::uint32_t tag)>& callback) = 0;
  // input is a wave format with its extra bytes (inputSize in all).
  virtual MMRESULT openStream(const WaveFormat* input, std::uint32_t inputSize, const WaveFormat& output,
                              std::uint32_t flags, std::unique_ptr<AudioStream>* stream) = 0;
};

struct AudioDriverEntry {
  DriverId id = 0;
  std::uint32_t support = 0;  // ACMDRIVERDETAILS_SUPPORTF_*
};

// Calls back with every installed driver; stops when the callback returns false.
MMRESULT enumAudioDrivers(const std::function<bool(const AudioDriverEntry& driver)>& callback);
MMRESULT openAudioDriver(DriverId id, std::unique_ptr<AudioDriver>* driver);
// The driver's priority (1 is tried first).
MMRESULT getAudioDriverPriority(DriverId id, std::uint32_t* priority);

using AudioDriverFactory = std::function<std::unique_ptr<AudioDriver>()>;
// Registered drivers are listed before the built-in one; the id is theirs.
DriverId registerAudioDriver(AudioDriverFactory factory, std::uint32_t priority,
                             std::uint32_t support = ACMDRIVERDETAILS_SUPPORTF_CODEC);
void unregisterAudioDriver(DriverId id);

}  // namespace Platform::Codec
