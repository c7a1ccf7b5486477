#pragma once
// Making and storing the named temporary GPU images of a render (its
// Effect::TempBufferMap): each costs width x height, and storing one may
// trim the least recently used others.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/temp_buffer_map.h"

namespace Media {

class ImageBuffer;
class ResourceBuffer;

// Stores the image under the name with its pixels as cost.
void setTempBuffer(Effect::TempBufferMap& buffers, const std::string& name, std::shared_ptr<ResourceBuffer> image);
// The buffer of that name when it has exactly that size, else a new one
// (sides cut to 16384, content undefined); either way stored again under
// the name.
std::shared_ptr<ResourceBuffer> getOrCreateTempBuffer(Effect::TempBufferMap& buffers, const std::string& name,
                                                      std::uint32_t width, std::uint32_t height);
// Uploads the CPU image (converted to the working format when needed) and
// stores it under the name.
std::shared_ptr<ResourceBuffer> storeTempImage(Effect::TempBufferMap& buffers, const std::string& name,
                                               const ImageBuffer& image);

}  // namespace Media
