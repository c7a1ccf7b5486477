#pragma once
// Host rendering: passes run on the CPU against the device's own images.
//
// On a device whose memory is host memory (a software rasteriser), the
// layer can keep every image in linear, host-visible memory, mapped for its
// whole life. A shader that carries a host kernel then runs on the CPU: the
// context hands the kernel what the draw or dispatch has bound, in the
// shapes below, instead of recording GPU work. A shader without one runs on
// the device as before, on the same images. Crossing between the two costs
// a wait for the GPU's pending work on the images involved, never a copy.
//
// The context keeps its immediate semantics across both: before a kernel
// runs, every earlier GPU use of an image it touches is complete; what the
// kernel writes is visible to every later call.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gpu/types.h"

namespace Platform::Gpu {

// Rows of an image in host memory, texels as the device holds them (the
// mask format A8_UNORM one byte per texel, 4:2:2 formats expanded).
struct HostImage {
  std::uint8_t* data = nullptr;
  std::uint32_t rowPitch = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = FORMAT_UNKNOWN;

  explicit operator bool() const { return data != nullptr; }
  std::uint8_t* row(std::uint32_t y) const { return data + std::size_t{y} * rowPitch; }
};

// A bound buffer's contents (null when nothing is bound).
struct HostBytes {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
};

// Where a vertex input of the input layout sits in the vertex buffers.
struct HostVertexElement {
  const char* semanticName = nullptr;  // upper case
  std::uint32_t semanticIndex = 0;
  Format format = FORMAT_UNKNOWN;
  std::uint32_t slot = 0;
  std::uint32_t offset = 0;
};

inline constexpr std::uint32_t kHostResourceSlots = 16;
inline constexpr std::uint32_t kHostConstantSlots = 14;
inline constexpr std::uint32_t kHostSamplerSlots = 16;
inline constexpr std::uint32_t kHostUavSlots = 8;
inline constexpr std::uint32_t kHostVertexSlots = 4;
inline constexpr std::uint32_t kHostVertexElements = 8;

// A sampler slot: unbound slots sample linearly, clamped.
struct HostSampler {
  const SamplerDesc* desc = nullptr;
};

// What a draw has bound. Resource slots whose texture is also written by
// the draw never reach a kernel: such draws stay on the device.
struct HostDraw {
  std::string_view vertexShader;  // the name given to the vertex shader
  HostImage targets[kRenderTargetSlots];
  std::uint32_t targetCount = 0;
  HostImage resources[kHostResourceSlots];
  HostImage uavs[kHostUavSlots];
  HostBytes psConstants[kHostConstantSlots];
  HostBytes vsConstants[kHostConstantSlots];
  HostSampler samplers[kHostSamplerSlots];
  BlendDesc blend;  // blending off when none is bound
  float blendFactor[4] = {1, 1, 1, 1};
  RasterizerDesc rasterizer;
  Viewport viewport;
  // The pixels a draw may touch: the viewport cut to the targets.
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  PrimitiveTopology topology = PrimitiveTopology::Undefined;
  HostBytes vertexBuffers[kHostVertexSlots];
  std::uint32_t vertexStrides[kHostVertexSlots] = {};
  std::uint32_t vertexOffsets[kHostVertexSlots] = {};
  HostVertexElement elements[kHostVertexElements];
  std::uint32_t elementCount = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t startVertex = 0;
};

// What a dispatch has bound.
struct HostDispatch {
  HostImage resources[kHostResourceSlots];
  HostImage uavs[kHostUavSlots];
  HostBytes constants[kHostConstantSlots];
  HostSampler samplers[kHostSamplerSlots];
  std::uint32_t groups[3] = {};
};

// Rows of an image of the working format, made top down: row(y) for y
// ascending gives texels [x0, x1) of row y (the columns it was opened
// for), four halves each, as the image would hold them; valid until the
// next call.
class HostRowReader {
 public:
  virtual ~HostRowReader() = default;
  virtual const std::uint16_t* row(std::uint32_t y) = 0;
};

// The image that a chain of waiting passes would write, read without
// writing it: readers of columns [x0, x1) from row y0 down, each on one
// thread at a time.
class HostChainRows {
 public:
  virtual ~HostChainRows() = default;
  virtual std::unique_ptr<HostRowReader> open(std::uint32_t x0, std::uint32_t x1, std::uint32_t y0) const = 0;
  // About how many rows above y0 a reader reads before its first: what
  // opening one costs.
  virtual std::uint32_t reach() const = 0;
};

// The threads that run a chain's readers: all the kernels' threads, as
// chainBytes charges, or only the calling one, when the budget refuses that
// charge (one reader's rows stay within what a thread keeps for its next
// readers anyway). Either gives the same bytes: a chain runs the same way
// whatever the budget has left.
enum class HostThreads { All, One };

// A pass that reads resource 0 and writes the whole of its one target (or
// UAV 0), and may wait until that target is used: then a chain of such
// passes, each reading the one before, runs as one, its rows pulled through
// the chain band by band without writing the images between. A chain runs
// as one only while what that keeps beside its images (chainBytes) has a
// bound that does not grow with it; the context ends a chain before a pass
// that would pass it.
class HostDeferredPass {
 public:
  // chainBytes of passes that do not run as one.
  static constexpr std::uint64_t kNotFused = ~std::uint64_t{0};

  virtual ~HostDeferredPass() = default;
  virtual void run(const HostImage& source, const HostImage& target) const = 0;
  // What running `chain` as one (runChain or the readers of chainRows)
  // keeps beside its images, on every thread that runs it at once: the
  // rows each pass holds for the next; kNotFused when these passes do not
  // run as one.
  virtual std::uint64_t chainBytes(const HostDeferredPass* const* /*chain*/, std::size_t /*count*/,
                                   const HostImage& /*source*/, const HostImage& /*target*/) const {
    return kNotFused;
  }
  // Runs chain[0] on `source`, each next pass on the one before, into
  // `target` (the last pass's), on those threads; false when these passes
  // do not fuse.
  virtual bool runChain(const HostDeferredPass* const* chain, std::size_t count, const HostImage& source,
                        const HostImage& target, HostThreads threads) const = 0;
  // `target`'s rows as runChain would write them, for reading in strips
  // of columns; null when these passes cannot give them.
  virtual std::unique_ptr<HostChainRows> chainRows(const HostDeferredPass* const*, std::size_t,
                                                   const HostImage& /*source*/, const HostImage& /*target*/) const {
    return nullptr;
  }
};

// Resource 0 of a waiting draw: its image and, while passes still wait to
// write that image, the rows they would write.
struct HostDrawSource {
  HostImage image;
  const HostChainRows* rows = nullptr;
};

// A draw that reads only resource 0 and blends into its one target, and
// may wait until that target is used: the draws waiting on one target then
// run together, band by band, so the target is read and written once for
// all of them.
class HostDeferredDraw {
 public:
  virtual ~HostDeferredDraw() = default;
  // Runs draws[0 .. count) in order into `target`, draw i reading
  // sources[i], on those threads; every draw is of this one's kind.
  // `clear`, when given, is the colour the whole target is cleared to
  // first.
  virtual void runAll(const HostDeferredDraw* const* draws, const HostDrawSource* sources, std::size_t count,
                      const HostImage& target, const float* clear, HostThreads threads) const = 0;
};

// The CPU body of a shader. `accepts` looks only at the bindings (no
// pixels) and says whether `run` gives this draw's or dispatch's result;
// when it does not, the work goes to the device. Both run on the thread
// that called the context, under its lock; `run` may spread its rows over
// threads of its own.
struct HostKernel {
  bool (*acceptsDraw)(const HostDraw&) = nullptr;
  void (*runDraw)(const HostDraw&) = nullptr;
  bool (*acceptsDispatch)(const HostDispatch&) = nullptr;
  void (*runDispatch)(const HostDispatch&) = nullptr;
  // Optional, after `accepts`: the pass, to run later (null: run it now).
  std::unique_ptr<HostDeferredPass> (*deferDraw)(const HostDraw&) = nullptr;
  std::unique_ptr<HostDeferredPass> (*deferDispatch)(const HostDispatch&) = nullptr;
  // Optional, after `accepts`: the draw, to run later with the others on
  // its target (null: run it now).
  std::unique_ptr<HostDeferredDraw> (*deferDrawRows)(const HostDraw&) = nullptr;
};

// Finds the host kernel of a named shader; null when it has none.
using HostKernelLookup = const HostKernel* (*)(std::string_view shaderName);

}  // namespace Platform::Gpu
