#pragma once
// Shader objects: pixel shaders drawn over a full-target quad, compute
// shaders dispatched over a grid, vertex shaders with the input layout of
// their signature; run-time compilation of HLSL; and the apply operations
// that make one full-target pass one call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/direct3d_service.h"

namespace Media {

class ResourceBuffer;
class RenderBuffer;

class ShaderBase {
 public:
  virtual ~ShaderBase() = default;
};

class ShaderCompile {
 public:
  // The bytecode of HLSL source; a warning fails the compile.
  static std::vector<std::uint32_t> compileFromMemory(const char* sourceName, const std::string& source,
                                                      const char* entryPoint, const char* profile);
  static Gpu::ShaderReflection getShaderReflection(const void* bytecode, std::size_t size);
};

class PixelShader : public ShaderBase, public ShaderCompile {
 public:
  using DrawFunction = std::function<void(PixelShader* shader, const std::shared_ptr<Gpu::BlendState>& blend,
                                          const float* blendFactor)>;

  PixelShader();
  ~PixelShader() override;
  PixelShader(const PixelShader&) = delete;
  PixelShader& operator=(const PixelShader&) = delete;

  void loadFromMemory(const void* bytecode, std::size_t size);
  // The built-in shader of that name (src/shaders), named on the device so
  // that its CPU body runs where the render path has one; a missing one
  // throws as a failed load.
  void loadBuiltin(const char* name);
  void compile(const char* sourceName, const std::string& source, const char* entryPoint);
  // Position-only quad for a shader that reads SV_Position alone, the quad
  // with coordinates for SV_Position and a TEXCOORD; else `draw` stays.
  void selectDrawFunction(const void* bytecode, std::size_t size);
  static void drawQuadPos(PixelShader* shader, const std::shared_ptr<Gpu::BlendState>& blend, const float* blendFactor);
  static void drawQuadPosUv(PixelShader* shader, const std::shared_ptr<Gpu::BlendState>& blend,
                            const float* blendFactor);

  // Full-target passes: constant buffer at b0, target, inputs at t0 and t1,
  // draw (blending off unless a state is given), then nothing stays bound.
  using Constant = std::shared_ptr<Gpu::Buffer>;
  using Blend = std::shared_ptr<Gpu::BlendState>;
  void drawNoInput(ResourceBuffer& target, const Constant* constant, const Blend& blend = {});
  void drawInputConstant(ResourceBuffer& target, ResourceBuffer& input, const Constant* constant,
                         const Blend& blend = {});
  // The same pass over rows [first, first + count) of the target only, one
  // band of a long pass: shaders that read the input under the pixel.
  void drawInputConstantRows(ResourceBuffer& target, ResourceBuffer& input, const Constant* constant,
                             std::uint32_t first, std::uint32_t count);
  void drawInputConstantToRender(RenderBuffer& target, ResourceBuffer& input, const Constant* constant,
                                 const Blend& blend = {});
  void drawInputBlendFactorToRender(RenderBuffer& target, ResourceBuffer& input, const Blend& blend,
                                    const float* blendFactor);
  void drawInput(ResourceBuffer& target, ResourceBuffer& input, const Blend& blend = {});
  void drawInputToRender(RenderBuffer& target, ResourceBuffer& input);
  void drawTwoInputs(ResourceBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1, const Blend& blend = {});
  void drawTwoInputsConstant(ResourceBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
                             const Constant* constant, const Blend& blend = {});
  void drawTwoInputsToRender(RenderBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
                             const Blend& blend = {});
  void drawViewToRender(RenderBuffer& target, const std::shared_ptr<Gpu::ShaderResourceView>& view,
                        const Blend& blend = {});
  void drawRenderInput(ResourceBuffer& target, RenderBuffer& input);

  Direct3DService* service;
  std::shared_ptr<Gpu::PixelShader> shader;
  DrawFunction draw;

 private:
  struct Target;
  void apply(const Target& target, const Constant* constant,
             std::initializer_list<std::shared_ptr<Gpu::ShaderResourceView>> inputs, const Blend& blend,
             const float* blendFactor);
};

class ComputeShader : public ShaderBase, public ShaderCompile {
 public:
  ComputeShader();
  ~ComputeShader() override;
  ComputeShader(const ComputeShader&) = delete;
  ComputeShader& operator=(const ComputeShader&) = delete;

  void loadFromMemory(const void* bytecode, std::size_t size);
  void loadBuiltin(const char* name);
  void compile(const char* sourceName, const std::string& source, const char* entryPoint);
  // Binds the shader and runs x * y * z groups; the caller binds resources.
  void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z);

  Direct3DService* service;
  std::shared_ptr<Gpu::ComputeShader> shader;
};

class VertexShader {
 public:
  VertexShader();
  ~VertexShader();
  VertexShader(const VertexShader&) = delete;
  VertexShader& operator=(const VertexShader&) = delete;

  void loadFromMemory(const void* bytecode, std::size_t size);
  void loadBuiltin(const char* name);
  // One element per input of the signature, each after the one before.
  void createInputLayout(const void* bytecode, std::size_t size);

  Direct3DService* service;
  std::shared_ptr<Gpu::VertexShader> shader;
  std::shared_ptr<Gpu::InputLayout> inputLayout;
};

// The vertex format of an input: from its component mask and type; a
// position or normal of four components is fed three.
Gpu::Format inputElementFormat(const Gpu::SignatureParameter& parameter);

}  // namespace Media
