// Opens the input as an uncompressed BMP and as a TGA image and reads the
// picture: whatever the bytes, the reader must refuse or read without
// faults, hangs or huge allocations, and what it reads has the size it
// announced.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

#include "fuzz_install.h"
#include "media/image_buffer.h"
#include "plugin/image_reader.h"

namespace {

void readAs(const char* name, const std::uint8_t* data, std::size_t size) {
  static Plugin::ImageFileReader reader;
  const std::wstring path = Fuzz::Installation::get().path(name);
  Fuzz::Installation::write(path, data, size);
  const std::shared_ptr<Plugin::InputFile> file = reader.createInputFile(path, 0);
  if (!file) return;
  try {
    const std::shared_ptr<Media::ImageBuffer> image = file->readVideo(0);
    if (image && (static_cast<std::int32_t>(image->width) != file->width ||
                  static_cast<std::int32_t>(image->height) != file->height)) {
      std::abort();  // the picture is not the size the file announced
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readAs("input.bmp", data, size);
  readAs("input.tga", data, size);
  return 0;
}
