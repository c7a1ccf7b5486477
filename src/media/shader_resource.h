#pragma once
// Mixins of the classes that draw: the built-in shaders and the state lists
// of the resource service, taken when the object is made.
#include "media/neighbours.h"
#include "media/shader.h"

namespace Resource {

class ShaderResource {
 protected:
  ShaderResource() : shaderList(Media::neighbours().shared.shaderList) {}
  ShaderList* shaderList;
};

class ShaderStateResource {
 protected:
  ShaderStateResource()
      : samplerStates(Media::neighbours().shared.samplerStates),
        blendStates(Media::neighbours().shared.blendStates),
        rasterizerStates(Media::neighbours().shared.rasterizerStates) {}
  Shader::SamplerStateList* samplerStates;
  Shader::BlendStateList* blendStates;
  Shader::RasterizerStateList* rasterizerStates;
};

}  // namespace Resource
