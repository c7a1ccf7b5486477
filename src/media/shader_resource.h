#pragma once
// Mixins of the classes that draw: the built-in shaders and the state lists
// of the resource service, taken when the object is made.
#include "media/shader.h"

namespace Resource {

class ShaderResource {
 protected:
  ShaderResource() : shaderList(Media::sharedResources().shaderList) {}
  ShaderList* shaderList;
};

class ShaderStateResource {
 protected:
  ShaderStateResource()
      : samplerStates(Media::sharedResources().samplerStates),
        blendStates(Media::sharedResources().blendStates),
        rasterizerStates(Media::sharedResources().rasterizerStates) {}
  Shader::SamplerStateList* samplerStates;
  Shader::BlendStateList* blendStates;
  Shader::RasterizerStateList* rasterizerStates;
};

}  // namespace Resource
