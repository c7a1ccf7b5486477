#include "media/shader.h"

#include <cctype>
#include <string_view>

#include "builtinShaders.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media/vertex_buffer.h"
#include "system/exception.h"

namespace Media {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool isPosition(const Gpu::SignatureParameter& p) {
  return std::string_view(p.semanticName).starts_with("SV_Position") && p.componentType == Gpu::ComponentType::Float32;
}

// Draws the quad with its vertex shader, after the rasterizer and blend states.
void drawQuad(PixelShader* shader, VertexShader& vertexShader, VertexBufferCommon& quad,
              const std::shared_ptr<Gpu::BlendState>& blend, const float* blendFactor) {
  Direct3DService& service = *shader->service;
  const SharedResources& shared = neighbours().shared;
  service.bindRasterizerState(shared.rasterizerStates->get(0));
  service.bindBlendState(blend ? blend : shared.blendStates->get(3), blendFactor);
  service.bindVertexShader(vertexShader);
  service.bindPixelShader(*shader);
  service.drawVertexBuffer(quad);
}

// Loads the embedded code of a built-in shader and names it on the device.
template <typename Shader>
void loadNamed(Shader& shader, const char* name, const char* place) {
  const Platform::Gpu::EmbeddedShader* code = builtinShaders(name);
  if (code == nullptr) throw System::makeException(place, "built-in shader missing.", name);
  shader.loadFromMemory(code->code, code->size);
  shader.service->device->nameShader(*shader.shader, name);
}

constexpr std::uint32_t kCompileFlags =
    Gpu::COMPILE_ENABLE_STRICTNESS | Gpu::COMPILE_OPTIMIZATION_LEVEL3 | Gpu::COMPILE_WARNINGS_ARE_ERRORS;

}  // namespace

// ---- Compilation --------------------------------------------------------------

std::vector<std::uint32_t> ShaderCompile::compileFromMemory(const char* sourceName, const std::string& source,
                                                            const char* entryPoint, const char* profile) {
  constexpr const char* kPlace = "Media::ShaderCompile::compileFromMemory";
  // The text counts up to its terminating zero.
  const std::string_view text(source.c_str());
  std::vector<std::uint32_t> code;
  std::string messages;
  const Platform::HRESULT hr =
      Gpu::compileShader(text, sourceName ? sourceName : "", entryPoint ? entryPoint : "", profile ? profile : "",
                         kCompileFlags, &code, &messages);
  if (Platform::failed(hr)) {
    if (!messages.empty()) throw System::makeException(kPlace, "D3DCompile() failed", messages.c_str());
    throw System::makeHresultException("D3DCompile", kPlace, hr);
  }
  return code;
}

Gpu::ShaderReflection ShaderCompile::getShaderReflection(const void* bytecode, std::size_t size) {
  Gpu::ShaderReflection reflection;
  const Platform::HRESULT hr = Gpu::reflectShader(bytecode, size, &reflection);
  System::checkHresult(hr, "D3DReflect", "Media::ShaderCompile::getShaderReflection");
  return reflection;
}

// ---- Pixel shaders ------------------------------------------------------------

PixelShader::PixelShader()
    : service(Direct3DService::Get()), draw([](PixelShader*, const Blend&, const float*) {}) {}

PixelShader::~PixelShader() {
  draw = nullptr;
  if (service) service->forget(this);
}

void PixelShader::loadFromMemory(const void* bytecode, std::size_t size) {
  shader.reset();
  if (service->currentPixelShader == this) service->currentPixelShader = nullptr;
  const Platform::HRESULT hr = service->device->createPixelShader(bytecode, size, &shader);
  System::checkHresult(hr, "Direct3D.device->CreatePixelShader", "Media::PixelShader::loadFromMemory");
  selectDrawFunction(bytecode, size);
}

void PixelShader::loadBuiltin(const char* name) { loadNamed(*this, name, "Media::PixelShader::loadFromMemory"); }

void PixelShader::compile(const char* sourceName, const std::string& source, const char* entryPoint) {
  const std::vector<std::uint32_t> code = compileFromMemory(sourceName, source, entryPoint, "ps_5_0");
  loadFromMemory(code.data(), code.size() * 4);
}

void PixelShader::selectDrawFunction(const void* bytecode, std::size_t size) {
  const Gpu::ShaderReflection reflection = getShaderReflection(bytecode, size);
  const auto& inputs = reflection.inputs;
  if (inputs.size() == 1 && isPosition(inputs[0])) {
    draw = &PixelShader::drawQuadPos;
  } else if (inputs.size() == 2 && isPosition(inputs[0]) && startsWithIgnoringCase(inputs[1].semanticName, "TEXCOORD") &&
             inputs[1].componentType == Gpu::ComponentType::Float32) {
    draw = &PixelShader::drawQuadPosUv;
  }
}

void PixelShader::drawQuadPos(PixelShader* shader, const Blend& blend, const float* blendFactor) {
  Resource::ShaderList& list = *neighbours().shared.shaderList;
  drawQuad(shader, list.quadPosVertexShader, list.quadPos, blend, blendFactor);
}

void PixelShader::drawQuadPosUv(PixelShader* shader, const Blend& blend, const float* blendFactor) {
  Resource::ShaderList& list = *neighbours().shared.shaderList;
  drawQuad(shader, list.quadPosUvVertexShader, list.quadPosUv, blend, blendFactor);
}

struct PixelShader::Target {
  ResourceBuffer* image = nullptr;
  RenderBuffer* frame = nullptr;
  // A band of the image's rows; all of them when count is 0.
  std::uint32_t firstRow = 0;
  std::uint32_t rowCount = 0;
};

void PixelShader::apply(const Target& target, const Constant* constant,
                        std::initializer_list<std::shared_ptr<Gpu::ShaderResourceView>> inputs, const Blend& blend,
                        const float* blendFactor) {
  Gpu::Context& context = *service->context;
  if (constant) context.psSetConstantBuffers(0, 1, constant);
  if (target.image) {
    service->setResourceRenderTarget(*target.image);
    if (target.rowCount != 0) {
      const Gpu::Viewport rows{0, static_cast<float>(target.firstRow), static_cast<float>(target.image->width),
                               static_cast<float>(target.rowCount), 0, 1};
      context.rsSetViewports(1, &rows);
    }
  } else {
    service->setRenderTarget(*target.frame);
  }
  const std::vector<std::shared_ptr<Gpu::ShaderResourceView>> views(inputs);
  const auto count = static_cast<std::uint32_t>(views.size());
  if (count) context.psSetShaderResources(0, count, views.data());
  draw(this, blend, blendFactor);
  if (count) context.psSetShaderResources(0, count, nullptr);
  context.omSetRenderTargets(0, nullptr);
}

namespace {

const std::shared_ptr<Gpu::ShaderResourceView>& viewOf(ResourceBuffer& image) {
  if (!image.shaderResourceView) image.createShaderResourceView();
  return image.shaderResourceView;
}

const std::shared_ptr<Gpu::ShaderResourceView>& viewOf(RenderBuffer& frame) {
  if (!frame.shaderResourceView) frame.createShaderResourceView();
  return frame.shaderResourceView;
}

}  // namespace

void PixelShader::drawNoInput(ResourceBuffer& target, const Constant* constant, const Blend& blend) {
  apply({&target, nullptr}, constant, {}, blend, nullptr);
}

void PixelShader::drawInputConstant(ResourceBuffer& target, ResourceBuffer& input, const Constant* constant,
                                    const Blend& blend) {
  apply({&target, nullptr}, constant, {viewOf(input)}, blend, nullptr);
}

void PixelShader::drawInputConstantRows(ResourceBuffer& target, ResourceBuffer& input, const Constant* constant,
                                        std::uint32_t first, std::uint32_t count) {
  apply({&target, nullptr, first, count}, constant, {viewOf(input)}, {}, nullptr);
}

void PixelShader::drawInputConstantToRender(RenderBuffer& target, ResourceBuffer& input, const Constant* constant,
                                            const Blend& blend) {
  apply({nullptr, &target}, constant, {viewOf(input)}, blend, nullptr);
}

void PixelShader::drawInputBlendFactorToRender(RenderBuffer& target, ResourceBuffer& input, const Blend& blend,
                                               const float* blendFactor) {
  apply({nullptr, &target}, nullptr, {viewOf(input)}, blend, blendFactor);
}

void PixelShader::drawInput(ResourceBuffer& target, ResourceBuffer& input, const Blend& blend) {
  apply({&target, nullptr}, nullptr, {viewOf(input)}, blend, nullptr);
}

void PixelShader::drawInputToRender(RenderBuffer& target, ResourceBuffer& input) {
  apply({nullptr, &target}, nullptr, {viewOf(input)}, {}, nullptr);
}

void PixelShader::drawTwoInputs(ResourceBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
                                const Blend& blend) {
  apply({&target, nullptr}, nullptr, {viewOf(input0), viewOf(input1)}, blend, nullptr);
}

void PixelShader::drawTwoInputsConstant(ResourceBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
                                        const Constant* constant, const Blend& blend) {
  apply({&target, nullptr}, constant, {viewOf(input0), viewOf(input1)}, blend, nullptr);
}

void PixelShader::drawTwoInputsToRender(RenderBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
                                        const Blend& blend) {
  apply({nullptr, &target}, nullptr, {viewOf(input0), viewOf(input1)}, blend, nullptr);
}

void PixelShader::drawViewToRender(RenderBuffer& target, const std::shared_ptr<Gpu::ShaderResourceView>& view,
                                   const Blend& blend) {
  apply({nullptr, &target}, nullptr, {view}, blend, nullptr);
}

void PixelShader::drawRenderInput(ResourceBuffer& target, RenderBuffer& input) {
  apply({&target, nullptr}, nullptr, {viewOf(input)}, {}, nullptr);
}

// ---- Compute shaders ----------------------------------------------------------

ComputeShader::ComputeShader() : service(Direct3DService::Get()) {}

ComputeShader::~ComputeShader() {
  if (service) service->forget(this);
}

void ComputeShader::loadFromMemory(const void* bytecode, std::size_t size) {
  shader.reset();
  if (service->currentComputeShader == this) service->currentComputeShader = nullptr;
  const Platform::HRESULT hr = service->device->createComputeShader(bytecode, size, &shader);
  System::checkHresult(hr, "Direct3D.device->CreateComputeShader", "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::loadBuiltin(const char* name) {
  loadNamed(*this, name, "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::compile(const char* sourceName, const std::string& source, const char* entryPoint) {
  const std::vector<std::uint32_t> code = compileFromMemory(sourceName, source, entryPoint, "cs_5_0");
  loadFromMemory(code.data(), code.size() * 4);
}

void ComputeShader::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  service->bindComputeShader(*this);
  service->context->dispatch(x, y, z);
}

// ---- Vertex shaders -----------------------------------------------------------

VertexShader::VertexShader() : service(Direct3DService::Get()) {}

VertexShader::~VertexShader() {
  if (service) service->forget(this);
}

void VertexShader::loadFromMemory(const void* bytecode, std::size_t size) {
  shader.reset();
  inputLayout.reset();
  if (service->currentVertexShader == this) service->currentVertexShader = nullptr;
  const Platform::HRESULT hr = service->device->createVertexShader(bytecode, size, &shader);
  System::checkHresult(hr, "Direct3D.device->CreateVertexShader", "Media::VertexShader::loadFromMemory");
  createInputLayout(bytecode, size);
}

void VertexShader::loadBuiltin(const char* name) { loadNamed(*this, name, "Media::VertexShader::loadFromMemory"); }

Gpu::Format inputElementFormat(const Gpu::SignatureParameter& p) {
  int column;
  switch (p.componentType) {
    case Gpu::ComponentType::UInt32: column = 0; break;
    case Gpu::ComponentType::SInt32: column = 1; break;
    case Gpu::ComponentType::Float32: column = 2; break;
    default: return Gpu::FORMAT_UNKNOWN;
  }
  static constexpr Gpu::Format kTable[4][3] = {
      {Gpu::FORMAT_R32_UINT, Gpu::FORMAT_R32_SINT, Gpu::FORMAT_R32_FLOAT},
      {Gpu::FORMAT_R32G32_UINT, Gpu::FORMAT_R32G32_SINT, Gpu::FORMAT_R32G32_FLOAT},
      {Gpu::FORMAT_R32G32B32_UINT, Gpu::FORMAT_R32G32B32_SINT, Gpu::FORMAT_R32G32B32_FLOAT},
      {Gpu::FORMAT_R32G32B32A32_UINT, Gpu::FORMAT_R32G32B32A32_SINT, Gpu::FORMAT_R32G32B32A32_FLOAT},
  };
  int row;
  if (p.mask == 1) {
    row = 0;
  } else if (p.mask <= 3) {
    row = 1;
  } else if (p.mask <= 7) {
    row = 2;
  } else {
    const std::string_view name = p.semanticName;
    const bool threeOfFour = (name.size() == 8 && startsWithIgnoringCase(name, "POSITION")) ||
                             (name.size() == 6 && startsWithIgnoringCase(name, "NORMAL"));
    row = threeOfFour ? 2 : 3;
  }
  if (p.mask == 0 || p.mask > 15) return Gpu::FORMAT_UNKNOWN;
  return kTable[row][column];
}

void VertexShader::createInputLayout(const void* bytecode, std::size_t size) {
  const Gpu::ShaderReflection reflection = ShaderCompile::getShaderReflection(bytecode, size);
  std::vector<Gpu::InputElementDesc> elements;
  for (const Gpu::SignatureParameter& p : reflection.inputs) {
    if (p.systemValue) continue;  // made by the input assembler
    Gpu::InputElementDesc element;
    element.semanticName = p.semanticName.c_str();
    element.semanticIndex = p.semanticIndex;
    element.format = inputElementFormat(p);
    elements.push_back(element);
  }
  inputLayout.reset();
  const Platform::HRESULT hr = service->device->createInputLayout(
      elements.data(), static_cast<std::uint32_t>(elements.size()), bytecode, size, &inputLayout);
  System::checkHresult(hr, "Direct3D.device->CreateInputLayout", "Media::VertexShader::createInputLayout");
}

}  // namespace Media
