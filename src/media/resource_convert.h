#pragma once
// Pixel format conversion with one full-target pass (in bands of rows for a
// large image, see forEachBand): images of every format CPU images carry,
// uploaded as they are, into working-format GPU images, and frames into the
// two YUV formats of file output.
#include <memory>

#include "media/gpu_image.h"

namespace Media {

class ResourceConvert : public Resource::ShaderResource, public Resource::ShaderStateResource, public Direct3DInstance {
 public:
  // The CPU image into the target (given the image's size, each side at
  // most 16384); YUV sources use the option's colour table and range.
  void convert(const ImageBuffer& source, ResourceBuffer& target, YuvOption option);
  // The same from the image uploaded as it is (ResourceBuffer::upload), so
  // that its owner can let go of the CPU image first.
  void convert(ResourceBuffer& uploaded, ResourceBuffer& target, YuvOption option);
  // A working-format frame as YC48 (13) or YUY2 (107), with the output's
  // colour table and range.
  std::shared_ptr<ImageBuffer> convert(RenderBuffer& frame, Gpu::Format format);
};

}  // namespace Media
