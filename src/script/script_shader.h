#pragma once
// The shader blocks of an effect script: block comments that begin with
// "--[[pixelshader" or "--[[computeshader", a block name and ":", holding
// HLSL up to the first "]]". They are compiled once per version of the
// script's source, on the first shader call, and kept in the script's
// shared resource. A shader found here stays valid while the caller holds
// the pointer, even when a reload drops the list meanwhile.
#include <memory>
#include <string>

#include "effect/script_effect.h"

namespace Media {
class PixelShader;
class ComputeShader;
}  // namespace Media

namespace Plugin {

class ScriptShaderList {
 public:
  using ShaderList = Effect::ScriptEffect::CommonResource::ShaderList;

  // Compiles every block of the current source into a new list; the first
  // failing block ends the build with a warning and leaves the blocks
  // before it usable. The list is kept unless one was kept meanwhile.
  static std::shared_ptr<ShaderList> createShaderList(Effect::ScriptEffect::CommonResource& resource);
  // The shader stored under the name when it is of that kind, else null;
  // the list is built first when the resource keeps none.
  static std::shared_ptr<Media::PixelShader> findPixelShader(Effect::ScriptEffect::CommonResource& resource,
                                                             const std::string& name);
  static std::shared_ptr<Media::ComputeShader> findComputeShader(Effect::ScriptEffect::CommonResource& resource,
                                                                 const std::string& name);
};

}  // namespace Plugin
