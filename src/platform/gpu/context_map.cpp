// CPU access: map and unmap.
#include "platform/gpu/context_impl.h"

namespace Platform::Gpu {
namespace {

constexpr std::uint32_t kShadowPitchAlignment = 256;

bool reads(MapType type) { return type == MapType::Read || type == MapType::ReadWrite; }
bool writes(MapType type) { return type != MapType::Read; }

std::uint32_t shadowPitch(const FormatInfo& format, std::uint32_t width) {
  const std::uint32_t bytes = cpuRowBytes(format, width);
  return (bytes + kShadowPitchAlignment - 1) / kShadowPitchAlignment * kShadowPitchAlignment;
}

}  // namespace

HRESULT ContextImpl::map(Resource& resource, MapType type, MappedSubresource* mapped) {
  auto hold = lock();
  if (!mapped) return E_INVALIDARG;
  *mapped = MappedSubresource{};
  if (resource.kind() == Resource::Kind::Buffer) {
    auto& buffer = static_cast<BufferImpl&>(resource);
    if (buffer.desc().usage != Usage::Dynamic || type != MapType::WriteDiscard) return E_INVALIDARG;
    if (buffer.mapped) return DXGI_ERROR_INVALID_CALL;
    buffer.mapped = true;
    ++buffer.version;
    mapped->data = buffer.data.data();
    mapped->rowPitch = mapped->depthPitch = buffer.desc().byteWidth;
    return S_OK;
  }
  auto& texture = static_cast<TextureImpl&>(resource);
  const Texture2DDesc& desc = texture.desc();
  if (texture.mapped) return DXGI_ERROR_INVALID_CALL;
  if (desc.usage == Usage::Staging) {
    if (type == MapType::WriteDiscard || (reads(type) && !(desc.cpuAccessFlags & CPU_ACCESS_READ)) ||
        (writes(type) && !(desc.cpuAccessFlags & CPU_ACCESS_WRITE))) {
      return E_INVALIDARG;
    }
    wait(texture.staging->lastUse);
    if (failed(core_->removed.load())) return core_->removed.load();
    StagingAlloc& staging = *texture.staging;
    if (texture.format.packed422) {
      texture.shadowPitch = shadowPitch(texture.format, desc.width);
      texture.shadow.assign(std::size_t{texture.shadowPitch} * desc.height, 0);
      for (std::uint32_t row = 0; row < desc.height && reads(type); ++row) {
        pack422(staging.block.data + std::size_t{row} * staging.rowPitch,
                texture.shadow.data() + std::size_t{row} * texture.shadowPitch, desc.width);
      }
      mapped->data = texture.shadow.data();
      mapped->rowPitch = texture.shadowPitch;
    } else {
      mapped->data = staging.block.data;
      mapped->rowPitch = staging.rowPitch;
    }
  } else if (desc.usage == Usage::Dynamic && type == MapType::WriteDiscard) {
    texture.shadowPitch = shadowPitch(texture.format, desc.width);
    texture.shadow.assign(std::size_t{texture.shadowPitch} * desc.height, 0);
    mapped->data = texture.shadow.data();
    mapped->rowPitch = texture.shadowPitch;
  } else {
    return E_INVALIDARG;
  }
  mapped->depthPitch = mapped->rowPitch * desc.height;
  texture.mapped = true;
  texture.mapType = type;
  return S_OK;
}

void ContextImpl::unmap(Resource& resource) {
  auto hold = lock();
  if (resource.kind() == Resource::Kind::Buffer) {
    static_cast<BufferImpl&>(resource).mapped = false;
    return;
  }
  auto& texture = static_cast<TextureImpl&>(resource);
  if (!texture.mapped) return;
  texture.mapped = false;
  const Texture2DDesc& desc = texture.desc();
  if (desc.usage == Usage::Dynamic) {
    upload(texture, 0, 0, desc.width, desc.height, texture.shadow.data(), texture.shadowPitch);
  } else if (texture.format.packed422 && writes(texture.mapType)) {
    StagingAlloc& staging = *texture.staging;
    for (std::uint32_t row = 0; row < desc.height; ++row) {
      expand422(texture.shadow.data() + std::size_t{row} * texture.shadowPitch,
                staging.block.data + std::size_t{row} * staging.rowPitch, desc.width);
    }
  }
  texture.shadow.clear();
  texture.shadow.shrink_to_fit();
}

}  // namespace Platform::Gpu
