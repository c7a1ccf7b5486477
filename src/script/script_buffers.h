#pragma once
// The buffer names that the buffer, shader and option functions share:
// "object", "framebuffer", "tempbuffer" and "cache:" names, the last two
// kept in the render's temporary buffers. A context outside a render walk
// has no temporary buffers: nothing is found there, and a buffer made for
// it is not kept.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/render_context.h"
#include "script/lua_api.h"

namespace Media {
class ResourceBuffer;
}

namespace Plugin {

// "tempbuffer" or a name beginning with "cache:".
bool isTempBufferName(const std::string& name);
std::shared_ptr<Media::ResourceBuffer> findTempBuffer(Render::RenderObject& context, const std::string& name);
// The buffer of that name and size, else a new one that counts against the
// memory of the calling state (script_memory.h).
std::shared_ptr<Media::ResourceBuffer> getOrCreateTempBuffer(Lua::State* L, Render::RenderObject& context,
                                                             const std::string& name, std::uint32_t width,
                                                             std::uint32_t height);
// A GPU image that exists and has pixels.
bool hasPixels(const Media::ResourceBuffer* image);

}  // namespace Plugin
