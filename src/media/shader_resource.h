#pragma once
// Mixins of the classes that draw: the built-in shaders, the state lists and
// the figure and transition lists of the resource service, taken when the
// object is made (null while the resource service is absent).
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

class FigureResource {
 protected:
  FigureResource() : figureList(Media::neighbours().drawing.figures) {}
  FigureList* figureList;
};

class TransitionResource {
 protected:
  TransitionResource() : transitionList(Media::neighbours().drawing.transitions) {}
  TransitionList* transitionList;
};

}  // namespace Resource
