// Opens the input as a WAV file and reads audio blocks in order and out of
// order: the reader must refuse or read without faults, hangs or huge
// allocations.
#include <exception>

#include "fuzz_file.h"
#include "plugin/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!Fuzz::writeInput("wav", data, size)) return 0;
  Plugin::WaveFileReader::WavFileInput file;
  if (!file.open(Fuzz::inputPath("wav"))) return 0;
  for (std::int32_t block : {0, 1, 2, 7, 3}) {
    try {
      file.readAudio(block);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
