// obj.pixeloption, obj.getpixel, obj.putpixel and obj.copypixel: single
// pixels of the object image or of the frame. Reads come from one CPU
// snapshot per buffer; each write is one dispatch of a one-thread shader.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "script/obj_functions.h"
#include "script/script_call.h"
#include "script/script_memory.h"
#include "system/color.h"

namespace Plugin::ObjFunctions {

namespace {

namespace Gpu = Platform::Gpu;

enum PixelType : std::int32_t { kColor = 0, kRgb = 1, kYc = 2 };
enum PixelPlace : std::int32_t { kObject = 0, kFrame = 1 };

// 4096 stands for 1 in the "yc" forms.
constexpr float kToYc = 4096.0f / 255.0f;
constexpr double kFromYc = 255.0 / 4096.0;

// The object image or the frame, as the pixel functions see it.
struct PixelBuffer {
  Media::ResourceBuffer* image = nullptr;
  Media::RenderBuffer* frame = nullptr;

  const std::shared_ptr<Gpu::Texture2D>* texture() const {
    if (image != nullptr) return &image->texture;
    return frame != nullptr ? &frame->texture : nullptr;
  }
  std::uint32_t width() const { return image != nullptr ? image->width : frame != nullptr ? frame->width : 0; }
  std::uint32_t height() const { return image != nullptr ? image->height : frame != nullptr ? frame->height : 0; }
  bool present() const { return texture() != nullptr && *texture() != nullptr && width() != 0 && height() != 0; }
};

// The frame needs an effect run; the object image is always asked for.
PixelBuffer pixelBuffer(ScriptPluginInstance& run, std::int32_t place) {
  PixelBuffer buffer;
  if (place == kFrame) {
    buffer.frame = run.getRenderVideoTarget().frameTarget;
  } else {
    buffer.image = run.image.get();
  }
  return buffer;
}

std::int32_t placeOf(const char* name) {
  return std::strcmp(name, "framebuffer") == 0 || std::strcmp(name, "frm") == 0 ? kFrame : kObject;
}

std::int32_t typeOf(const char* name) {
  if (std::strcmp(name, "rgb") == 0) return kRgb;
  if (std::strcmp(name, "yc") == 0) return kYc;
  return kColor;
}

// The straight-alpha copy of the buffer, read once while it stays valid.
// It counts against the memory of the calling state, and so does the
// read-back on its way.
const Media::ImageBuffer& snapshotOf(Lua::State* L, ScriptPluginInstance& run, const PixelBuffer& buffer) {
  const std::shared_ptr<Gpu::Texture2D>& texture = *buffer.texture();
  const std::shared_ptr<const void> source = run.pixelSnapshotSource.lock();
  const auto& kept = run.pixelSnapshot;
  if (kept == nullptr || source.get() != texture.get() || kept->width != buffer.width() ||
      kept->height != buffer.height()) {
    run.clearPixelSnapshot();
    chargeMemory(L, canvasBytes(buffer.width(), buffer.height()) + imageBytes(buffer.width(), buffer.height()));
    run.pixelSnapshot = buffer.image != nullptr ? buffer.image->readImageAs(Gpu::FORMAT_B8G8R8A8_UNORM, true)
                                                : buffer.frame->readImageAs(Gpu::FORMAT_B8G8R8A8_UNORM, true);
    run.pixelSnapshotSource = texture;
    holdMemory(L, canvasBytes(buffer.width(), buffer.height()), run.pixelSnapshot);
  }
  return *run.pixelSnapshot;
}

int pushSize(Lua::State* L, const PixelBuffer& buffer) {
  if (!buffer.present()) return 0;
  lua().lua_pushinteger(L, buffer.width());
  lua().lua_pushinteger(L, buffer.height());
  return 2;
}

const std::shared_ptr<Gpu::UnorderedAccessView>& unorderedViewOf(const PixelBuffer& buffer) {
  if (buffer.image != nullptr) {
    if (!buffer.image->unorderedAccessView) buffer.image->createUnorderedAccessView();
    return buffer.image->unorderedAccessView;
  }
  if (!buffer.frame->unorderedAccessView) buffer.frame->createUnorderedAccessView();
  return buffer.frame->unorderedAccessView;
}

// One group of the shader over the views at slots 0 and up, with the 32
// bytes of constants; nothing stays bound but the shader and constants.
template <typename Constant>
void dispatchPixel(Media::ComputeShader& shader, const Constant& constant,
                   std::initializer_list<std::shared_ptr<Gpu::UnorderedAccessView>> views) {
  Media::Direct3DService& d3d = *Media::Direct3DService::Get();
  Resource::ShaderList& list = *Media::neighbours().shared.shaderList;
  Gpu::Context& context = *d3d.context;
  const auto hold = context.lock();
  context.updateSubresource(*list.pixelConstant, nullptr, &constant, 0, 0);
  context.csSetConstantBuffers(0, 1, &list.pixelConstant);
  const std::vector<std::shared_ptr<Gpu::UnorderedAccessView>> bound(views);
  const auto count = static_cast<std::uint32_t>(bound.size());
  context.csSetUnorderedAccessViews(0, count, bound.data());
  shader.dispatch(1, 1, 1);
  context.csSetUnorderedAccessViews(0, count, nullptr);
}

// The premultiplied colour that putpixel's arguments give, by type.
void readPutColor(Lua::State* L, std::int32_t type, float color[4]) {
  float rgba[4];
  if (type == kColor) {
    const std::int32_t packed = checkInt32(L, 3);
    rgba[3] = static_cast<float>(checkNumber(L, 4));
    rgba[0] = static_cast<float>((packed >> 16) & 0xff) / 255.0f;
    rgba[1] = static_cast<float>((packed >> 8) & 0xff) / 255.0f;
    rgba[2] = static_cast<float>(packed & 0xff) / 255.0f;
  } else {
    std::int32_t value[4];
    for (int argument = 6; argument >= 3; --argument) value[argument - 3] = checkInt32(L, argument);
    if (type == kRgb) {
      for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>(value[i]) / 255.0f;
    } else {
      const std::array<double, 3> rgb = System::yCbCrToRgb<double>(value[0], value[1], value[2]);
      for (int i = 0; i < 3; ++i) rgba[i] = static_cast<float>(std::round(rgb[i] * kFromYc) / 255.0);
      rgba[3] = std::round(static_cast<float>(value[3]) * static_cast<float>(kFromYc)) / 255.0f;
    }
  }
  for (int i = 0; i < 3; ++i) color[i] = rgba[i] * rgba[3];
  color[3] = rgba[3];
}

}  // namespace

int pixeloption(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const char* name = checkString(L, 1);
  if (std::strcmp(name, "type") == 0) {
    run.pixelType = typeOf(checkString(L, 2));
  } else if (std::strcmp(name, "get") == 0) {
    run.pixelGet = placeOf(checkString(L, 2));
    run.clearPixelSnapshot();
  } else if (std::strcmp(name, "put") == 0) {
    run.pixelPut = placeOf(checkString(L, 2));
  } else if (std::strcmp(name, "blend") == 0) {
    run.pixelBlend = lua().lua_gettop(L) >= 2 ? checkInt32(L, 2) : -1;
  } else {
    raiseError("unsupported");
  }
  return 0;
}

int getpixel(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const int count = lua().lua_gettop(L);
  const PixelBuffer buffer = pixelBuffer(run, run.pixelGet);
  if (count == 0) return pushSize(L, buffer);
  const std::int64_t x = checkInteger(L, 1);
  const std::int64_t y = count >= 2 ? checkInteger(L, 2) : 0;
  const std::int32_t type = count >= 3 ? typeOf(checkString(L, 3)) : run.pixelType;
  if (!buffer.present()) return 0;
  const Media::ImageBuffer& pixels = snapshotOf(L, run, buffer);
  const auto column = static_cast<std::uint32_t>(std::clamp<std::int64_t>(x, 0, pixels.width - 1));
  const auto row = static_cast<std::uint32_t>(std::clamp<std::int64_t>(y, 0, pixels.height - 1));
  const std::uint8_t* bgra = pixels.row(row) + std::size_t{column} * 4;
  const std::uint8_t b = bgra[0], g = bgra[1], r = bgra[2], a = bgra[3];
  const LuaModule& module = lua();
  if (type == kRgb) {
    for (const std::uint8_t channel : {r, g, b, a}) module.lua_pushinteger(L, channel);
    return 4;
  }
  if (type == kYc) {
    const std::array<float, 3> ycc = System::rgbToYCbCr(r * kToYc, g * kToYc, b * kToYc);
    for (const float value : {ycc[0], ycc[1], ycc[2], a * kToYc}) module.lua_pushinteger(L, std::lround(value));
    return 4;
  }
  module.lua_pushinteger(L, r * 65536 + g * 256 + b);
  module.lua_pushnumber(L, static_cast<float>(a) / 255.0f);
  return 2;
}

int putpixel(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const int count = lua().lua_gettop(L);
  if (count == 0) return pushSize(L, pixelBuffer(run, run.pixelPut));
  Resource::PutPixelConstant constant{};
  constant.pos[0] = checkInt32(L, 1);
  constant.pos[1] = checkInt32(L, 2);
  readPutColor(L, run.pixelType, constant.color);
  constant.blend = run.pixelBlend;
  const PixelBuffer buffer = pixelBuffer(run, run.pixelPut);
  if (!buffer.present()) return 0;
  dispatchPixel(Media::neighbours().shared.shaderList->putPixel, constant, {unorderedViewOf(buffer)});
  return 0;
}

int copypixel(Lua::State* L) {
  ScriptPluginInstance& run = running();
  Resource::CopyPixelConstant constant{};
  constant.dstPos[0] = checkInt32(L, 1);
  constant.dstPos[1] = checkInt32(L, 2);
  constant.srcPos[0] = checkInt32(L, 3);
  constant.srcPos[1] = checkInt32(L, 4);
  constant.blend = run.pixelBlend;
  const PixelBuffer put = pixelBuffer(run, run.pixelPut);
  if (!put.present()) return 0;
  Resource::ShaderList& list = *Media::neighbours().shared.shaderList;
  if (run.pixelGet == run.pixelPut) {
    dispatchPixel(list.copyPixelWithin, constant, {unorderedViewOf(put)});
    return 0;
  }
  const PixelBuffer get = pixelBuffer(run, run.pixelGet);
  if (!get.present()) return 0;
  dispatchPixel(list.copyPixel, constant, {unorderedViewOf(put), unorderedViewOf(get)});
  return 0;
}

}  // namespace Plugin::ObjFunctions
