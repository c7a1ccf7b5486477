#pragma once
// What the image filters share: built-in shaders loaded by name into a
// class's common resource, the resource service's shader and state lists,
// constant uploads, and the small passes of the shader list that many
// filters draw with. Every pass runs on the render thread that drives the
// immediate context; a filter that needs several passes without another
// thread's work in between holds the context's lock (Passes::Lock).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/gpu_image.h"
#include "media/shader.h"
#include "media/shader_list.h"
#include "system/color.h"

namespace Effect::Passes {

using Image = std::unique_ptr<Media::ResourceBuffer>;
using Buffer = std::shared_ptr<Platform::Gpu::Buffer>;

// The built-in shader of that name; a missing one throws as a failed load.
void load(Media::PixelShader& shader, const char* name);
void load(Media::ComputeShader& shader, const char* name);
// A constant buffer of the record's size.
Buffer makeConstant(std::size_t bytes);
template <typename T>
Buffer makeConstant() {
  return makeConstant(sizeof(T));
}
// Writes the record into the buffer (UpdateSubresource).
void upload(const Buffer& buffer, const void* data);
template <typename T>
const Buffer& upload(const Buffer& buffer, const T& data) {
  upload(buffer, static_cast<const void*>(&data));
  return buffer;
}

Resource::ShaderList& shaders();
// Entries of the blend and sampler state lists.
const std::shared_ptr<Platform::Gpu::BlendState>& blend(std::size_t entry);
const std::shared_ptr<Platform::Gpu::SamplerState>& sampler(std::size_t entry);
// Binds a sampler at pixel slot 0.
void bindSampler(std::size_t entry);

// Holds the immediate context across several passes.
std::unique_lock<std::recursive_mutex> lock();

// An image with pixels to filter.
inline bool drawable(const Image& image) { return image && image->texture && image->width && image->height; }
// A new working-format image of the size.
Image makeImage(std::uint32_t width, std::uint32_t height);
// The shader drawn from the source into a new image of the size, its
// constant buffer at b0.
Image drawNew(Media::PixelShader& shader, Media::ResourceBuffer& source, std::uint32_t width, std::uint32_t height,
              const Buffer* constant);

// The shader list's shared constant buffer, filled with the record.
template <typename T>
const Buffer& constant16(const T& data) {
  Resource::ShaderList& list = shaders();
  list.constant16.set(data);
  return list.constant16.upload();
}

// Draws the source onto the target with `copyOffset` (target pixel q reads
// source q + (dx, dy), transparent outside) and the blend entry (3: none).
void copyOffset(Media::ResourceBuffer& target, Media::ResourceBuffer& source, std::int32_t dx, std::int32_t dy,
                std::size_t blendEntry);
// Fills the target with the colour through the blend entry.
void solidColor(Media::ResourceBuffer& target, const System::RGBA& color, std::size_t blendEntry);
// The shader list's exponential light encoding and its inverse, into new
// images of the source's size.
Image expEncode(Media::ResourceBuffer& source, float base);
Image logDecode(Media::ResourceBuffer& source, float base);

// The shader list's averaging passes: each output row (shrinkVertical) or
// column (shrinkHorizontal) is the mean of `step` source lines from
// index × step + offset on, clamped to the image; into a new image of the
// size.
Image shrink(Media::PixelShader& shader, Media::ResourceBuffer& source, std::uint32_t width, std::uint32_t height,
             std::int32_t step, std::int32_t offset);
// The source averaged over t x t blocks: ⌈width / t⌉ x ⌈height / t⌉; the
// source is left alone.
Image downscale(Media::ResourceBuffer& source, std::uint32_t t);

}  // namespace Effect::Passes
