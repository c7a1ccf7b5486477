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
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gpu/host.h"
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
  // updateSubresource of a default-usage texture with its result: S_OK, or
  // E_OUTOFMEMORY when the memory that carries the rows to the device cannot
  // be had even after what the device held was given back (the rows not
  // carried keep what they held), E_INVALIDARG for a texture it cannot write.
  virtual HRESULT writeTexture(Texture2D& destination, const Box* box, const void* data, std::uint32_t rowPitch) = 0;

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

  virtual void csSetSamplers(std::uint32_t startSlot, std::uint32_t count,
                             const std::shared_ptr<SamplerState>* samplers) = 0;

  // Drawing. The pipeline follows Direct3D: clip-space y points up, row 0
  // of a target is its top, pixel centres lie at .5, and the front face of
  // a triangle is the one whose corners run clockwise on the target (counter-
  // clockwise with frontCounterClockwise). Unbound sampler slots sample
  // linearly, clamped; unbound textures read as 0; a texture bound as a
  // render target or unordered-access view of the draw reads as 0.
  virtual void iaSetInputLayout(std::shared_ptr<InputLayout> layout) = 0;
  virtual void iaSetPrimitiveTopology(PrimitiveTopology topology) = 0;
  // Vertex buffers (BIND_VERTEX_BUFFER) at input slots, with the bytes
  // between vertices and the byte offset of the first one.
  virtual void iaSetVertexBuffers(std::uint32_t startSlot, std::uint32_t count, const std::shared_ptr<Buffer>* buffers,
                                  const std::uint32_t* strides, const std::uint32_t* offsets) = 0;
  virtual void vsSetShader(std::shared_ptr<VertexShader> shader) = 0;
  virtual void vsSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                                    const std::shared_ptr<Buffer>* buffers) = 0;
  virtual void psSetShader(std::shared_ptr<PixelShader> shader) = 0;
  virtual void psSetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                                    const std::shared_ptr<ShaderResourceView>* views) = 0;
  virtual void psSetSamplers(std::uint32_t startSlot, std::uint32_t count,
                             const std::shared_ptr<SamplerState>* samplers) = 0;
  virtual void psSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                                    const std::shared_ptr<Buffer>* buffers) = 0;
  // Null: solid, back faces culled, clockwise front faces.
  virtual void rsSetState(std::shared_ptr<RasterizerState> state) = 0;
  // Only the first viewport is used; a draw without one draws nothing.
  virtual void rsSetViewports(std::uint32_t count, const Viewport* viewports) = 0;
  // Render targets at slots 0 to count - 1 (no depth views); unbinds the
  // other targets and every unordered-access view.
  virtual void omSetRenderTargets(std::uint32_t count, const std::shared_ptr<RenderTargetView>* views) = 0;
  // The same, and unordered-access views for pixel shaders at slots
  // uavStartSlot (not below count) to uavStartSlot + uavCount - 1.
  virtual void omSetRenderTargetsAndUnorderedAccessViews(std::uint32_t count,
                                                         const std::shared_ptr<RenderTargetView>* views,
                                                         std::uint32_t uavStartSlot, std::uint32_t uavCount,
                                                         const std::shared_ptr<UnorderedAccessView>* uavs) = 0;
  // Null: blending off. A null factor is (1, 1, 1, 1). The sample mask is
  // accepted for its shape; targets are single-sampled.
  virtual void omSetBlendState(std::shared_ptr<BlendState> state, const float blendFactor[4],
                               std::uint32_t sampleMask) = 0;
  // Draws vertexCount vertices from vertex `start` with what is bound.
  virtual void draw(std::uint32_t vertexCount, std::uint32_t start) = 0;

  // Rasterizer-ordered views without fragment interlock: a draw whose pixel
  // shader declares them runs in batches of whole primitives with a barrier
  // between batches, so no two primitives of a batch may cover one pixel.
  // Names, for the next draw only, the first primitive of each batch after
  // the first (ascending, relative to the draw's first primitive). Without
  // a call every primitive is a batch of its own; with the serialised order
  // forced (DeviceOptions) the call is ignored. Other draws ignore it.
  virtual void setOrderedBatches(const std::uint32_t* firstPrimitives, std::uint32_t count) = 0;

  // What is bound now, for checks that a pass left nothing behind.
  virtual void omGetRenderTargets(std::uint32_t count, std::shared_ptr<RenderTargetView>* views) = 0;
  virtual void omGetUnorderedAccessViews(std::uint32_t startSlot, std::uint32_t count,
                                         std::shared_ptr<UnorderedAccessView>* views) = 0;
  virtual void psGetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                                    std::shared_ptr<ShaderResourceView>* views) = 0;

  // Host rendering (host.h): the texture's pixels in host memory once
  // every use of it recorded so far has completed; empty when it is not a
  // host image. Valid until the next call that uses the texture.
  virtual HostImage hostImage(Texture2D& texture) = 0;
  // How often each named shader (Device::nameShader; "" for unnamed ones)
  // was drawn or dispatched on the CPU and on the device since the last
  // reset: which passes a scene keeps on which side. A pass that gave way
  // (give_way.h) counts apart; a waiting host pass counts when it is
  // recorded, and again if its chain gives way when it runs.
  struct PassCount {
    std::uint64_t host = 0;
    std::uint64_t device = 0;
    std::uint64_t streamed = 0;  // host draws fed by the passes making their picture
    std::uint64_t gaveWay = 0;   // left part-way, on either side
  };
  virtual std::map<std::string, PassCount> passCounts() = 0;
  virtual void resetPassCounts() = 0;

  // Hands recorded work to the GPU without waiting.
  virtual void flush() = 0;
  // Hands recorded work to the GPU and waits until it is done.
  virtual void finish() = 0;

  static constexpr std::uint32_t kShaderResourceSlots = 128;
  static constexpr std::uint32_t kUnorderedAccessSlots = 8;
  static constexpr std::uint32_t kConstantBufferSlots = 14;
  static constexpr std::uint32_t kSamplerSlots = 16;
  static constexpr std::uint32_t kVertexBufferSlots = 16;

 protected:
  Context() = default;
};

}  // namespace Platform::Gpu
