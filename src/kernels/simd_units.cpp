#include <hwy/targets.h>

#include "kernels/kernels.h"

namespace Kernels {

std::vector<std::string> simdUnits() {
  std::vector<std::string> names;
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) names.emplace_back(hwy::TargetName(target));
  return names;
}

SimdUnit::SimdUnit(std::string_view name) {
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    if (name == hwy::TargetName(target)) hwy::SetSupportedTargetsForTest(target);
  }
}

SimdUnit::~SimdUnit() { hwy::SetSupportedTargetsForTest(0); }

}  // namespace Kernels
