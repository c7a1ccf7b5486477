// Shader blocks in script sources, compiled on the software device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "media/shader.h"
#include "media_fixture.h"
#include "script/script_shader.h"
#include "support/test_support.h"

namespace ScriptTest {
namespace {

using Plugin::ScriptShaderList;

class ScriptShaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MediaTesting::MediaGpuTest::startService(); }
  static void TearDownTestSuite() { MediaTesting::MediaGpuTest::stopService(); }

  static std::shared_ptr<Effect::ScriptEffect::CommonResource> resource(const std::string& source) {
    auto made = std::make_shared<Effect::ScriptEffect::CommonResource>();
    made->script.name = L"shaders";
    made->script.folder = L"/scripts";
    made->script.source = source;
    return made;
  }
};

std::string pixelBlock(const std::string& opening, const std::string& entry, float red) {
  return opening + "\nfloat4 " + entry + "(float4 pos : SV_Position) : SV_Target { return float4(" +
         std::to_string(red) + ", 0, 0, 1); }\n]]\n";
}

std::string computeBlock(const std::string& opening, const std::string& entry) {
  return opening +
         "\nRWTexture2D<float4> dst : register(u0);\n"
         "[numthreads(1, 1, 1)] void " + entry + "(uint3 id : SV_DispatchThreadID) { dst[id.xy] = 1; }\n]]\n";
}

TEST_F(ScriptShaderTest, BlocksAreFoundByNameAndKind) {
  auto shaders = resource("local x = 1\n" + pixelBlock("--[[pixelshader@blur:", "blur", 1) +
                          pixelBlock("--[[pixelshader:", "pixelshader", 1) +
                          pixelBlock("--[[pixelshader@blur:", "blur", 0.5f) +
                          computeBlock("--[[computeshader@blur:", "blur") +
                          computeBlock("--[[computeshader@ grow :", "grow"));
  std::shared_ptr<Media::PixelShader> blur = ScriptShaderList::findPixelShader(*shaders, "blur");
  ASSERT_NE(blur, nullptr);
  EXPECT_TRUE(static_cast<bool>(blur->draw)) << "the draw function comes from the input signature";
  EXPECT_NE(ScriptShaderList::findPixelShader(*shaders, "pixelshader"), nullptr);
  EXPECT_EQ(ScriptShaderList::findComputeShader(*shaders, "blur"), nullptr) << "the first block of a name stays";
  EXPECT_NE(ScriptShaderList::findComputeShader(*shaders, "grow"), nullptr);
  EXPECT_EQ(ScriptShaderList::findPixelShader(*shaders, "grow"), nullptr);
  EXPECT_EQ(ScriptShaderList::findPixelShader(*shaders, "Blur"), nullptr);
  EXPECT_EQ(shaders->getShaderList()->size(), 3u);
}

TEST_F(ScriptShaderTest, AFailingBlockEndsTheBuildAndIsReportedOnce) {
  TestSupport::LogCapture log;
  auto shaders = resource(pixelBlock("--[[pixelshader@first:", "first", 1) +
                          "--[[pixelshader@broken:\nfloat4 broken( : SV_Target {\n]]\n" +
                          pixelBlock("--[[pixelshader@after:", "after", 1));
  EXPECT_NE(ScriptShaderList::findPixelShader(*shaders, "first"), nullptr);
  EXPECT_EQ(ScriptShaderList::findPixelShader(*shaders, "broken"), nullptr);
  EXPECT_EQ(ScriptShaderList::findPixelShader(*shaders, "after"), nullptr);
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].tag, "Effect::ScriptEffect::CommonResource::createShaderList");
  EXPECT_THAT(warnings[0].message, ::testing::StartsWith("script shader load faild [shaders]\n"));
}

TEST_F(ScriptShaderTest, AnUnclosedOrEmptyBlockEndsTheScan) {
  auto unclosed = resource("--[[pixelshader@open:\nfloat4 open() : SV_Target { return 0; }\n" +
                           pixelBlock("--[[pixelshader@later:", "later", 1));
  // The first "]]" closes the first block, whose source then holds the
  // second block's text too: compile fails, nothing is stored.
  EXPECT_EQ(ScriptShaderList::findPixelShader(*unclosed, "later"), nullptr);
  auto empty = resource("--[[pixelshader@none:]]\n" + pixelBlock("--[[pixelshader@later:", "later", 1));
  EXPECT_EQ(ScriptShaderList::findPixelShader(*empty, "later"), nullptr);
  EXPECT_TRUE(empty->getShaderList()->empty());
  auto noEnd = resource(pixelBlock("--[[pixelshader@done:", "done", 1) + "--[[pixelshader@tail:\nfloat4 tail()");
  EXPECT_NE(ScriptShaderList::findPixelShader(*noEnd, "done"), nullptr);
}

TEST_F(ScriptShaderTest, AReloadCompilesTheBlocksAgain) {
  auto prototype = std::make_shared<Effect::ScriptFilter>(L"reload");
  prototype->createResource();
  prototype->getResource()->script.source = pixelBlock("--[[pixelshader@a:", "a", 1);
  auto& shared = *prototype->getResource();
  EXPECT_NE(ScriptShaderList::findPixelShader(shared, "a"), nullptr);
  prototype->replaceScriptSource({L"reload", pixelBlock("--[[pixelshader@b:", "b", 1)});
  EXPECT_EQ(shared.getShaderList(), nullptr);
  EXPECT_EQ(ScriptShaderList::findPixelShader(shared, "a"), nullptr);
  EXPECT_NE(ScriptShaderList::findPixelShader(shared, "b"), nullptr);
}

}  // namespace
}  // namespace ScriptTest
