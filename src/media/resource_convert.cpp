#include "media/resource_convert.h"

#include <algorithm>

#include "media/shader_list.h"
#include "system/exception.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::ResourceConvert::convert";

System::Exception unsupported(std::uint32_t from, std::uint32_t to) {
  return System::makeFormattedException(kPlace, "unsupported convert format.", L"DXGI format %d -> %d",
                                        static_cast<int>(from), static_cast<int>(to));
}

std::shared_ptr<Gpu::Buffer> blockBuffer(const YUVformat::Block& block) {
  std::shared_ptr<Gpu::Buffer> buffer;
  ConstantBufferCommon::create(&buffer, &block, sizeof block);
  return buffer;
}

}  // namespace

void ResourceConvert::convert(const ImageBuffer& source, ResourceBuffer& target, YuvOption option) {
  ResourceBuffer uploaded;
  uploaded.upload(source);
  convert(uploaded, target, option);
}

void ResourceConvert::convert(ResourceBuffer& uploaded, ResourceBuffer& target, YuvOption option) {
  const std::uint32_t width = std::min(uploaded.width, Gpu::kMaxTextureSide);
  const std::uint32_t height = std::min(uploaded.height, Gpu::kMaxTextureSide);
  if (target.format == Gpu::FORMAT_UNKNOWN) target.format = service->pixelFormat;
  if (target.width != width || target.height != height || !target.texture) {
    target.width = width;
    target.height = height;
    target.createTexture2D();
  }
  const Gpu::Format from = uploaded.format;
  if (target.format != Gpu::FORMAT_R16G16B16A16_FLOAT) throw unsupported(from, target.format);
  const YUVformat::Table& table = YUVformat::yuvToRgb();
  PixelShader* pass = nullptr;
  std::shared_ptr<Gpu::Buffer> constant;
  switch (from) {
    case Gpu::FORMAT_R16G16B16A16_FLOAT:
    case Gpu::FORMAT_R16G16B16A16_UNORM:
      pass = &shaderList->copy;
      break;
    case Gpu::FORMAT_R16G16B16A16_SNORM:
      pass = &shaderList->yuvToRgb;
      constant = blockBuffer(YUVformat::choose(table, option.entry - 1, uploaded.height).yc48);
      break;
    case Gpu::FORMAT_R8G8B8A8_UNORM:
    case Gpu::FORMAT_B8G8R8A8_UNORM:
      pass = &shaderList->premultiply;
      break;
    case Gpu::FORMAT_G8R8_G8B8_UNORM: {
      const YUVformat::Entry& entry = YUVformat::choose(table, option.entry - 1, uploaded.height);
      pass = &shaderList->yuvToRgb;
      constant = blockBuffer(option.fullRange ? entry.full : entry.limited);
      break;
    }
    case Gpu::FORMAT_B8G8R8X8_UNORM:
      pass = &shaderList->opaque;
      break;
    default:
      throw unsupported(from, target.format);
  }
  // Every conversion reads the texel under the pixel: a band of rows reads
  // the same rows of the source.
  forEachBand(height, std::uint64_t{width} * imageBytesPerPixel(target.format),
              [&](std::uint32_t first, std::uint32_t count) {
                pass->drawInputConstantRows(target, uploaded, constant ? &constant : nullptr, first, count);
              });
}

std::shared_ptr<ImageBuffer> ResourceConvert::convert(RenderBuffer& frame, Gpu::Format format) {
  if (frame.format != Gpu::FORMAT_R16G16B16A16_FLOAT || (format != Gpu::FORMAT_R16G16B16A16_SNORM && format != 107)) {
    throw unsupported(frame.format, format);
  }
  const YUVformat::Entry& entry = YUVformat::choose(
      YUVformat::rgbToYuv(), YUVformat::findColorTableNumber(service->outputYUVColorSpace) - 1,
      static_cast<std::int32_t>(frame.height));
  const bool yc48 = format == Gpu::FORMAT_R16G16B16A16_SNORM;
  const auto buffer =
      blockBuffer(yc48 ? entry.yc48 : service->outputYUVColorRange != 0 ? entry.full : entry.limited);
  RenderBuffer target;
  target.format = yc48 ? Gpu::FORMAT_R16G16B16A16_SNORM : Gpu::FORMAT_R8G8B8A8_UNORM;
  target.sampleDesc = {1, 0};
  target.createTexture2D(frame.width, frame.height);
  if (!frame.shaderResourceView) frame.createShaderResourceView();
  service->context->psSetConstantBuffers(0, 1, &buffer);
  shaderList->rgbToYuv.drawViewToRender(target, frame.shaderResourceView);
  if (yc48) return target.readImage();
  ImageBuffer yuvx;
  readTexture(*target.texture, yuvx);
  auto packed = createImageBuffer(107, frame.width, frame.height);
  packed->packYuy2FromYuvx(yuvx.pixels.data(), frame.width, frame.height, yuvx.pitch);
  return packed;
}

}  // namespace Media
