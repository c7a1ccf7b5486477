// Host rendering: draws, dispatches, copies, clears and uploads that run on
// the CPU against host images (host.h). Each waits for the GPU's recorded
// and pending work on the images it touches, then works in place.
#include <algorithm>
#include <cstring>

#include "platform/gpu/context_impl.h"
#include "platform/gpu/half.h"

namespace Platform::Gpu {
namespace {

HostBytes bytesOf(const std::shared_ptr<Buffer>& buffer) {
  if (!buffer) return {};
  const auto& impl = static_cast<const BufferImpl&>(*buffer);
  return {impl.data.data(), static_cast<std::uint32_t>(impl.data.size())};
}

std::uint8_t toUnorm8(float value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One texel of a clear colour in the image's bytes; false for a format
// whose clears stay on the device.
bool packTexel(const FormatInfo& format, const float v[4], std::uint8_t* texel) {
  switch (format.format) {
    case FORMAT_R16G16B16A16_FLOAT:
      for (int i = 0; i < 4; ++i) {
        const std::uint16_t h = halfFromFloat(v[i]);
        std::memcpy(texel + 2 * i, &h, 2);
      }
      return true;
    case FORMAT_R32G32B32A32_FLOAT:
      std::memcpy(texel, v, 16);
      return true;
    case FORMAT_R32_FLOAT:
      std::memcpy(texel, v, 4);
      return true;
    case FORMAT_A8_UNORM:
      texel[0] = toUnorm8(v[3]);
      return true;
    case FORMAT_R8G8B8A8_UNORM:
      for (int i = 0; i < 4; ++i) texel[i] = toUnorm8(v[i]);
      return true;
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8X8_UNORM:
      texel[0] = toUnorm8(v[2]), texel[1] = toUnorm8(v[1]), texel[2] = toUnorm8(v[0]), texel[3] = toUnorm8(v[3]);
      return true;
    default:
      return false;
  }
}

}  // namespace

void ContextImpl::waitForHost(const Tracked* const* tracked, std::size_t count) {
  std::uint64_t latest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (tracked[i]) latest = std::max(latest, tracked[i]->lastUse.load());
  }
  wait(latest);
}

HostImage ContextImpl::hostImage(Texture2D& texture) {
  auto hold = lock();
  auto& impl = static_cast<TextureImpl&>(texture);
  if (!impl.image || !impl.image->host) return {};
  const Tracked* tracked = impl.image.get();
  settle(tracked, true);
  waitForHost(&tracked, 1);
  return hostView(*impl.image);
}

std::map<std::string, Context::PassCount> ContextImpl::passCounts() {
  auto hold = lock();
  return passCounts_;
}

void ContextImpl::resetPassCounts() {
  auto hold = lock();
  passCounts_.clear();
}

bool ContextImpl::drawOnHost(std::uint32_t vertexCount, std::uint32_t start, std::uint32_t left, std::uint32_t top,
                             std::uint32_t right, std::uint32_t bottom) {
  const HostKernel* kernel = ps_->hostKernel;
  if (!kernel || !kernel->acceptsDraw || !core_->hostKernelsEnabled) return false;
  HostDraw draw;
  draw.vertexShader = vs_->name;
  std::vector<const Tracked*> touched;
  std::vector<bool> writes;
  for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    ImageAlloc* image = imageOf(targets_[i]);
    if (!image) continue;
    if (!image->host) return false;
    draw.targets[i] = hostView(*image);
    draw.targetCount = i + 1;
    touched.push_back(image);
    writes.push_back(true);
  }
  for (const ShaderBinding& b : ps_->stage.bindings) {
    if (b.kind == ResourceKind::ConstantBuffer && b.slot < kHostConstantSlots) {
      draw.psConstants[b.slot] = bytesOf(psConstants_[b.slot]);
    } else if (b.kind == ResourceKind::Sampler && b.slot < kHostSamplerSlots) {
      if (psSamplers_[b.slot]) draw.samplers[b.slot].desc = &psSamplers_[b.slot]->desc();
    } else if (b.kind == ResourceKind::UavTexture && b.slot < kHostUavSlots) {
      ImageAlloc* image = imageOf(psUavs_[b.slot]);
      if (!image) continue;
      if (!image->host) return false;
      draw.uavs[b.slot] = hostView(*image);
      touched.push_back(image);
      writes.push_back(true);
    } else if (b.kind == ResourceKind::Texture && b.slot < kHostResourceSlots) {
      ImageAlloc* image = imageOf(psResources_[b.slot]);
      if (!image) continue;
      // Read while written: the device's answer (zeros) is not ours to copy.
      if (!image->host || std::find(touched.begin(), touched.end(), image) != touched.end()) return false;
      draw.resources[b.slot] = hostView(*image);
      touched.push_back(image);
      writes.push_back(false);
    } else {
      return false;
    }
  }
  for (const ShaderBinding& b : vs_->stage.bindings) {
    if (b.kind != ResourceKind::ConstantBuffer || b.slot >= kHostConstantSlots) return false;
    draw.vsConstants[b.slot] = bytesOf(vsConstants_[b.slot]);
  }
  if (blend_) draw.blend = blend_->desc();
  std::copy(blendFactor_, blendFactor_ + 4, draw.blendFactor);
  if (rasterizer_) draw.rasterizer = rasterizer_->desc();
  draw.viewport = viewport_;
  draw.left = left, draw.top = top, draw.right = right, draw.bottom = bottom;
  draw.topology = topology_;
  if (layout_) {
    if (layout_->hostElements.size() > kHostVertexElements) return false;
    for (const HostVertexElement& e : layout_->hostElements) {
      if (e.slot >= kHostVertexSlots) return false;
      draw.elements[draw.elementCount++] = e;
      draw.vertexBuffers[e.slot] = bytesOf(vertexBuffers_[e.slot].buffer);
      draw.vertexStrides[e.slot] = vertexBuffers_[e.slot].stride;
      draw.vertexOffsets[e.slot] = vertexBuffers_[e.slot].offset;
    }
  }
  draw.vertexCount = vertexCount;
  draw.startVertex = start;
  if (!kernel->acceptsDraw(draw)) return false;
  GiveWayFlag flag = giveWayFlag();
  PassCount& count = passCounts_[ps_->name];
  if (kernel->deferDraw && psResources_[0] && targets_[0] && draw.targetCount == 1) {
    if (auto pass = kernel->deferDraw(draw)) {
      if (deferOnHost({std::move(pass), psResources_[0]->texture(), targets_[0]->texture(), ps_->name, flag})) {
        ++count.host;
        return true;
      }
    }
  }
  if (kernel->deferDrawRows && psResources_[0] && targets_[0] && draw.targetCount == 1 &&
      std::count(touched.begin(), touched.end(), imageOf(psResources_[0])) == 1) {
    if (auto rows = kernel->deferDrawRows(draw)) {
      if (deferDraw({std::move(rows), psResources_[0]->texture(), ps_->name, flag}, targets_[0]->texture())) {
        ++count.host;
        return true;
      }
    }
  }
  readThroughCopies(draw.resources, touched, writes);
  for (std::size_t i = 0; i < touched.size(); ++i) settle(touched[i], writes[i]);
  waitForHost(touched.data(), touched.size());
  HostGiveWay giveWay(flag.get());
  kernel->runDraw(draw);
  ++(giveWay.gaveWay() ? count.gaveWay : count.host);
  return true;
}

void ContextImpl::readThroughCopies(HostImage* resources, std::vector<const Tracked*>& touched,
                                    const std::vector<bool>& writes) {
  if (pending_.empty()) return;
  for (std::size_t i = 0; i < touched.size(); ++i) {
    if (writes[i]) continue;
    const auto* image = static_cast<const ImageAlloc*>(touched[i]);
    const ImageAlloc* read = readThrough(image);
    if (read == image) continue;
    // Never read an image the pass writes.
    bool written = false;
    for (std::size_t j = 0; j < touched.size(); ++j) written |= writes[j] && touched[j] == read;
    if (written) continue;
    for (std::uint32_t slot = 0; slot < kHostResourceSlots; ++slot) {
      if (resources[slot].data == image->host) resources[slot] = hostView(*read);
    }
    touched[i] = read;
  }
}

bool ContextImpl::dispatchOnHost(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  const HostKernel* kernel = csShader_->hostKernel;
  if (!kernel || !kernel->acceptsDispatch || !core_->hostKernelsEnabled) return false;
  HostDispatch dispatch;
  dispatch.groups[0] = x, dispatch.groups[1] = y, dispatch.groups[2] = z;
  std::vector<const Tracked*> touched;
  std::vector<bool> writes;
  for (const ShaderBinding& b : csShader_->bindings) {
    if (b.kind == ResourceKind::UavTexture && b.slot < kHostUavSlots) {
      ImageAlloc* image = imageOf(csUavs_[b.slot]);
      if (!image) continue;
      if (!image->host) return false;
      dispatch.uavs[b.slot] = hostView(*image);
      touched.push_back(image);
      writes.push_back(true);
    }
  }
  for (const ShaderBinding& b : csShader_->bindings) {
    if (b.kind == ResourceKind::ConstantBuffer && b.slot < kHostConstantSlots) {
      dispatch.constants[b.slot] = bytesOf(csConstants_[b.slot]);
    } else if (b.kind == ResourceKind::Sampler && b.slot < kHostSamplerSlots) {
      if (csSamplers_[b.slot]) dispatch.samplers[b.slot].desc = &csSamplers_[b.slot]->desc();
    } else if (b.kind == ResourceKind::Texture && b.slot < kHostResourceSlots) {
      ImageAlloc* image = imageOf(csResources_[b.slot]);
      if (!image) continue;
      if (!image->host || std::find(touched.begin(), touched.end(), image) != touched.end()) return false;
      dispatch.resources[b.slot] = hostView(*image);
      touched.push_back(image);
      writes.push_back(false);
    } else if (b.kind != ResourceKind::UavTexture) {
      return false;
    }
  }
  if (!kernel->acceptsDispatch(dispatch)) return false;
  GiveWayFlag flag = giveWayFlag();
  PassCount& count = passCounts_[csShader_->name];
  if (kernel->deferDispatch && csResources_[0] && csUavs_[0]) {
    if (auto pass = kernel->deferDispatch(dispatch)) {
      if (deferOnHost({std::move(pass), csResources_[0]->texture(), csUavs_[0]->texture(), csShader_->name, flag})) {
        ++count.host;
        return true;
      }
    }
  }
  readThroughCopies(dispatch.resources, touched, writes);
  for (std::size_t i = 0; i < touched.size(); ++i) settle(touched[i], writes[i]);
  waitForHost(touched.data(), touched.size());
  HostGiveWay giveWay(flag.get());
  kernel->runDispatch(dispatch);
  ++(giveWay.gaveWay() ? count.gaveWay : count.host);
  return true;
}

bool ContextImpl::copyOnHost(TextureImpl& to, std::uint32_t dx, std::uint32_t dy, TextureImpl& from,
                             std::uint32_t sx, std::uint32_t sy, std::uint32_t width, std::uint32_t height) {
  // Image to image, image to staging, staging to image: rows of bytes.
  std::uint8_t* target = nullptr;
  std::uint32_t targetPitch = 0;
  const std::uint8_t* source = nullptr;
  std::uint32_t sourcePitch = 0;
  const Tracked* tracked[2] = {};
  if (to.image && to.image->host) {
    target = to.image->host, targetPitch = to.image->hostPitch, tracked[0] = to.image.get();
  } else if (to.staging) {
    target = to.staging->block.data, targetPitch = to.staging->rowPitch, tracked[0] = to.staging.get();
  }
  if (from.image && from.image->host) {
    source = from.image->host, sourcePitch = from.image->hostPitch, tracked[1] = from.image.get();
  } else if (from.staging) {
    source = from.staging->block.data, sourcePitch = from.staging->rowPitch, tracked[1] = from.staging.get();
  }
  // Staging to staging has no image in it: the device copies those.
  if (!target || !source || (to.staging && from.staging)) return false;
  const bool whole = dx == 0 && dy == 0 && sx == 0 && sy == 0 && to.image && width == to.image->width &&
                     height == to.image->height;
  if (whole && deferCopy(to, from)) return true;
  settle(tracked[1], false);
  settle(tracked[0], true);
  waitForHost(tracked, 2);
  const std::uint32_t texel = to.format.texelBytes;
  for (std::uint32_t row = 0; row < height; ++row) {
    std::memcpy(target + std::size_t{dy + row} * targetPitch + std::size_t{dx} * texel,
                source + std::size_t{sy + row} * sourcePitch + std::size_t{sx} * texel, std::size_t{width} * texel);
  }
  return true;
}

bool ContextImpl::clearOnHost(ImageAlloc& image, const float values[4]) {
  std::uint8_t texel[16];
  if (!image.host || !packTexel(*image.format, values, texel)) return false;
  const Tracked* tracked = &image;
  settle(tracked, true, true);
  waitForHost(&tracked, 1);
  const std::uint32_t bytes = image.format->texelBytes;
  std::uint8_t* first = image.host;
  for (std::uint32_t x = 0; x < image.width; ++x) std::memcpy(first + std::size_t{x} * bytes, texel, bytes);
  for (std::uint32_t y = 1; y < image.height; ++y) {
    std::memcpy(first + std::size_t{y} * image.hostPitch, first, std::size_t{image.width} * bytes);
  }
  return true;
}

bool ContextImpl::uploadOnHost(ImageAlloc& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                               std::uint32_t height, const void* data, std::uint32_t rowPitch) {
  if (!image.host) return false;
  const Tracked* tracked = &image;
  settle(tracked, true);
  waitForHost(&tracked, 1);
  const FormatInfo& format = *image.format;
  const auto* source = static_cast<const std::uint8_t*>(data);
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = source + std::size_t{row} * rowPitch;
    std::uint8_t* to = image.host + std::size_t{y + row} * image.hostPitch + std::size_t{x} * format.texelBytes;
    if (format.packed422) {
      expand422(from, to, width);
    } else {
      std::memcpy(to, from, std::size_t{width} * format.texelBytes);
    }
  }
  return true;
}

}  // namespace Platform::Gpu
