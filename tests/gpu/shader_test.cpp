#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "gpu_fixture.h"
#include "support/test_support.h"
#include "testShaders.h"

namespace GpuTesting {
namespace {

using Platform::E_FAIL;
using Platform::E_INVALIDARG;
using Platform::S_OK;

class Shaders : public GpuTest {};

ShaderReflection reflect(const std::string& source, const std::string& profile = "ps_5_0",
                         const std::string& entry = "main") {
  std::vector<std::uint32_t> code;
  std::string messages;
  EXPECT_EQ(compileShader(source, "shader.hlsl", entry, profile, COMPILE_WARNINGS_ARE_ERRORS, &code, &messages), S_OK)
      << messages;
  ShaderReflection reflection;
  EXPECT_EQ(reflectShader(code.data(), code.size() * 4, &reflection), S_OK);
  return reflection;
}

std::string describe(const std::vector<SignatureParameter>& parameters) {
  std::string text;
  for (const auto& p : parameters) {
    text += p.semanticName + std::to_string(p.semanticIndex) + ":" +
            std::to_string(static_cast<int>(p.componentType)) + ":" + std::to_string(p.mask) + " ";
  }
  return text;
}

TEST_F(Shaders, CompileErrorsReachTheCaller) {
  std::vector<std::uint32_t> code{1, 2, 3};
  std::string messages;
  const char* broken = "float4 main(float4 p : SV_Position) : SV_Target {\n  return undefinedThing;\n}\n";
  EXPECT_EQ(compileShader(broken, "scripts\\blur.anm2.main", "main", "ps_5_0", 0, &code, &messages), E_FAIL);
  EXPECT_TRUE(code.empty());
  EXPECT_NE(messages.find("scripts\\blur.anm2.main:2"), std::string::npos) << messages;
  EXPECT_NE(messages.find("undefinedThing"), std::string::npos) << messages;

  EXPECT_EQ(compileShader("[numthreads(1,1,1)] void main() {}", "a.hlsl", "other", "cs_5_0", 0, &code, &messages),
            E_FAIL);
  EXPECT_FALSE(messages.empty());
  EXPECT_EQ(compileShader("[numthreads(1,1,1)] void main() {}", "a.hlsl", "main", "gs_5_0", 0, &code, &messages),
            E_FAIL);
  EXPECT_NE(messages.find("gs_5_0"), std::string::npos) << messages;
}

TEST_F(Shaders, IncludesResolveBesideTheSource) {
  TestSupport::TempDir dir;
  std::ofstream(dir / "common.hlsli") << "float twice(float v) { return v * 2; }\n";
  const std::string source =
      "#include \"common.hlsli\"\nRWTexture2D<float> o : register(u0);\n"
      "[numthreads(1,1,1)] void main(uint3 id : SV_DispatchThreadID) { o[id.xy] = twice(3); }\n";
  std::vector<std::uint32_t> code;
  std::string messages;
  EXPECT_EQ(compileShader(source, dir.path().string() + "\\effect.block", "main", "cs_5_0", 0, &code, &messages),
            S_OK)
      << messages;
  EXPECT_EQ(compileShader(source, "/nowhere/effect.block", "main", "cs_5_0", 0, &code, &messages), E_FAIL);
  EXPECT_NE(messages.find("common.hlsli"), std::string::npos) << messages;
}

TEST_F(Shaders, InputSignatureHoldsEveryDeclaredParameter) {
  struct Case {
    const char* name;
    const char* source;
    const char* inputs;
  };
  const Case cases[] = {
      {"position only", "float4 main(float4 pos : SV_Position) : SV_Target { return pos; }", "SV_Position0:3:15 "},
      {"unread position and a coordinate",
       "Texture2D t : register(t0); SamplerState s : register(s0);\n"
       "float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }",
       "SV_Position0:3:15 TEXCOORD0:3:3 "},
      {"three inputs, two unread",
       "float4 main(float4 pos : SV_POSITION, float2 uv : TexCoord0, float4 colour : COLOR1) : SV_Target "
       "{ return float4(uv, 0, 1); }",
       "SV_Position0:3:15 TexCoord0:3:3 COLOR1:3:15 "},
      {"structure and integers",
       "struct In { float4 pos : SV_Position; nointerpolation uint id : BLENDINDICES2; int2 k : K; };\n"
       "float4 main(In i) : SV_Target { return float4(i.id, i.k, 1); }",
       "SV_Position0:3:15 BLENDINDICES2:1:1 K0:2:3 "},
      {"macros and an out parameter",
       "#define SEM TEXCOORD3\nvoid main(float4 pos : SV_Position, float3 v : SEM, out float4 o : SV_Target) "
       "{ o = float4(v, 1); }",
       "SV_Position0:3:15 TEXCOORD3:3:7 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShaderReflection reflection = reflect(c.source);
    EXPECT_EQ(reflection.stage, ShaderStage::Pixel);
    EXPECT_EQ(describe(reflection.inputs), c.inputs);
    EXPECT_EQ(describe(reflection.outputs), "SV_Target0:3:15 ");
  }
  const ShaderReflection vertex = reflect(
      "struct V { float4 pos : SV_Position; float2 uv : TEXCOORD; };\n"
      "V main(float3 p : POSITION, float3 n : NORMAL, float2 uv : TEXUV, float a : COLOR) "
      "{ V v; v.pos = float4(p, 1); v.uv = uv; return v; }",
      "vs_5_0");
  EXPECT_EQ(describe(vertex.inputs), "POSITION0:3:7 NORMAL0:3:7 TEXUV0:3:3 COLOR0:3:1 ");
  EXPECT_EQ(describe(vertex.outputs), "SV_Position0:3:15 TEXCOORD0:3:3 ");
}

TEST_F(Shaders, ResourcesKeepTheirRegisters) {
  const ShaderReflection reflection = reflect(R"(
cbuffer Small : register(b1) { float a; float3 b; };
cbuffer Large : register(b0) { float4 m[4]; float c; };
Texture2D<float4> first : register(t3);
SamplerState clampSampler : register(s1);
RWTexture2D<float4> outputImage : register(u2);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
  outputImage[id.xy] = first.SampleLevel(clampSampler, float2(0, 0), 0) * a * b.x + m[3] * c;
}
)",
                                               "cs_5_0");
  EXPECT_EQ(reflection.stage, ShaderStage::Compute);
  EXPECT_EQ(reflection.entryPoint, "main");
  EXPECT_TRUE(reflection.inputs.empty());
  std::map<std::string, BoundResource> byName;
  for (const auto& r : reflection.resources) byName[r.name] = r;
  ASSERT_EQ(byName.size(), 5u);
  EXPECT_EQ(byName["Small"].kind, ResourceKind::ConstantBuffer);
  EXPECT_EQ(byName["Small"].slot, 1u);
  EXPECT_EQ(byName["Small"].size, 16u);
  EXPECT_EQ(byName["Large"].slot, 0u);
  EXPECT_EQ(byName["Large"].size, 68u);
  EXPECT_EQ(byName["first"].kind, ResourceKind::Texture);
  EXPECT_EQ(byName["first"].slot, 3u);
  EXPECT_EQ(byName["clampSampler"].kind, ResourceKind::Sampler);
  EXPECT_EQ(byName["clampSampler"].slot, 1u);
  EXPECT_EQ(byName["outputImage"].kind, ResourceKind::UavTexture);
  EXPECT_EQ(byName["outputImage"].slot, 2u);
}

TEST_F(Shaders, BuiltInShadersCarryTheirSignatureAndRegisters) {
  const Platform::Gpu::EmbeddedShader* pixel = testShaders("sample_uv");
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(pixel->stage, ShaderStage::Pixel);
  ShaderReflection reflection;
  ASSERT_EQ(reflectShader(pixel->code, pixel->size, &reflection), S_OK);
  EXPECT_EQ(describe(reflection.inputs), "SV_Position0:3:15 TEXCOORD0:3:3 ");

  const Platform::Gpu::EmbeddedShader* compute = testShaders("fill_pattern");
  ASSERT_NE(compute, nullptr);
  ASSERT_EQ(reflectShader(compute->code, compute->size, &reflection), S_OK);
  std::string registers;
  for (const auto& r : reflection.resources) {
    registers += std::to_string(static_cast<int>(r.kind)) + ":" + std::to_string(r.slot) + " ";
  }
  EXPECT_EQ(registers, "0:0 2:0 4:0 ");
}

TEST_F(Shaders, ComputeShadersTheLayerCannotRunAreRefused) {
  std::shared_ptr<ComputeShader> shader;
  std::vector<std::uint32_t> code;
  std::string messages;
  ASSERT_EQ(compileShader("float4 main(float4 p : SV_Position) : SV_Target { return p; }", "p.hlsl", "main",
                          "ps_5_0", 0, &code, &messages),
            S_OK);
  EXPECT_EQ(device().createComputeShader(code.data(), code.size() * 4, &shader), E_INVALIDARG);
  const std::uint32_t garbage[] = {0x07230203, 0x10000, 0, 10, 0, 0xFFFFFFFF};
  EXPECT_EQ(device().createComputeShader(garbage, sizeof garbage, &shader), E_INVALIDARG);
  EXPECT_EQ(device().createComputeShader(code.data(), 6, &shader), E_INVALIDARG);
  ASSERT_EQ(compileShader("Texture2DArray<float4> t : register(t0); RWTexture2D<float4> o : register(u0);\n"
                          "[numthreads(1,1,1)] void main(uint3 id : SV_DispatchThreadID) "
                          "{ o[id.xy] = t.Load(int4(id, 0)); }",
                          "s.hlsl", "main", "cs_5_0", 0, &code, &messages),
            S_OK)
      << messages;
  EXPECT_EQ(device().createComputeShader(code.data(), code.size() * 4, &shader), E_INVALIDARG);
  EXPECT_FALSE(shader);
}

}  // namespace
}  // namespace GpuTesting
