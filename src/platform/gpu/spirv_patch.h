#pragma once
// Internal: rewrites of SPIR-V before a pipeline is built from it.
#include <cstdint>
#include <vector>

namespace Platform::Gpu {

struct StorageFormatPatch {
  std::uint32_t variable;  // id of a storage image variable
  std::uint32_t format;    // SPIR-V image format it is to declare
};

struct DecorationPatch {
  std::uint32_t variable;
  std::uint32_t decoration;  // Location, Index or Binding
  std::uint32_t value;
};
inline constexpr std::uint32_t kDecorationLocation = 30;
inline constexpr std::uint32_t kDecorationIndex = 32;
inline constexpr std::uint32_t kDecorationBinding = 33;

struct SpirvPatches {
  std::vector<StorageFormatPatch> storageFormats;
  // Sets a decoration of a variable, adding it when the variable has none.
  std::vector<DecorationPatch> decorations;
  // Four-component outputs whose every store writes (a, a, a, a): a target
  // of one channel that holds alpha gets the alpha.
  std::vector<std::uint32_t> alphaOutputs;
  // Runs the whole entry point as one pixel-interlocked critical section:
  // rasterizer-ordered views on a device with fragment interlock.
  bool interlock = false;
  // For a device whose conversion to half floats rounds toward zero: what
  // these outputs store, and (roundHalfImageWrites) what is written to
  // storage images of half floats, is first rounded to the nearest half,
  // so that a chain of passes does not drift down. Infinities and NaN pass
  // as they are.
  std::vector<std::uint32_t> halfOutputs;
  bool roundHalfImageWrites = false;
};

std::vector<std::uint32_t> patchSpirv(const std::vector<std::uint32_t>& code, const SpirvPatches& patches);

// Gives each listed storage image the declared format of the view bound to
// it (the compiler declares 32-bit float formats whatever the HLSL says), and
// drops the semantic-name decorations, which only reflection reads, so the
// device needs no extension for them. Variables of a changed type move to the
// end of the global declarations, after every type they may now use.
std::vector<std::uint32_t> patchSpirv(const std::vector<std::uint32_t>& code,
                                      const std::vector<StorageFormatPatch>& patches);

}  // namespace Platform::Gpu
