// One thread group of one thread each: a read, a blend and a write. More
// groups would race on the same pixel on the device; such dispatches stay
// there.
#include "kernels/pixel_ops.h"

#include "kernels/full_target.h"
#include "kernels/texels.h"

namespace Kernels {
namespace {

using Platform::Gpu::HostKernel;

bool inside(const std::int32_t p[2], const HostImage& image) {
  return p[0] >= 0 && p[1] >= 0 && static_cast<std::uint32_t>(p[0]) < image.width &&
         static_cast<std::uint32_t>(p[1]) < image.height;
}

// c combined with the destination pixel as the scripts' pixel blends do.
void combinePixel(const float c[4], const float dst[4], std::int32_t blend, float out[4]) {
  const bool known = blend >= 0 && blend <= 3;
  for (int i = 0; i < 4; ++i) {
    const float rest = dst[i] * (1 - c[3]);
    float mixed = c[i];
    if (i < 3 && blend == 1) mixed = dst[i] * c[3] + c[i];
    if (i < 3 && blend == 2) mixed = dst[i] * c[3] - c[i];
    if (i < 3 && blend == 3) mixed = dst[i] * c[i];
    out[i] = known ? mixed + rest : c[i];
  }
}

void put(const HostImage& target, const std::int32_t at[2], const float c[4], std::int32_t blend) {
  float below[4], out[4];
  const auto x = static_cast<std::uint32_t>(at[0]), y = static_cast<std::uint32_t>(at[1]);
  loadTexel(target, x, y, below);
  combinePixel(c, below, blend, out);
  storeTexel(target, x, y, out);
}

bool oneGroup(const HostDispatch& d) { return d.groups[0] == 1 && d.groups[1] == 1 && d.groups[2] == 1; }
bool usable(const HostImage& image) { return image && knownFormat(image.format); }

struct PutConstant {
  float colour[4];
  std::int32_t pos[2];
  std::int32_t blend;
};

bool acceptsPut(const HostDispatch& d) { return oneGroup(d) && usable(d.uavs[0]); }

void runPut(const HostDispatch& d) {
  const auto k = constantOf<PutConstant>(d.constants[0]);
  if (inside(k.pos, d.uavs[0])) put(d.uavs[0], k.pos, k.colour, k.blend);
}

struct CopyConstant {
  std::int32_t dst[2];
  std::int32_t src[2];
  std::int32_t blend;
};

template <bool within>
bool acceptsCopy(const HostDispatch& d) {
  return oneGroup(d) && usable(d.uavs[0]) && (within || usable(d.uavs[1]));
}

template <bool within>
void runCopy(const HostDispatch& d) {
  const auto k = constantOf<CopyConstant>(d.constants[0]);
  const HostImage& target = d.uavs[0];
  const HostImage& source = within ? d.uavs[0] : d.uavs[1];
  if (!inside(k.dst, target)) return;
  float c[4] = {0, 0, 0, 0};
  if (inside(k.src, source))
    loadTexel(source, static_cast<std::uint32_t>(k.src[0]), static_cast<std::uint32_t>(k.src[1]), c);
  put(target, k.dst, c, k.blend);
}

}  // namespace

const HostKernel& putPixelPass() {
  static const HostKernel kernel{nullptr, nullptr, acceptsPut, runPut};
  return kernel;
}
const HostKernel& copyPixelPass() {
  static const HostKernel kernel{nullptr, nullptr, acceptsCopy<false>, runCopy<false>};
  return kernel;
}
const HostKernel& copyPixelWithinPass() {
  static const HostKernel kernel{nullptr, nullptr, acceptsCopy<true>, runCopy<true>};
  return kernel;
}

}  // namespace Kernels
