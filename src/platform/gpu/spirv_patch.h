#pragma once
// Internal: rewrites of SPIR-V before a pipeline is built from it.
#include <cstdint>
#include <vector>

namespace Platform::Gpu {

struct StorageFormatPatch {
  std::uint32_t variable;  // id of a storage image variable
  std::uint32_t format;    // SPIR-V image format it is to declare
};

// Gives each listed storage image the declared format of the view bound to
// it (the compiler declares 32-bit float formats whatever the HLSL says), and
// drops the semantic-name decorations, which only reflection reads, so the
// device needs no extension for them. Variables of a changed type move to the
// end of the global declarations, after every type they may now use.
std::vector<std::uint32_t> patchSpirv(const std::vector<std::uint32_t>& code,
                                      const std::vector<StorageFormatPatch>& patches);

}  // namespace Platform::Gpu
