// obj.pixelshader and obj.computeshader with the script's own shader
// blocks, on the software device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script_gpu_fixture.h"
#include "support/test_support.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

const char kShaders[] =
    "--[[pixelshader@tint:\n"
    "Texture2D src : register(t0);\n"
    "cbuffer Constant : register(b0) { float4 k; };\n"
    "float4 tint(float4 pos : SV_Position) : SV_Target { return src.Load(int3(pos.xy, 0)) * 0.5 + k; }\n"
    "]]\n"
    "--[[pixelshader@color:\n"
    "cbuffer Constant : register(b0) { float4 k; };\n"
    "float4 color(float4 pos : SV_Position) : SV_Target { return k; }\n"
    "]]\n"
    "--[[computeshader@fill:\n"
    "RWTexture2D<float4> a : register(u0);\n"
    "RWTexture2D<float4> b : register(u1);\n"
    "[numthreads(1, 1, 1)] void fill(uint3 id : SV_DispatchThreadID) {\n"
    "  a[id.xy] = float4(1, 0, 0, 1); b[id.xy] = float4(0, 0, 1, 1);\n"
    "}\n"
    "]]\n";

class ShaderFunctionTest : public ScriptGpuTest {
 protected:
  std::wstring runShaders(const std::string& code) { return run(*shaders_, kShaders + code); }
  void SetUp() override { shaders_ = prototype(kShaders, GetParam()); }

 private:
  std::shared_ptr<Effect::ScriptEffect> shaders_;
};

TEST_P(ShaderFunctionTest, APixelShaderReadsItsTargetThroughACopyWithPaddedConstants) {
  object = solid(4, 4, {0.5f, 0.5f, 0.5f, 1});
  runShaders("obj.pixelshader('tint', 'object', 'object', {0.25, 0, 0, 0.5})");
  expectPixel(pixelAt(*object->texture, 3, 3), {0.5f, 0.25f, 0.25f, 1});
  object = solid(4, 4, {0, 0, 0, 0});
  runShaders("obj.pixelshader('tint', 'object', {'object'}, {1, 2})");
  expectPixel(pixelAt(*object->texture, 0, 0), {1, 2, 0, 0});
  runShaders("obj.pixelshader('color', 'framebuffer', nil, {0, 1, 0, 1})");
  expectPixel(pixelAt(*frame.texture, 40, 20), {0, 1, 0, 1});
}

TEST_P(ShaderFunctionTest, BlendNamesChooseHowTheOutputMeetsTheTarget) {
  const struct {
    const char* blend;
    std::vector<float> expected;
  } cases[] = {
      {"", {0.5f, 0, 0, 0.5f}},
      {", 'copy'", {0.5f, 0, 0, 0.5f}},
      {", 'draw'", {1, 0.5f, 0.5f, 1}},
      {", 'mask'", {0.5f, 0.5f, 0.5f, 0.5f}},
      {", 'add'", {1.5f, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blend);
    object = solid(2, 2, {1, 1, 1, 1});
    runShaders(std::string("obj.pixelshader('color', 'object', nil, {0.5, 0, 0, 0.5}") + c.blend + ")");
    expectPixel(pixelAt(*object->texture, 1, 1), c.expected);
  }
}

TEST_P(ShaderFunctionTest, AComputeShaderWritesEveryTargetOverItsGroups) {
  object = solid(8, 8, {0, 0, 0, 0});
  buffers.insert("tempbuffer", solid(8, 8, {0, 0, 0, 0}), 64);
  runShaders("obj.computeshader('fill', {'object', 'tempbuffer'}, nil, nil, 4, 8)");
  expectPixel(pixelAt(*object->texture, 3, 7), {1, 0, 0, 1});
  expectPixel(pixelAt(*object->texture, 4, 7), {0, 0, 0, 0});
  expectPixel(pixelAt(*buffers.find("tempbuffer")->texture, 3, 7), {0, 0, 1, 1});
  runShaders("obj.computeshader('fill', 'object', nil)");
  expectPixel(pixelAt(*object->texture, 0, 0), {1, 0, 0, 1});
}

TEST_P(ShaderFunctionTest, AShaderPassDropsTheSnapshotOfItsTarget) {
  object = solid(2, 2, {1, 1, 1, 1});
  EXPECT_EQ(runShaders("local before = obj.getpixel(0, 0)"
                       "obj.pixelshader('color', 'object', nil, {0, 0, 1, 1})"
                       "mes(before .. ',' .. obj.getpixel(0, 0))"),
            L"16777215,255");
}

TEST_P(ShaderFunctionTest, MisuseRaisesOrIsLogged) {
  TestSupport::LogCapture log;
  object = solid(2, 2, {1, 1, 1, 1});
  buffers.insert("tempbuffer", solid(2, 2, {1, 1, 1, 1}), 4);
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"obj.pixelshader('blur', 'object', nil)", "invalid shader name"},
      {"obj.pixelshader('fill', 'object', nil)", "invalid shader name"},
      {"obj.computeshader('tint', 'object', nil)", "invalid shader name"},
      {"obj.pixelshader('color', {'object', 'tempbuffer'}, nil)", "invalid shader output parameter"},
      {"obj.pixelshader('color', 'cache:none', nil)", "invalid shader output parameter"},
      {"obj.computeshader('fill', nil, nil)", "invalid shader output parameter"},
      {"obj.pixelshader('color', 'object', nil, nil, 'multiply')", "invalid shader blend mode"},
      {"obj.pixelshader('color', 'object')", "bad argument #3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(exceptionText([&] { runShaders(c.call); }), HasSubstr(c.error));
  }
  log.clear();
  runShaders("obj.pixelshader('tint', 'object', {'frm', 'object'}, {0, 0, 0, 0})");
  std::vector<std::string> logged;
  for (const auto& entry : log.ofType("SCRIPT")) logged.push_back(entry.message);
  EXPECT_EQ(logged, std::vector<std::string>{"invalid buffer type. name=frm"});
  expectPixel(pixelAt(*object->texture, 0, 0), {0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_THAT(exceptionText([&] { runMovement("obj.pixelshader('color', 'object', nil)", GetParam()); }),
              HasSubstr("not effect script."));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ShaderFunctionTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
