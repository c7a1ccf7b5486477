#include "kernels/kernels.h"
#include "kernels/registry.h"

namespace Kernels {

const Platform::Gpu::HostKernel* find(std::string_view shaderName) {
  for (const Entry& entry : entries()) {
    if (entry.name == shaderName) return entry.kernel;
  }
  return nullptr;
}

}  // namespace Kernels
