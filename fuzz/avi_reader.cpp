// Opens the input as an AVI file and reads frames and audio blocks from it:
// whatever the bytes, the reader must refuse or read without faults, hangs
// or huge allocations.
#include <exception>

#include "fuzz_file.h"
#include "plugin/avi_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!Fuzz::writeInput("avi", data, size)) return 0;
  Plugin::AviFileInput file;
  if (!file.open(Fuzz::inputPath("avi"))) return 0;
  for (std::int32_t frame : {0, file.frameCount / 2, file.frameCount - 1, file.frameCount / 2 + 1}) {
    try {
      file.readVideo(frame);
    } catch (const std::exception&) {
    }
  }
  for (std::int32_t block : {0, 1, 5, 2}) {
    try {
      file.readAudio(block);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
