// obj.copybuffer and obj.clearbuffer: whole images between the object
// image, the frame, the render's temporary buffers and image files.
#include <cstring>

#include "effect/neighbours.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/temp_buffers.h"
#include "script/obj_functions.h"
#include "script/script_buffers.h"
#include "script/script_call.h"
#include "script/script_memory.h"

namespace Plugin {

bool isTempBufferName(const std::string& name) { return name == "tempbuffer" || name.rfind("cache:", 0) == 0; }

std::shared_ptr<Media::ResourceBuffer> findTempBuffer(Render::RenderObject& context, const std::string& name) {
  return context.tempBuffers != nullptr ? context.tempBuffers->find(name) : nullptr;
}

std::shared_ptr<Media::ResourceBuffer> getOrCreateTempBuffer(Lua::State* L, Render::RenderObject& context,
                                                             const std::string& name, std::uint32_t width,
                                                             std::uint32_t height) {
  const std::shared_ptr<Media::ResourceBuffer> kept = findTempBuffer(context, name);
  if (kept != nullptr && kept->width == width && kept->height == height) {
    return Media::getOrCreateTempBuffer(*context.tempBuffers, name, width, height);
  }
  chargeImage(L, width, height);
  std::shared_ptr<Media::ResourceBuffer> made =
      context.tempBuffers != nullptr ? Media::getOrCreateTempBuffer(*context.tempBuffers, name, width, height)
                                     : std::make_shared<Media::ResourceBuffer>(width, height);
  holdImage(L, made.get());
  return made;
}

bool hasPixels(const Media::ResourceBuffer* image) {
  return image != nullptr && image->texture != nullptr && image->width != 0 && image->height != 0;
}

namespace ObjFunctions {

namespace {

enum class Place { Object, Frame, Temp, Image, Other };

constexpr char kImagePrefix[] = "image:";

Place placeOf(const std::string& name) {
  if (name == "object") return Place::Object;
  if (name == "framebuffer") return Place::Frame;
  if (isTempBufferName(name)) return Place::Temp;
  if (name.rfind(kImagePrefix, 0) == 0) return Place::Image;
  return Place::Other;
}

bool allowed(Place source, Place destination) {
  switch (source) {
    case Place::Frame: return destination == Place::Object || destination == Place::Temp;
    case Place::Object: return destination == Place::Temp || destination == Place::Frame;
    case Place::Temp: return destination == Place::Object || destination == Place::Temp || destination == Place::Frame;
    case Place::Image: return destination == Place::Object || destination == Place::Temp;
    case Place::Other: return false;
  }
  return false;
}

bool frameHasPixels(const Media::RenderBuffer* frame) {
  return frame != nullptr && frame->texture != nullptr && frame->width != 0 && frame->height != 0;
}

Media::PixelShader& copyShader() { return Media::neighbours().shared.shaderList->copy; }

// Draws the image over the whole frame when both have one size.
void drawIntoFrame(Media::RenderBuffer* frame, Media::ResourceBuffer& image) {
  if (frame == nullptr || frame->width != image.width || frame->height != image.height) {
    raiseError("different buffer size");
  }
  copyShader().drawInputToRender(*frame, image);
}

// The source image; false when it does not exist (or the file cannot be
// read).
bool copyFromImageFile(Lua::State* L, ScriptPluginInstance& run, Render::RenderObject& context,
                       const std::string& destination, const std::string& source, Place to) {
  Effect::CacheServices* cache = Effect::neighbours().cache;
  if (cache == nullptr) return false;
  const std::shared_ptr<Media::ImageBuffer> loaded =
      cache->getImage(run.resolveScriptPath(source.substr(std::strlen(kImagePrefix))));
  if (loaded == nullptr || loaded->width == 0 || loaded->height == 0) return false;
  if (to == Place::Object) {
    run.image = uploadImage(L, *loaded);
  } else if (context.tempBuffers != nullptr) {
    chargeImage(L, loaded->width, loaded->height);
    holdImage(L, Media::storeTempImage(*context.tempBuffers, destination, *loaded).get());
  }
  return true;
}

bool copy(Lua::State* L, ScriptPluginInstance& run, Render::RenderObject& context, const std::string& destination,
          const std::string& source) {
  const Place from = placeOf(source);
  const Place to = placeOf(destination);
  if (!allowed(from, to)) raiseError("invalid buffer type");
  Media::RenderBuffer* frame = context.frameTarget;
  if (from == Place::Image) return copyFromImageFile(L, run, context, destination, source, to);
  if (from == Place::Frame) {
    if (!frameHasPixels(frame)) return false;
    if (to == Place::Object) {
      run.image = frameImage(L, *frame, true);
    } else {
      copyShader().drawRenderInput(*getOrCreateTempBuffer(L, context, destination, frame->width, frame->height),
                                   *frame);
    }
    return true;
  }
  const std::shared_ptr<Media::ResourceBuffer> kept = from == Place::Temp ? findTempBuffer(context, source) : nullptr;
  Media::ResourceBuffer* image = from == Place::Object ? run.image.get() : kept.get();
  if (!hasPixels(image)) return false;
  if (to == Place::Object) {
    run.image = copyImage(L, *image);
  } else if (to == Place::Frame) {
    drawIntoFrame(frame, *image);
  } else {
    const auto target = getOrCreateTempBuffer(L, context, destination, image->width, image->height);
    // A buffer copied onto itself stays as it is.
    if (target.get() != image) copyShader().drawInput(*target, *image);
  }
  return true;
}

}  // namespace

int copybuffer(Lua::State* L) {
  std::string destination = checkString(L, 1);
  std::string source = checkString(L, 2);
  if (source == "frm") source = "framebuffer";
  if (source == "tmp") source = "tempbuffer";
  if (source == "obj") source = "object";
  if (destination == "tmp") destination = "tempbuffer";
  if (destination == "obj") destination = "object";
  ScriptPluginInstance& run = running();
  Render::RenderObject& context = run.getRenderVideoTarget();
  const bool copied = copy(L, run, context, destination, source);
  if (copied && destination == "object") {
    run.pullObj();
    run.pushObj();
    run.clearPixelSnapshot();
  }
  // Drawing that went to the temporary buffer goes on into its new copy.
  if (copied && destination == "tempbuffer" && run.drawTarget != nullptr) {
    run.drawTarget = findTempBuffer(context, destination);
  }
  lua().lua_pushboolean(L, copied ? 1 : 0);
  return 1;
}

int clearbuffer(Lua::State* L) {
  const std::string name = checkString(L, 1);
  float color[4] = {0, 0, 0, 0};
  if (lua().lua_gettop(L) >= 2) {
    const std::int32_t packed = checkInt32(L, 2);
    color[0] = static_cast<float>((packed >> 16) & 0xff) / 255.0f;
    color[1] = static_cast<float>((packed >> 8) & 0xff) / 255.0f;
    color[2] = static_cast<float>(packed & 0xff) / 255.0f;
    color[3] = 1;
  }
  ScriptPluginInstance& run = running();
  if (name == "object") {
    if (hasPixels(run.image.get())) run.image->clear(color);
  } else if (isTempBufferName(name)) {
    const auto buffer = findTempBuffer(run.getRenderVideoTarget(), name);
    if (hasPixels(buffer.get())) buffer->clear(color);
  } else if (name == "framebuffer") {
    Media::RenderBuffer* frame = run.getRenderVideoTarget().frameTarget;
    if (frameHasPixels(frame)) {
      if (!frame->renderTargetView) frame->createRenderTargetView();
      frame->service->context->clearRenderTargetView(*frame->renderTargetView, color);
    }
  } else {
    raiseError("invalid buffer type. target");
  }
  return 0;
}

}  // namespace ObjFunctions
}  // namespace Plugin
