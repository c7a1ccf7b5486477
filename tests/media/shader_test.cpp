// Shader objects: the draw-function choice, the input-layout rule, compile
// failures, the apply operations and the bind cache.
#include <gtest/gtest.h>

#include <cstring>

#include "media/vertex_buffer.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace MediaTesting {
namespace {

using Draw = void (*)(Media::PixelShader*, const std::shared_ptr<Gpu::BlendState>&, const float*);

class Shaders : public MediaGpuTest {};

TEST_F(Shaders, DrawFunctionFollowsTheDeclaredInputs) {
  struct Case {
    const char* inputs;
    Draw expected;  // null: the shader draws nothing
  };
  const Case cases[] = {
      {"float4 pos : SV_Position", &Media::PixelShader::drawQuadPos},
      {"float4 pos : SV_POSITION, float2 uv : TEXCOORD0", &Media::PixelShader::drawQuadPosUv},
      {"float4 pos : SV_Position, float2 uv : TexCoord3", &Media::PixelShader::drawQuadPosUv},
      {"float4 pos : SV_Position, float2 uv : TEXCOORD0, float4 c : COLOR0", nullptr},
      {"float4 pos : SV_Position, float4 c : COLOR0", nullptr},
      {"float2 uv : TEXCOORD0, float4 pos : SV_Position", nullptr},
  };
  const std::vector<float> red(16 * 4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs);
    auto shader = pixelShader(std::string("float4 main(") + c.inputs + ") : SV_Target { return float4(1, 0, 0, 1); }");
    const Draw* chosen = shader->draw.target<Draw>();
    EXPECT_EQ(chosen ? *chosen : nullptr, c.expected);
    auto target = image(4, 4, red);
    shader->drawNoInput(*target, nullptr);
    EXPECT_EQ(pixels(*target->texture)[0], c.expected ? 1.0f : 0.0f);
  }
}

TEST_F(Shaders, InputElementFormatsFollowMaskTypeAndName) {
  using Gpu::ComponentType;
  struct Case {
    const char* name;
    std::uint8_t mask;
    ComponentType type;
    Gpu::Format format;
  };
  const Case cases[] = {
      {"TEXCOORD", 1, ComponentType::UInt32, Gpu::FORMAT_R32_UINT},
      {"TEXCOORD", 1, ComponentType::Float32, Gpu::FORMAT_R32_FLOAT},
      {"TEXCOORD", 3, ComponentType::SInt32, Gpu::FORMAT_R32G32_SINT},
      {"TEXCOORD", 2, ComponentType::Float32, Gpu::FORMAT_R32G32_FLOAT},
      {"COLOR", 7, ComponentType::Float32, Gpu::FORMAT_R32G32B32_FLOAT},
      {"COLOR", 4, ComponentType::UInt32, Gpu::FORMAT_R32G32B32_UINT},
      {"COLOR", 15, ComponentType::Float32, Gpu::FORMAT_R32G32B32A32_FLOAT},
      {"COLOR", 8, ComponentType::SInt32, Gpu::FORMAT_R32G32B32A32_SINT},
      {"POSITION", 15, ComponentType::Float32, Gpu::FORMAT_R32G32B32_FLOAT},
      {"Normal", 15, ComponentType::SInt32, Gpu::FORMAT_R32G32B32_SINT},
      {"POSITIONS", 15, ComponentType::Float32, Gpu::FORMAT_R32G32B32A32_FLOAT},
      {"COLOR", 15, ComponentType::Unknown, Gpu::FORMAT_UNKNOWN},
  };
  for (const Case& c : cases) {
    Gpu::SignatureParameter p;
    p.semanticName = c.name;
    p.mask = c.mask;
    p.componentType = c.type;
    EXPECT_EQ(Media::inputElementFormat(p), c.format) << c.name << " " << int{c.mask};
  }
}

TEST_F(Shaders, FourComponentPositionIsFedThreeFloats) {
  Media::VertexShader vs;
  const auto code = Media::ShaderCompile::compileFromMemory("layout.hlsl", R"(
struct Output { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
Output main(float4 pos : POSITION, float2 uv : TEXCOORD0) {
  Output o;
  o.pos = pos;  // w comes from the input assembler
  o.uv = uv;
  return o;
})", "main", "vs_5_0");
  vs.loadFromMemory(code.data(), code.size() * 4);
  // 3 + 2 floats per vertex: a strip that covers the target.
  const float vertices[4][5] = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
  Media::VertexBufferCommon quad;
  Media::VertexBufferCommon::create(quad, vertices, 4, 20);
  auto uv = pixelShader("float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target "
                        "{ return float4(uv, 0, 1); }");
  auto target = image(4, 4, std::vector<float>(64, 0));
  service().setResourceRenderTarget(*target);
  service().bindRasterizerState(rasterizers().get(0));
  service().bindBlendState(blends().get(3));
  service().bindVertexShader(vs);
  service().bindPixelShader(*uv);
  service().drawVertexBuffer(quad);
  context().omSetRenderTargets(0, nullptr);
  const auto p = pixels(*target->texture);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      EXPECT_NEAR(p[(y * 4 + x) * 4], (x + 0.5f) / 4, 1e-3f);
      EXPECT_NEAR(p[(y * 4 + x) * 4 + 1], (y + 0.5f) / 4, 1e-3f);
      EXPECT_EQ(p[(y * 4 + x) * 4 + 3], 1.0f);
    }
  }
}

TEST_F(Shaders, CompileAndLoadFailuresNameTheCall) {
  Media::PixelShader shader;
  const std::string warning = TestSupport::exceptionText([&] {
    shader.compile("script.anm2", "float4 main(float4 p : SV_Position) : SV_Target { return undefinedName; }",
                   "main");
  });
  EXPECT_EQ(warning.rfind("D3DCompile() failed\n\n[Note]\n", 0), 0u) << warning;
  EXPECT_NE(warning.find("script.anm2:1"), std::string::npos) << warning;
  EXPECT_NE(warning.find("undefinedName"), std::string::npos) << warning;
  EXPECT_NE(warning.find("[Place]\nMedia::ShaderCompile::compileFromMemory()"), std::string::npos) << warning;

  const std::uint32_t garbage[] = {0x07230203, 0x10000, 0, 10, 0};
  const std::string load = TestSupport::exceptionText([&] { shader.loadFromMemory(garbage, sizeof garbage); });
  EXPECT_EQ(load.rfind("Direct3D.device->CreatePixelShader() failed.", 0), 0u) << load;
  EXPECT_NE(load.find("Media::PixelShader::loadFromMemory()"), std::string::npos) << load;
  EXPECT_FALSE(shader.shader);

  Media::ComputeShader compute;
  EXPECT_NE(TestSupport::exceptionText([&] { compute.compile("c.hlsl", "[numthreads(1,1,1)] void main() {}", "x"); })
                .find("D3DCompile() failed"),
            std::string::npos);
  Media::VertexShader vertex;
  const std::string layout = TestSupport::exceptionText([&] {
    const auto code = Media::ShaderCompile::compileFromMemory(
        "p.hlsl", "float4 main(float4 p : SV_Position) : SV_Target { return p; }", "main", "ps_5_0");
    vertex.createInputLayout(code.data(), code.size() * 4);  // not a vertex shader's signature
  });
  EXPECT_EQ(layout.rfind("Direct3D.device->CreateInputLayout() failed.", 0), 0u) << layout;
}

TEST_F(Shaders, ApplyOperationsLeaveNothingBound) {
  auto copy = pixelShader(
      "Texture2D<float4> a : register(t0); Texture2D<float4> b : register(t1);\n"
      "cbuffer C : register(b0) { float4 add; };\n"
      "float4 main(float4 pos : SV_Position) : SV_Target "
      "{ return a.Load(int3(pos.xy, 0)) + b.Load(int3(pos.xy, 0)) + add; }");
  std::vector<float> values(16 * 4);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7) / 8;
  auto first = image(4, 4, values);
  auto second = image(4, 4, std::vector<float>(64, 0));
  auto third = image(4, 4, std::vector<float>(64, 0));
  Media::RenderBuffer frame;
  frame.format = service().pixelFormat;
  frame.createTexture2D(4, 4);
  std::shared_ptr<Gpu::Buffer> constant;
  const float zero[4] = {};
  Media::ConstantBufferCommon::create(&constant, zero, 16);
  first->createShaderResourceView();
  const float factor[4] = {1, 1, 1, 1};
  const std::function<void()> operations[] = {
      [&] { copy->drawNoInput(*second, &constant); },
      [&] { copy->drawInputConstant(*second, *first, &constant); },
      [&] { copy->drawInputConstantToRender(frame, *first, &constant); },
      [&] { copy->drawInputBlendFactorToRender(frame, *first, blends().get(19), factor); },
      [&] { copy->drawInput(*second, *first); },
      [&] { copy->drawInputToRender(frame, *first); },
      [&] { copy->drawTwoInputs(*second, *first, *third); },
      [&] { copy->drawTwoInputsToRender(frame, *first, *third); },
      [&] { copy->drawViewToRender(frame, first->shaderResourceView); },
      [&] { copy->drawRenderInput(*second, frame); },
  };
  for (std::size_t i = 0; i < std::size(operations); ++i) {
    SCOPED_TRACE("operation " + std::to_string(i));
    operations[i]();
    std::shared_ptr<Gpu::RenderTargetView> targets[Gpu::kRenderTargetSlots];
    context().omGetRenderTargets(Gpu::kRenderTargetSlots, targets);
    for (const auto& t : targets) EXPECT_FALSE(t);
    std::shared_ptr<Gpu::ShaderResourceView> inputs[2];
    context().psGetShaderResources(0, 2, inputs);
    EXPECT_FALSE(inputs[0] || inputs[1]);
  }
  // The image just written is the next pass's input.
  copy->drawInput(*second, *first);
  copy->drawInput(*third, *second);
  EXPECT_EQ(pixels(*third->texture), values);
}

TEST_F(Shaders, PassesToFrameTargetsDrawWithoutBlending) {
  auto copy = pixelShader("Texture2D<float4> t : register(t0);\n"
                          "float4 main(float4 pos : SV_Position) : SV_Target { return t.Load(int3(pos.xy, 0)); }");
  const std::vector<float> half(64, 0.5f);
  auto source = image(4, 4, half);
  auto target = image(4, 4, half);
  copy->drawInput(*target, *source, blends().get(17));  // leaves the sum state cached
  EXPECT_EQ(pixels(*target->texture), std::vector<float>(64, 1.0f));
  Media::RenderBuffer frame;
  frame.format = service().pixelFormat;
  frame.createTexture2D(4, 4);
  fill(*frame.texture, half);
  copy->drawInputToRender(frame, *source);
  EXPECT_EQ(pixels(*frame.texture), half);
  copy->drawInput(*target, *source, blends().get(17));
  copy->drawRenderInput(*target, frame);
  EXPECT_EQ(pixels(*target->texture), half);
}

TEST_F(Shaders, BlendFactorReachesTheDeviceEveryTime) {
  auto copy = pixelShader("Texture2D<float4> t : register(t0);\n"
                          "float4 main(float4 pos : SV_Position) : SV_Target { return t.Load(int3(pos.xy, 0)); }");
  auto source = image(2, 2, std::vector<float>(16, 1.0f));
  Media::RenderBuffer frame;
  frame.format = service().pixelFormat;
  frame.createTexture2D(2, 2);
  for (float f : {0.25f, 0.75f}) {
    fill(*frame.texture, std::vector<float>(16, 0.0f));
    const float factor[4] = {f, f, f, f};
    copy->drawInputBlendFactorToRender(frame, *source, blends().get(19), factor);  // s f + d (1 - f)
    EXPECT_EQ(pixels(*frame.texture)[0], f);
  }
  // Without a factor, a cached state costs no call and stays cached.
  service().bindBlendState(blends().get(0));
  EXPECT_EQ(service().currentBlendState, blends().get(0).get());
  service().bindBlendState(blends().get(0));
  EXPECT_EQ(service().currentBlendState, blends().get(0).get());
}

TEST_F(Shaders, CachedBindingsMakeNoDeviceCall) {
  // A binding made behind the cache stays on the device while the cache
  // holds the object asked for: the cached binding makes no call.
  auto red = pixelShader("float4 main(float4 pos : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }");
  auto green = pixelShader("float4 main(float4 pos : SV_Position) : SV_Target { return float4(0, 1, 0, 1); }");
  auto target = image(1, 1, std::vector<float>(4, 0));
  red->drawNoInput(*target, nullptr);
  EXPECT_EQ(pixels(*target->texture), (std::vector<float>{1, 0, 0, 1}));
  context().psSetShader(green->shader);
  red->drawNoInput(*target, nullptr);
  EXPECT_EQ(pixels(*target->texture), (std::vector<float>{0, 1, 0, 1}));
  service().currentPixelShader = nullptr;
  context().omSetBlendState(blends().get(17), nullptr, 0xFFFFFFFF);  // the sum
  red->drawNoInput(*target, nullptr);  // blending off is cached
  EXPECT_EQ(pixels(*target->texture), (std::vector<float>{1, 1, 0, 2}));
  service().currentBlendState = nullptr;
  red->drawNoInput(*target, nullptr);
  EXPECT_EQ(pixels(*target->texture), (std::vector<float>{1, 0, 0, 1}));
}

TEST_F(Shaders, DrawTriangleStripDrawsOneTriangle) {
  // Three 28-byte vertices of the quad with coordinates: the half below the
  // diagonal from the top-left corner to the bottom-right one.
  const float vertices[3][7] = {{-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0}};
  auto white = pixelShader("float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target "
                           "{ return float4(1, 1, 1, 1); }");
  auto target = image(4, 4, std::vector<float>(64, 0));
  service().setResourceRenderTarget(*target);
  service().bindRasterizerState(rasterizers().get(0));
  service().bindBlendState(blends().get(3));
  service().bindVertexShader(Media::neighbours().shared.shaderList->quadPosUvVertexShader);
  service().bindPixelShader(*white);
  service().drawTriangleStrip(vertices);
  context().omSetRenderTargets(0, nullptr);
  const auto p = pixels(*target->texture);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      if (x != y) {
        EXPECT_EQ(p[(y * 4 + x) * 4 + 3], x < y ? 1.0f : 0.0f) << x << y;
      }
    }
  }
}

}  // namespace
}  // namespace MediaTesting
