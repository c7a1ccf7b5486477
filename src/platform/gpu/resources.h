#pragma once
// GPU objects, made by a Device and shared through std::shared_ptr: the
// last owner to let go releases the object once the GPU is done with it.
// A binding on the Context holds a reference too, as a bound COM object
// would. Objects belong to the device that made them.
#include <memory>
#include <utility>

#include "platform/gpu/compiler.h"
#include "platform/gpu/types.h"

namespace Platform::Gpu {

class Resource {
 public:
  enum class Kind { Buffer, Texture2D };
  virtual ~Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  Kind kind() const { return kind_; }

 protected:
  explicit Resource(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

class Texture2D : public Resource {
 public:
  const Texture2DDesc& desc() const { return desc_; }

 protected:
  explicit Texture2D(const Texture2DDesc& desc) : Resource(Kind::Texture2D), desc_(desc) {}

 private:
  Texture2DDesc desc_;
};

class Buffer : public Resource {
 public:
  const BufferDesc& desc() const { return desc_; }

 protected:
  explicit Buffer(const BufferDesc& desc) : Resource(Kind::Buffer), desc_(desc) {}

 private:
  BufferDesc desc_;
};

// A view of a whole texture in its own format. Holds the texture.
class View {
 public:
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }

 protected:
  explicit View(std::shared_ptr<Texture2D> texture) : texture_(std::move(texture)) {}

 private:
  std::shared_ptr<Texture2D> texture_;
};

class ShaderResourceView : public View {
 protected:
  using View::View;
};

class RenderTargetView : public View {
 protected:
  using View::View;
};

class UnorderedAccessView : public View {
 protected:
  using View::View;
};

// A shader with its reflection (Device::create*Shader).
class Shader {
 public:
  virtual ~Shader() = default;
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  const ShaderReflection& reflection() const { return reflection_; }

 protected:
  explicit Shader(ShaderReflection reflection) : reflection_(std::move(reflection)) {}

 private:
  ShaderReflection reflection_;
};

class VertexShader : public Shader {
 protected:
  using Shader::Shader;
};

class PixelShader : public Shader {
 protected:
  using Shader::Shader;
};

// How vertex buffers feed a vertex shader's inputs.
class InputLayout {
 public:
  virtual ~InputLayout() = default;
  InputLayout(const InputLayout&) = delete;
  InputLayout& operator=(const InputLayout&) = delete;

 protected:
  InputLayout() = default;
};

// Pipeline states: immutable descriptions.
template <typename Desc>
class State {
 public:
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  const Desc& desc() const { return desc_; }

 protected:
  explicit State(const Desc& desc) : desc_(desc) {}

 private:
  Desc desc_;
};

class BlendState : public State<BlendDesc> {
 protected:
  using State::State;
};

class RasterizerState : public State<RasterizerDesc> {
 protected:
  using State::State;
};

class SamplerState : public State<SamplerDesc> {
 protected:
  using State::State;
};

class ComputeShader {
 public:
  virtual ~ComputeShader() = default;
  ComputeShader(const ComputeShader&) = delete;
  ComputeShader& operator=(const ComputeShader&) = delete;
  const ShaderReflection& reflection() const { return reflection_; }

 protected:
  explicit ComputeShader(ShaderReflection reflection) : reflection_(std::move(reflection)) {}

 private:
  ShaderReflection reflection_;
};

}  // namespace Platform::Gpu
