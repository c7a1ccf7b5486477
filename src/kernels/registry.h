#pragma once
// Internal: the table of shader names and their kernels.
#include <span>
#include <string_view>

#include "platform/gpu/host.h"

namespace Kernels {

struct Entry {
  std::string_view name;
  const Platform::Gpu::HostKernel* kernel;
};

std::span<const Entry> entries();

}  // namespace Kernels
