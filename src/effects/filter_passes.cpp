#include "effects/filter_passes.h"

#include "builtinShaders.h"
#include "media/neighbours.h"
#include "media/state_list.h"
#include "system/exception.h"

namespace Effect::Passes {
namespace {

template <typename Shader>
void loadNamed(Shader& shader, const char* name, const char* place) {
  const Platform::Gpu::EmbeddedShader* code = builtinShaders(name);
  if (code == nullptr) throw System::makeException(place, "built-in shader missing.", name);
  shader.loadFromMemory(code->code, code->size);
}

}  // namespace

void load(Media::PixelShader& shader, const char* name) {
  loadNamed(shader, name, "Media::PixelShader::loadFromMemory");
}

void load(Media::ComputeShader& shader, const char* name) {
  loadNamed(shader, name, "Media::ComputeShader::loadFromMemory");
}

Buffer makeConstant(std::size_t bytes) {
  Buffer buffer;
  Media::ConstantBufferCommon::create(&buffer, nullptr, static_cast<std::uint32_t>(bytes));
  return buffer;
}

void upload(const Buffer& buffer, const void* data) {
  Media::Direct3DService::Get()->context->updateSubresource(*buffer, nullptr, data, 0, 0);
}

Resource::ShaderList& shaders() { return *Media::neighbours().shared.shaderList; }

const std::shared_ptr<Platform::Gpu::BlendState>& blend(std::size_t entry) {
  static const std::shared_ptr<Platform::Gpu::BlendState> none;
  if (entry == 3) return none;  // blending off
  return Media::neighbours().shared.blendStates->get(entry);
}

const std::shared_ptr<Platform::Gpu::SamplerState>& sampler(std::size_t entry) {
  return Media::neighbours().shared.samplerStates->get(entry);
}

// Through the service's bind cache, so the next draw that binds its own
// sampler is not skipped as already bound.
void bindSampler(std::size_t entry) { Media::Direct3DService::Get()->bindPixelSampler(sampler(entry)); }

std::unique_lock<std::recursive_mutex> lock() { return Media::Direct3DService::Get()->context->lock(); }

Image makeImage(std::uint32_t width, std::uint32_t height) {
  return std::make_unique<Media::ResourceBuffer>(width, height);
}

Image drawNew(Media::PixelShader& shader, Media::ResourceBuffer& source, std::uint32_t width, std::uint32_t height,
              const Buffer* constant) {
  Image out = makeImage(width, height);
  shader.drawInputConstant(*out, source, constant);
  return out;
}

void copyOffset(Media::ResourceBuffer& target, Media::ResourceBuffer& source, std::int32_t dx, std::int32_t dy,
                std::size_t blendEntry) {
  const std::int32_t offset[2] = {dx, dy};
  const Buffer& constant = constant16(offset);
  shaders().copyOffset.drawInputConstant(target, source, &constant, blend(blendEntry));
}

void solidColor(Media::ResourceBuffer& target, const System::RGBA& color, std::size_t blendEntry) {
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  const Buffer& constant = constant16(rgba);
  shaders().solidColor.drawNoInput(target, &constant, blend(blendEntry));
}

Image expEncode(Media::ResourceBuffer& source, float base) {
  const Buffer& constant = constant16(base);
  return drawNew(shaders().expEncode, source, source.width, source.height, &constant);
}

Image logDecode(Media::ResourceBuffer& source, float base) {
  const float inverse = 1.0f / base;
  const Buffer& constant = constant16(inverse);
  return drawNew(shaders().logDecode, source, source.width, source.height, &constant);
}

Image shrink(Media::PixelShader& shader, Media::ResourceBuffer& source, std::uint32_t width, std::uint32_t height,
             std::int32_t step, std::int32_t offset) {
  const std::int32_t constant[2] = {step, offset};
  return drawNew(shader, source, width, height, &constant16(constant));
}

Image downscale(Media::ResourceBuffer& source, std::uint32_t t) {
  const std::uint32_t w = (source.width + t - 1) / t, h = (source.height + t - 1) / t;
  const auto step = static_cast<std::int32_t>(t);
  Image rows = shrink(shaders().shrinkVertical, source, source.width, h, step, 0);
  return shrink(shaders().shrinkHorizontal, *rows, w, h, step, 0);
}

}  // namespace Effect::Passes
