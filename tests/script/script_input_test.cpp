// The input of a custom object: the image its script leaves, none when it
// leaves none, and a failing script logged once per frame it runs.
// Instances come from the script engine, as the registry makes them.
#include <gtest/gtest.h>

#include "script_gpu_fixture.h"
#include "support/test_support.h"

namespace ScriptTest {
namespace {

class ScriptInputTest : public ScriptGpuTest {
 protected:
  // An instance as the registry makes it from the prototype of a script.
  std::shared_ptr<Effect::EffectBase> input(const std::string& source) {
    Effect::ScriptInput prototype(L"custom");
    prototype.createResource();
    prototype.setScript({L"custom", source}, L"/nonexistent", nullptr, GetParam());
    std::shared_ptr<Effect::EffectBase> made = prototype.create();
    made->shareResource(prototype);
    return made;
  }
};

TEST_P(ScriptInputTest, TheObjectIsTheImageTheScriptLeaves) {
  auto drawn = input("obj.load('plane', 6, 4, 0x00ff00)");
  const std::unique_ptr<Media::ResourceBuffer> image = drawn->inputVideo(context);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 6u);
  EXPECT_EQ(image->height, 4u);
  expectPixel(pixelAt(*image->texture, 5, 3), {0, 1, 0, 1});
  EXPECT_EQ(input("local nothing = 1")->inputVideo(context), nullptr);
}

TEST_P(ScriptInputTest, AFailingScriptGivesNoImageAndALineEachFrame) {
  TestSupport::LogCapture log;
  auto failing = input("obj.load('plane', 6, 4) error('broken')");
  EXPECT_EQ(failing->inputVideo(context), nullptr);
  EXPECT_EQ(failing->inputVideo(context), nullptr);
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 2u);
  for (const auto& entry : warnings) {
    EXPECT_EQ(entry.tag, "Effect::ScriptInput::inputVideo");
    EXPECT_EQ(entry.message.rfind("script exception: ", 0), 0u) << entry.message;
    EXPECT_NE(entry.message.find("broken"), std::string::npos) << entry.message;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ScriptInputTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
