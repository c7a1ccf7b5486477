// Rasterizer-ordered views: the compiler records them in the signature, the
// software device keeps them in order with serialised draws, and the
// interlocked form that devices with fragment interlock run is valid
// SPIR-V (checked by spirv-val, since no device here runs it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "gpu_fixture.h"
#include "platform/gpu/signature.h"
#include "platform/gpu/spirv_patch.h"
#include "support/test_support.h"

namespace {

using namespace Platform::Gpu;
using Platform::S_OK;

constexpr const char* kOrdered = R"(
RasterizerOrderedTexture2D<float> depth : register(u1);
float4 main(float4 p : SV_Position) : SV_Target {
  float d = depth[int2(p.xy)];
  if (d < p.z) discard;
  depth[int2(p.xy)] = p.z;
  return float4(d, 0, 0, 1);
}
)";

std::vector<std::uint32_t> compile(const char* source) {
  std::vector<std::uint32_t> code;
  std::string messages;
  EXPECT_EQ(compileShader(source, "ordered.hlsl", "main", "ps_5_0", 0, &code, &messages), S_OK) << messages;
  return code;
}

std::size_t countOp(const std::vector<std::uint32_t>& code, std::uint32_t op) {
  std::size_t n = 0;
  for (std::size_t at = 5; at < code.size() && (code[at] >> 16) != 0; at += code[at] >> 16) n += (code[at] & 0xFFFF) == op;
  return n;
}

using OrderedViewsTest = GpuTesting::GpuTest;

TEST_F(OrderedViewsTest, TheSignatureRecordsOrderedViews) {
  const auto ordered = embeddedSignature(compile(kOrdered).data(), compile(kOrdered).size());
  ASSERT_TRUE(ordered);
  EXPECT_TRUE(ordered->orderedViews);
  const auto plain = compile("RWTexture2D<float> d : register(u1);\n"
                             "float4 main(float4 p : SV_Position) : SV_Target { d[int2(p.xy)] = 1; return p; }");
  const auto signature = embeddedSignature(plain.data(), plain.size());
  ASSERT_TRUE(signature);
  EXPECT_FALSE(signature->orderedViews);
}

TEST_F(OrderedViewsTest, TheSoftwareDeviceOrdersBySerialisedDraws) {
  FeatureOptions features;
  ASSERT_EQ(device().checkFeatureSupport(&features), S_OK);
  EXPECT_TRUE(features.rasterizerOrderedViews);
  EXPECT_EQ(features.orderedViewPath, OrderedViewPath::SerialisedDraws);
}

TEST_F(OrderedViewsTest, TheInterlockedFormIsValidSpirv) {
  SpirvPatches patches;
  patches.interlock = true;
  const std::vector<std::uint32_t> code = patchSpirv(compile(kOrdered), patches);
  EXPECT_EQ(countOp(code, 5364), 1u);  // OpBeginInvocationInterlockEXT
  EXPECT_EQ(countOp(code, 5365), 1u);  // OpEndInvocationInterlockEXT
  TestSupport::TempDir dir;
  const auto path = dir.path() / "interlocked.spv";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size() * 4));
  const std::string command = "spirv-val --target-env vulkan1.3 '" + path.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
