// Running scripts: results of movement scripts, script errors with their
// source excerpt, misuse inside script functions, module search paths and
// the end of a run that drew the object itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "media/gpu_image.h"
#include "script/neighbours.h"
#include "script_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

std::vector<std::string> scriptLines(const TestSupport::LogCapture& log) {
  std::vector<std::string> lines;
  for (const auto& entry : log.ofType("SCRIPT")) lines.push_back(entry.tag + "|" + entry.message);
  return lines;
}

TEST_P(LanguageTest, MovementScriptsGiveTheirFirstNumericResult) {
  EXPECT_EQ(runMovement("return 2.5, 9", GetParam()), 2.5);
  EXPECT_EQ(runMovement("local x = 1", GetParam()), 0);
  EXPECT_EQ(runMovement("return 'abc'", GetParam()), 0);
}

TEST_P(LanguageTest, ScriptErrorsLogAnExcerptAndThrowTheBareMessage) {
  struct Case {
    std::string source;
    std::vector<std::string> excerpt;
  };
  const Case cases[] = {
      {"local a = 1\nlocal b = 2\nlocal c = = 3\nlocal d = 4\nlocal e = 5\n",
       {"local b = 2", "local c = = 3", "local d = 4"}},
      {"local c = = 3\r\nlocal d = 4\r\nlocal e = 5\r\nlocal f = 6", {"local c = = 3", "local d = 4", "local e = 5"}},
      {"local a = 1\rerror('two lines')", {"local a = 1", "error('two lines')"}},
  };
  for (const Case& c : cases) {
    TestSupport::LogCapture log;
    const std::string thrown = exceptionText([&] { runMovement(c.source, GetParam()); });
    const auto lines = scriptLines(log);
    ASSERT_EQ(lines.size(), 1u) << c.source;
    std::string expected = "movement|";
    // The logged text starts after the chunk name and the line number.
    const std::size_t text = thrown.find(": ", thrown.find("]:") + 2);
    ASSERT_NE(text, std::string::npos) << thrown;
    expected += thrown.substr(text + 2);
    for (const auto& line : c.excerpt) expected += "\r\n> " + line;
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(thrown.rfind("[string \"", 0), 0u) << "the exception is the bare Lua message: " << thrown;
  }
}

TEST_P(LanguageTest, AMessageWithoutChunkNameIsLoggedWhole) {
  TestSupport::LogCapture log;
  EXPECT_EQ(exceptionText([&] { runMovement("error('plain failure', 0)", GetParam()); }), "plain failure");
  EXPECT_EQ(scriptLines(log), (std::vector<std::string>{"movement|plain failure"}));
  log.clear();
  EXPECT_EQ(exceptionText([&] { runMovement("error({})", GetParam()); }), "(error object is not a string)");
  EXPECT_EQ(scriptLines(log).size(), 1u);
}

TEST_P(LanguageTest, MisusedScriptFunctionsRaiseLuaErrorsAndLeaveTheStateUsable) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_THAT(exceptionText([&] { runMovement("local v = OR(nil, 1) return v", GetParam()); }),
                HasSubstr("bad argument #1 to 'OR' (number expected, got nil)"));
    EXPECT_THAT(exceptionText([&] { runMovement("local v = obj.filter() return v", GetParam()); }), HasSubstr(": unsupported"));
    EXPECT_THAT(exceptionText([&] { runMovement("local ok, e = pcall(obj.getpixeldata) error(e, 0)", GetParam()); }),
                HasSubstr("unsupported"));
    EXPECT_EQ(runMovement("return AND(511, 255)", GetParam()), 255);
  }
  EXPECT_EQ(plugin(GetParam()).getDepth(), 0);
}

TEST_P(LanguageTest, ModulesAreFoundOnlyInTheScriptsOwnFolder) {
  TestSupport::TempDir folder;
  TestSupport::TempDir elsewhere;
  TestSupport::writeFile(folder / "helper.lua", "return { value = 12 }");
  TestSupport::writeFile(elsewhere / "stranger.lua", "return { value = 1 }");
  auto effect = prototype("", GetParam(), System::toWide(folder.path().string()));
  const std::string found = "mes(tostring(require('helper').value))";
  EXPECT_EQ(runEffect(*effect, &found), L"12");
  const std::string missing = "package.path = package.path .. ''; require('stranger')";
  EXPECT_THAT(exceptionText([&] { runEffect(*effect, &missing); }), HasSubstr("module 'stranger' not found"));
}

// Records the output anchors that a run draws.
class AnchorRecorder : public Plugin::ScriptRenderAccess {
 public:
  void drawOutputAnchors(Render::RenderObject&, std::int32_t width, std::int32_t height) override {
    drawn.emplace_back(width, height);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> drawn;
};

TEST_P(LanguageTest, ARunThatDrewTheObjectEndsWithoutImageAndDrawsTheOutputAnchors) {
  AnchorRecorder recorder;
  System::Installer rendering(Plugin::scriptNeighbours().render, &recorder);
  auto effect = prototype("", GetParam());
  for (const std::uint8_t drawn : {0, 1}) {
    auto run = effect->getScriptSource()->plugin->createEffectInstance(*effect, &context);
    auto image = std::make_unique<Media::ResourceBuffer>();
    image->width = 64;
    image->height = 32;
    run->setImage(std::move(image));
    dynamic_cast<Plugin::ScriptPluginInstance&>(*run).drawState = drawn;
    run->executeEffect("mes(obj.w .. 'x' .. obj.h)");
    EXPECT_EQ(run->getMessageText(), L"64x32");
    EXPECT_EQ(run->takeImage() == nullptr, drawn == 1);
  }
  rendering.remove();
  EXPECT_EQ(recorder.drawn, (std::vector<std::pair<std::int32_t, std::int32_t>>{{64, 32}}));
}

}  // namespace
}  // namespace ScriptTest
