// Reads the input as a 3-D model: the bytes before the first NUL as an OBJ
// file, those after it as the MTL file "input.mtl" beside it. The reader
// must refuse or read without faults or hangs, and every part it reads is
// whole triangles, each ready as a vertex list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_install.h"
#include "media/model_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fuzz::Installation& installation = Fuzz::Installation::get();
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t objSize = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
  const std::wstring obj = installation.path("input.obj");
  Fuzz::Installation::write(obj, data, objSize);
  const std::size_t mtlStart = nul != nullptr ? objSize + 1 : size;
  Fuzz::Installation::write(installation.path("input.mtl"), data + mtlStart, size - mtlStart);
  for (const bool adjust : {false, true}) {
    const std::shared_ptr<Media::ModelBuffer> model = Media::loadModel(obj, adjust);
    if (!model) return 0;
    for (const Media::ModelBuffer::Part& part : model->parts) {
      if (part.vertices.size() % 3 != 0) std::abort();  // a part that is not whole triangles
      Media::makePartVertexList(part, !part.texture.empty());
    }
  }
  return 0;
}
