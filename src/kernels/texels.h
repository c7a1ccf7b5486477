#pragma once
// Single texels of host images, read as a shader reads them and written as
// a render target stores them, in every format the layer keeps. The slow
// path of the kernels: rows in the working format take rows.h instead.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gpu/half.h"
#include "platform/gpu/host.h"

namespace Kernels {

using Platform::Gpu::HostImage;

inline float unorm8(std::uint8_t v) { return static_cast<float>(v) * (1.0f / 255.0f); }
inline std::uint8_t toUnorm8(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Whether the kernels read and write this format.
inline bool knownFormat(Platform::Gpu::Format format) {
  using namespace Platform::Gpu;
  switch (format) {
    case FORMAT_R16G16B16A16_FLOAT:
    case FORMAT_R32G32B32A32_FLOAT:
    case FORMAT_R32_FLOAT:
    case FORMAT_A8_UNORM:
    case FORMAT_R8G8B8A8_UNORM:
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8X8_UNORM:
    case FORMAT_R16G16B16A16_UNORM:
    case FORMAT_R16G16B16A16_SNORM:
      return true;
    default:
      return false;
  }
}

inline float unorm16(std::uint16_t v) { return static_cast<float>(v) * (1.0f / 65535.0f); }
inline float snorm16(std::int16_t v) { return std::max(static_cast<float>(v) * (1.0f / 32767.0f), -1.0f); }

// The texel at (x, y), inside the image, as a shader's Load gives it.
inline void loadTexel(const HostImage& image, std::uint32_t x, std::uint32_t y, float out[4]) {
  using namespace Platform::Gpu;
  const std::uint8_t* p = image.row(y);
  switch (image.format) {
    case FORMAT_R16G16B16A16_FLOAT: {
      std::uint16_t h[4];
      std::memcpy(h, p + std::size_t{x} * 8, 8);
      for (int i = 0; i < 4; ++i) out[i] = floatFromHalf(h[i]);
      return;
    }
    case FORMAT_R32G32B32A32_FLOAT:
      std::memcpy(out, p + std::size_t{x} * 16, 16);
      return;
    case FORMAT_R32_FLOAT:
      std::memcpy(out, p + std::size_t{x} * 4, 4);
      out[1] = out[2] = 0, out[3] = 1;
      return;
    case FORMAT_A8_UNORM:
      out[0] = out[1] = out[2] = 0, out[3] = unorm8(p[x]);
      return;
    case FORMAT_R8G8B8A8_UNORM:
    case FORMAT_G8R8_G8B8_UNORM:  // expanded to Y, U, V, opaque
      for (int i = 0; i < 4; ++i) out[i] = unorm8(p[std::size_t{x} * 4 + i]);
      return;
    case FORMAT_R16G16B16A16_UNORM:
    case FORMAT_R16G16B16A16_SNORM: {
      std::uint16_t u[4];
      std::memcpy(u, p + std::size_t{x} * 8, 8);
      for (int i = 0; i < 4; ++i) {
        out[i] = image.format == FORMAT_R16G16B16A16_UNORM ? unorm16(u[i]) : snorm16(static_cast<std::int16_t>(u[i]));
      }
      return;
    }
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8X8_UNORM: {
      const std::uint8_t* t = p + std::size_t{x} * 4;
      out[0] = unorm8(t[2]), out[1] = unorm8(t[1]), out[2] = unorm8(t[0]);
      out[3] = image.format == FORMAT_B8G8R8X8_UNORM ? 1.0f : unorm8(t[3]);
      return;
    }
    default:
      out[0] = out[1] = out[2] = out[3] = 0;
  }
}

// The texel as a render target holds it (a mask keeps only its alpha).
inline void loadTarget(const HostImage& image, std::uint32_t x, std::uint32_t y, float out[4]) {
  loadTexel(image, x, y, out);
}

// Stores the channels that `mask` (COLOR_WRITE_ENABLE_*) lets through.
inline void storeTexel(const HostImage& image, std::uint32_t x, std::uint32_t y, const float v[4],
                       std::uint8_t mask = 15) {
  using namespace Platform::Gpu;
  std::uint8_t* p = image.row(y);
  switch (image.format) {
    case FORMAT_R16G16B16A16_FLOAT: {
      auto* h = reinterpret_cast<std::uint16_t*>(p + std::size_t{x} * 8);
      for (int i = 0; i < 4; ++i)
        if (mask & (1 << i)) h[i] = halfFromFloat(v[i]);
      return;
    }
    case FORMAT_R32G32B32A32_FLOAT: {
      auto* f = reinterpret_cast<float*>(p + std::size_t{x} * 16);
      for (int i = 0; i < 4; ++i)
        if (mask & (1 << i)) f[i] = v[i];
      return;
    }
    case FORMAT_R32_FLOAT:
      if (mask & 1) std::memcpy(p + std::size_t{x} * 4, v, 4);
      return;
    case FORMAT_A8_UNORM:
      if (mask & 8) p[x] = toUnorm8(v[3]);
      return;
    case FORMAT_R8G8B8A8_UNORM:
      for (int i = 0; i < 4; ++i)
        if (mask & (1 << i)) p[std::size_t{x} * 4 + i] = toUnorm8(v[i]);
      return;
    case FORMAT_R16G16B16A16_UNORM:
    case FORMAT_R16G16B16A16_SNORM: {
      auto* u = reinterpret_cast<std::uint16_t*>(p + std::size_t{x} * 8);
      const bool snorm = image.format == FORMAT_R16G16B16A16_SNORM;
      for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i))) continue;
        u[i] = snorm ? static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(std::clamp(v[i], -1.0f, 1.0f) * 32767.0f)))
                     : static_cast<std::uint16_t>(std::lrint(std::clamp(v[i], 0.0f, 1.0f) * 65535.0f));
      }
      return;
    }
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8X8_UNORM: {
      std::uint8_t* t = p + std::size_t{x} * 4;
      static constexpr int kChannel[4] = {2, 1, 0, 3};
      for (int i = 0; i < 4; ++i)
        if (mask & (1 << i)) t[kChannel[i]] = toUnorm8(v[i]);
      return;
    }
    default:
      return;
  }
}

}  // namespace Kernels
