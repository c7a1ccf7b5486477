#pragma once
// What a script call makes outside the Lua heap (images, copies of pixels,
// text, anchors) counts against the memory limit of the state whose code
// made the call (run_bounds.h; restricted states have one, others none). A
// call asks before it allocates and raises the limit's script error rather
// than pass it; what it keeps afterwards counts while it lives.
#include <cstdint>
#include <memory>

#include "script/lua_api.h"

namespace Media {
class ImageBuffer;
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media

namespace Plugin {

// Raises kMemoryLimitMessage when the calling state may not take that many
// bytes more.
void chargeMemory(Lua::State* L, std::uint64_t bytes);
// The bytes of a GPU image of that size in the working format, its sides
// cut as an image cuts them.
std::uint64_t imageBytes(std::uint64_t width, std::uint64_t height);
// The bytes of a CPU image of that size at four bytes a pixel, cut alike.
std::uint64_t canvasBytes(std::uint64_t width, std::uint64_t height);
// chargeMemory for a GPU image.
void chargeImage(Lua::State* L, std::uint64_t width, std::uint64_t height);
// The image's pixels count while its texture lives; nothing for none.
void holdImage(Lua::State* L, const Media::ResourceBuffer* image);
// Bytes that count while the owner lives, or as long as the state without
// one.
void holdMemory(Lua::State* L, std::uint64_t bytes, std::weak_ptr<const void> owner = {});

// Images made for the script, charged and held: a new one in the working
// format, a copy of one, one uploaded from a CPU image, and one of the
// frame (RenderBuffer::toResourceBuffer).
std::unique_ptr<Media::ResourceBuffer> makeImage(Lua::State* L, std::uint32_t width, std::uint32_t height);
std::unique_ptr<Media::ResourceBuffer> copyImage(Lua::State* L, const Media::ResourceBuffer& image);
std::unique_ptr<Media::ResourceBuffer> uploadImage(Lua::State* L, const Media::ImageBuffer& image);
std::unique_ptr<Media::ResourceBuffer> frameImage(Lua::State* L, Media::RenderBuffer& frame, bool copy);
// Counts an image that was made without asking first (what a filter gave):
// when it does not fit, it is dropped and the limit's error raised.
void keepImage(Lua::State* L, std::unique_ptr<Media::ResourceBuffer>& image);

}  // namespace Plugin
