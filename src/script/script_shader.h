#pragma once
// The shader blocks of an effect script: block comments that begin with
// "--[[pixelshader" or "--[[computeshader", a block name and ":", holding
// HLSL up to the first "]]". They are compiled once per script on the first
// shader call and kept in the script's shared resource.
#include <string>

#include "effect/script_effect.h"

namespace Media {
class PixelShader;
class ComputeShader;
}  // namespace Media

namespace Plugin {

class ScriptShaderList {
 public:
  // Compiles every block into a new list; the first failing block ends the
  // build with a warning and leaves the blocks before it usable.
  static void createShaderList(Effect::ScriptEffect::CommonResource& resource);
  // The shader stored under the name when it is of that kind, else null;
  // the list is built first when the resource has none.
  static Media::PixelShader* findPixelShader(Effect::ScriptEffect::CommonResource& resource, const std::string& name);
  static Media::ComputeShader* findComputeShader(Effect::ScriptEffect::CommonResource& resource,
                                                 const std::string& name);
};

}  // namespace Plugin
