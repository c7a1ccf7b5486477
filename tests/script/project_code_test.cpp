// Code that comes with a project: a text object's blocks in a project
// opened through the lifecycle run restricted until the user trusts that
// project, asked once through the trust list; a block that never ends fails
// its frame within the time limit while an edit waits for the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "edit/object.h"
#include "edit/scene.h"
#include "media/direct2d_service.h"
#include "media/image_service.h"
#include "media/media_services.h"
#include "effect/effect_items.h"
#include "effect/script_effect.h"
#include "effects/text_input.h"
#include "plugin/neighbours.h"
#include "script/run_bounds.h"
#include "script/script_plugin.h"
#include "script_frame_fixture.h"
#include "system/installer.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

namespace fs = std::filesystem;

std::vector<std::wstring> g_asked;
bool g_answer = false;
bool answer(const std::wstring& key) {
  g_asked.push_back(key);
  return g_answer;
}

class ProjectCodeTest : public ScriptFrameTest {
 protected:
  // Text objects draw with the fonts that Direct2D lists, which the media
  // services give the effects.
  struct Fonts {
    Media::MediaServiceEntry media;
    System::Installer installed{Effect::neighbours().media, static_cast<Effect::MediaServices*>(&media)};
  };
  static void SetUpTestSuite() {
    System::acquire<Media::ImageService>();
    System::acquire<Media::Direct2DService>();
    ScriptFrameTest::SetUpTestSuite();
    fonts().emplace();
  }
  static void TearDownTestSuite() {
    fonts().reset();
    ScriptFrameTest::TearDownTestSuite();
    System::release<Media::Direct2DService>();
    System::release<Media::ImageService>();
  }
  static std::optional<Fonts>& fonts() {
    static std::optional<Fonts> held;
    return held;
  }
  void SetUp() override {
    g_asked.clear();
    g_answer = false;
    prompt_.install(Plugin::neighbours().confirmTrust, &answer);
  }
  void TearDown() override {
    ScriptFrameTest::TearDown();
    prompt_.remove();
  }

  // A text object on layer 0 with the text.
  void placeText(const std::wstring& text) {
    auto object = addObject(Effect::TextInput::kName, 0);
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    dynamic_cast<Effect::TextInput&>(*object->effects.at(0)).text.value = text;
  }
  // The project saved as a file that someone sends, and the program reset.
  std::wstring saveAs(const std::string& name) {
    const std::wstring path = System::toWide((folder_.path() / name).string());
    edit().project.saveProjectFile(path);
    edit().resetProject();
    return path;
  }
  // The script lines logged since the last call.
  std::vector<std::string> printed() {
    std::vector<std::string> out;
    for (const auto& entry : log_.ofType("ERROR")) ADD_FAILURE() << entry.message;
    for (const auto& entry : log_.ofType("SCRIPT")) out.push_back(entry.message);
    log_.clear();
    return out;
  }

  TestSupport::TempDir folder_;

 private:
  System::Installer prompt_;
};

TEST_P(ProjectCodeTest, ATextObjectsBlocksInAnOpenedProjectRunRestrictedUntilTheProjectIsTrusted) {
  start({}, 64);
  const fs::path marker = folder_.path() / "ran";
  placeText(L"<?debug_print(tostring(os == nil))?><?os.execute('touch " + marker.wstring() + L"')?>");
  const std::wstring sent = saveAs("sent.tvp2");
  placeText(L"plain text");
  const std::wstring plain = saveAs("plain.tvp2");

  ASSERT_TRUE(edit().loadProject(plain, false, true));
  EXPECT_TRUE(g_asked.empty()) << "a project without code is not asked about";

  // Declined: the blocks run without the system libraries, and the answer
  // is not kept.
  g_answer = false;
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_EQ(g_asked, std::vector<std::wstring>{sent});
  renderFrame();
  std::vector<std::string> said = printed();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "true");
  EXPECT_NE(said[1].find("attempt to index global 'os'"), std::string::npos) << said[1];
  EXPECT_FALSE(fs::exists(marker)) << "the command ran";

  // Trusted when asked again: the blocks have every library, and the
  // project is not asked about any more.
  g_answer = true;
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_EQ(g_asked.size(), 2u);
  renderFrame();
  EXPECT_EQ(printed(), std::vector<std::string>{"false"});
  EXPECT_TRUE(fs::exists(marker));
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_EQ(g_asked.size(), 2u);

  // A new project holds its user's own code.
  edit().resetProject();
  placeText(L"<?debug_print(tostring(os == nil))?>");
  renderFrame();
  EXPECT_EQ(printed(), std::vector<std::string>{"false"});
}

// An installed script's raw and table values are expressions the project
// carries: untrusted, a value other than the declared one is evaluated in a
// restricted state and reaches the script as what it gave.
TEST_P(ProjectCodeTest, ScriptValuesOfAnUntrustedProjectAreEvaluatedRestricted) {
  start({{"values.obj2", "--value@v:Value,1\n--value@t:Table,{1}\n--value@d:Declared,os and 4\n"
                         "debug_print(tostring(v) .. ' ' .. t[1] .. t[2] .. ' ' .. tostring(d))"}},
        64);
  const fs::path marker = folder_.path() / "ran";
  auto object = addObject(L"values", 0);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    auto& script = dynamic_cast<Effect::ScriptEffect&>(*object->effects.at(0));
    script.findVariable("@local v")->to<Effect::EffectItemString>().value =
        L"os.execute('touch " + marker.wstring() + L"') and 2";
    script.findVariable("@local t")->to<Effect::EffectItemString>().value = L"2 * 3, 'x'";
  }
  const std::wstring sent = saveAs("values.tvp2");
  for (const bool trust : {false, true}) {
    SCOPED_TRACE(trust);
    g_answer = trust;
    ASSERT_TRUE(edit().loadProject(sent, false, true));
    renderFrame();
    const std::vector<std::string> said = printed();
    // The declared value keeps the script's full state either way.
    EXPECT_EQ(said.back(), trust ? "2 6x 4" : "nil 6x 4");
    EXPECT_EQ(fs::exists(marker), trust);
  }
  EXPECT_EQ(g_asked.size(), 2u);
}

// A declined text that draws its own layer runs restricted blocks nested in
// each other: they stop at the nesting limit, the frame is drawn, and the
// program goes on editing and drawing.
TEST_P(ProjectCodeTest, ADeclinedTextThatDrawsItsOwnLayerStopsAtTheNestingLimit) {
  start({}, 64);
  placeText(L"<?debug_print('in')?>A<?obj.load('layer', 1)?>");
  g_answer = false;
  ASSERT_TRUE(edit().loadProject(saveAs("itself.tvp2"), false, true));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    renderFrame();
    int entered = 0;
    for (const auto& entry : log_.ofType("SCRIPT")) entered += entry.message == "in" ? 1 : 0;
    EXPECT_EQ(entered, static_cast<int>(Plugin::LuaBase::kMaxDepth));
    bool refused = false;
    for (const auto& entry : log_.ofType("WARN"))
      refused = refused || entry.message.find("lua recursive call limit exceeded.") != std::string::npos;
    EXPECT_TRUE(refused);
    for (const auto& entry : log_.ofType("ERROR"))
      EXPECT_EQ(entry.message.find("structured exception"), std::string::npos) << entry.message;
    log_.clear();
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
  }
}

// The clock of the time limit: still until the edit waits, then a tenth of
// a second passes at every reading.
std::atomic<int> g_readings{0};
std::atomic<bool> g_editWaits{false};
std::atomic<std::int64_t> g_now{0};
std::int64_t editClock() {
  ++g_readings;
  return g_editWaits ? g_now += 100'000'000 : g_now.load();
}

TEST_P(ProjectCodeTest, AnEndlessBlockFailsItsFrameWithinTheLimitWhileAnEditCompletes) {
  start({}, 64);
  // Opened and trusted: the block runs in a state with every library.
  placeText(L"<?while true do end?>");
  g_answer = true;
  ASSERT_TRUE(edit().loadProject(saveAs("endless.tvp2"), false, true));
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&editClock);
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> frame = done->get_future();
  render().videoWorker.requestRenderingFrame(Render::RenderTaskType::Other, 0,
                                             [done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
                                               done->set_value();
                                             });
  // The block runs under the frame's hold of the edit lock.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (g_readings < 3 && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  ASSERT_GE(g_readings, 3) << "the block never ran under a time limit";
  g_editWaits = true;
  {
    // An edit on this (the interface) thread waits for the frame's lock.
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
  }
  EXPECT_EQ(frame.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Plugin::setScriptClock(previous);
  bool failed = false;
  for (const auto& entry : log_.ofType("WARN"))
    failed = failed || (entry.tag == "Effect::TextInput::expandScript" &&
                        entry.message.find(Plugin::kTimeLimitMessage) != std::string::npos);
  EXPECT_TRUE(failed) << "the block's error is logged";
}

// A trusted script requires a C module placed beside it: the module is
// asked about at the scan, and loads only when the user trusted it.
TEST_P(ProjectCodeTest, ACModuleBesideATrustedScriptLoadsOnlyOnceTrusted) {
  const fs::path marker = folder_.path() / "loaded";
  ::setenv("TAVREN_PROBE_MARKER", marker.c_str(), 1);
  g_answer = false;
  start({{"user.obj2", "local ok, e = pcall(require, 'probe') debug_print(tostring(ok) .. ' ' .. tostring(e))"},
         {"probe.so", TestSupport::readFile(TAVREN_PROBE_MODULE)}});
  EXPECT_EQ(g_asked, std::vector<std::wstring>{L"probe.so"});
  addObject(L"user", 0);
  renderFrame();
  EXPECT_FALSE(fs::exists(marker)) << "the module was loaded without trust";
  const std::vector<std::string> said = printed();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("probe.so' is not trusted"), std::string::npos) << said[0];
}

TEST_P(ProjectCodeTest, ACModuleTheUserTrustedLoads) {
  const fs::path marker = folder_.path() / "loaded";
  ::setenv("TAVREN_PROBE_MARKER", marker.c_str(), 1);
  g_answer = true;
  start({{"user.obj2", "require('probe')"}, {"probe.so", TestSupport::readFile(TAVREN_PROBE_MODULE)}});
  addObject(L"user", 0);
  renderFrame();
  EXPECT_TRUE(fs::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(DefaultLanguage, ProjectCodeTest, ::testing::Values("luaJIT"));

}  // namespace
}  // namespace ScriptTest
