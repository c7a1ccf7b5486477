#pragma once
// The immediate context, in the shape of ID3D11DeviceContext: every call sees
// the result of every earlier call. Work is recorded and handed to the GPU
// when a result is needed on the CPU (map of a staging texture, finish), on
// flush, or when enough has gathered; the context inserts what ordering the
// GPU needs.
//
// Every call takes the context's lock, so threads may share the context.
// A thread that needs several calls in a row without others in between
// (bind, dispatch, unbind) holds lock() across them.
//
// Calls that D3D11 makes without a result report nothing: calls with bad
// arguments do nothing.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace Platform::Gpu {

class Context {
 public:
  virtual ~Context() = default;

  // Holds the context for the caller's thread (calls may nest inside).
  virtual std::unique_lock<std::recursive_mutex> lock() = 0;

  // Writes CPU data into a default-usage texture (box in pixels, null for
  // the whole texture, clamped to it; rows rowPitch bytes apart, laid out as
  // the format's CPU side) or a buffer (box left and right in bytes).
  virtual void updateSubresource(Resource& destination, const Box* box, const void* data, std::uint32_t rowPitch,
                                 std::uint32_t depthPitch) = 0;

  // Whole copy between two textures of the same size and related formats
  // (the same format, or two of the 16-bit RGBA formats), or two buffers of
  // the same size.
  virtual void copyResource(Resource& destination, Resource& source) = 0;

  // Copies the source box (null: the whole source) to (x, y) of the
  // destination. The box is clamped to the source, and what would fall
  // outside the destination is cut off. z must be 0.
  virtual void copySubresourceRegion(Resource& destination, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                                     Resource& source, const Box* sourceBox) = 0;

  virtual void clearRenderTargetView(RenderTargetView& view, const float rgba[4]) = 0;
  virtual void clearUnorderedAccessViewFloat(UnorderedAccessView& view, const float values[4]) = 0;

  // Staging textures: Read, Write or ReadWrite, waiting until the GPU has
  // finished with the texture; the rows are rowPitch bytes apart. Dynamic
  // textures and buffers: WriteDiscard (new contents; a texture's are
  // written on unmap). E_INVALIDARG for other uses, DXGI_ERROR_INVALID_CALL
  // when the resource is mapped already.
  virtual HRESULT map(Resource& resource, MapType type, MappedSubresource* mapped) = 0;
  virtual void unmap(Resource& resource) = 0;

  // Compute stage. Arrays of count objects starting at a slot; a null array
  // or null entries unbind. Unbound textures read as 0. A texture bound as
  // an unordered-access view is not read through a shader-resource slot in
  // the same dispatch (that slot reads as 0).
  virtual void csSetShader(std::shared_ptr<ComputeShader> shader) = 0;
  virtual void csSetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                                    const std::shared_ptr<ShaderResourceView>* views) = 0;
  virtual void csSetUnorderedAccessViews(std::uint32_t startSlot, std::uint32_t count,
                                         const std::shared_ptr<UnorderedAccessView>* views) = 0;
  virtual void csSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                                    const std::shared_ptr<Buffer>* buffers) = 0;
  // Runs x * y * z groups (each at most 65535) of the bound shader.
  virtual void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) = 0;

  // Hands recorded work to the GPU without waiting.
  virtual void flush() = 0;
  // Hands recorded work to the GPU and waits until it is done.
  virtual void finish() = 0;

  static constexpr std::uint32_t kShaderResourceSlots = 128;
  static constexpr std::uint32_t kUnorderedAccessSlots = 8;
  static constexpr std::uint32_t kConstantBufferSlots = 14;
  static constexpr std::uint32_t kSamplerSlots = 16;

 protected:
  Context() = default;
};

}  // namespace Platform::Gpu
