// Code that comes with a project: a text object's blocks and script values
// brought in by any path (a project opened, an alias, a legacy object file,
// a dropped text) run restricted until the user trusts that code, asked
// once naming where it sits; trust follows the code, so a file changed at a
// trusted path is asked about again, and code pasted or restored by undo
// keeps what it had. A block that never ends fails its frame within the
// time limit while an edit waits for the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "edit/alias_file.h"
#include "edit/edit_command.h"
#include "edit/neighbours.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/shown_frames.h"
#include "media/direct2d_service.h"
#include "media/image_service.h"
#include "media/media_services.h"
#include "effect/effect_items.h"
#include "effect/script_effect.h"
#include "effects/script_edit.h"
#include "effects/text_input.h"
#include "plugin/neighbours.h"
#include "script/run_bounds.h"
#include "script/script_plugin.h"
#include "script_frame_fixture.h"
#include "support/ui_support.h"
#include "system/installer.h"
#include "system/text.h"
#include "undo/undo_service.h"

namespace ScriptTest {
namespace {

namespace fs = std::filesystem;

// The module question (C modules beside scripts).
std::vector<std::wstring> g_asked;
bool g_answer = false;
bool answer(const std::wstring& key) {
  g_asked.push_back(key);
  return g_answer;
}

// The question about code, answered as the test says.
class CodeQuestions final : public Edit::ProjectDialogs {
 public:
  bool showSaveFileDialog(std::wstring&, const std::wstring&) override { return false; }
  bool openAliasDialog(const std::wstring&, std::wstring&, std::wstring&, const std::vector<std::wstring>&) override {
    return false;
  }
  void showErrorBox(const std::wstring&, const std::wstring&) override {}
  void setStatus(const std::wstring&) override {}
  bool confirmTrustCode(const Edit::CodeQuestion& question) override {
    asked.push_back(question);
    return trust;
  }
  std::vector<Edit::CodeQuestion> asked;
  bool trust = false;
};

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
    dialogs_.install(Edit::neighbours().dialogs, &questions_);
  }
  void TearDown() override {
    ScriptFrameTest::TearDown();
    dialogs_.remove();
    prompt_.remove();
  }

  // "Layer1 : name [1 - 100] : ": the object on the layer of the current
  // scene as a script's failure names it in the log.
  static std::string namedObject(std::int32_t layer) {
    const auto& object = *edit().getCurrentScene()->getLayerObjectList(layer).objects.front();
    return System::toUtf8(Edit::shownObjectWithFrames(object)) + " : ";
  }

  // A text object on layer 0 with the text, made as no user makes one: its
  // code is not trusted.
  std::shared_ptr<Edit::Object> placeText(const std::wstring& text, std::int32_t layer = 0) {
    auto object = addObject(Effect::TextInput::kName, layer);
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    textOf(*object).value = text;
    return object;
  }
  static Effect::EffectItemText& textOf(Edit::Object& object) {
    return dynamic_cast<Effect::TextInput&>(*object.effects.at(0)).text;
  }
  // The user types the text into the object's text row.
  void type(Edit::Object& object, const std::wstring& text) {
    Edit::UpdateSection section = edit().beginUpdate();
    const Edit::HandEdit typed(edit().project.trustedCode, *object.effects.at(0));
    textOf(object).value = text;
    typed.keep();
  }
  // Blocks that print whether the system libraries are out of reach and
  // then run a command that leaves the marker.
  static std::wstring probe(const fs::path& marker) {
    return L"<?debug_print(tostring(os == nil and io == nil))?><?os.execute('touch " + marker.wstring() + L"')?>";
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
  // Renders the current frame: true when every probe ran restricted (the
  // libraries out of reach; its command then fails), false when every one
  // had them.
  bool rendersRestricted() {
    renderFrame();
    std::vector<std::string> probes;
    for (const std::string& line : printed()) {
      if (line == "true" || line == "false") probes.push_back(line);
    }
    EXPECT_FALSE(probes.empty()) << "no block ran";
    for (const std::string& line : probes) EXPECT_EQ(line, probes.front()) << "blocks ran in different states";
    return !probes.empty() && probes.front() == "true";
  }

  TestSupport::TempDir folder_;
  CodeQuestions questions_;

 private:
  System::Installer prompt_;
  System::Installer dialogs_;
};

TEST_P(ProjectCodeTest, ATextObjectsBlocksInAnOpenedProjectRunRestrictedUntilTheProjectIsTrusted) {
  start({}, 64);
  const fs::path marker = folder_.path() / "ran";
  placeText(probe(marker));
  const std::wstring sent = saveAs("sent.tvp2");
  placeText(L"plain text");
  const std::wstring plain = saveAs("plain.tvp2");

  ASSERT_TRUE(edit().loadProject(plain, false, true));
  EXPECT_TRUE(questions_.asked.empty()) << "a project without code is not asked about";

  // Declined: the blocks run without the system libraries, and the answer
  // is not kept. The question names the project, the object and its code.
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  ASSERT_EQ(questions_.asked.size(), 1u);
  const Edit::CodeQuestion& asked = questions_.asked[0];
  EXPECT_EQ(asked.file, sent);
  EXPECT_TRUE(asked.project);
  ASSERT_EQ(asked.sites.size(), 1u);
  EXPECT_EQ(asked.sites[0].scene, edit().getCurrentScene()->name);
  EXPECT_EQ(asked.sites[0].layer, 0);
  EXPECT_EQ(asked.sites[0].end, 99);
  EXPECT_EQ(asked.sites[0].effect, Effect::TextInput::kName);
  EXPECT_EQ(asked.sites[0].code, probe(marker).substr(0, 60) + L"…");
  EXPECT_TRUE(rendersRestricted());
  EXPECT_FALSE(fs::exists(marker)) << "the command ran";

  // Trusted when asked again: the blocks have every library, and the same
  // file is not asked about any more.
  questions_.trust = true;
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_EQ(questions_.asked.size(), 2u);
  EXPECT_FALSE(rendersRestricted());
  EXPECT_TRUE(fs::exists(marker));
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_EQ(questions_.asked.size(), 2u);
  EXPECT_FALSE(rendersRestricted());
}

// Trust follows the code: another file at a trusted path is asked about
// again, and the user's own code, saved, opens without a question.
TEST_P(ProjectCodeTest, AProjectReplacedAtATrustedPathIsAskedAboutAgain) {
  start({}, 64);
  const fs::path trusted = folder_.path() / "trusted", replaced = folder_.path() / "replaced";
  placeText(probe(trusted));
  const std::wstring sent = saveAs("sent.tvp2");
  questions_.trust = true;
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_FALSE(rendersRestricted());
  edit().resetProject();
  placeText(probe(replaced));
  EXPECT_EQ(saveAs("sent.tvp2"), sent);

  questions_.trust = false;
  ASSERT_TRUE(edit().loadProject(sent, false, true));
  EXPECT_EQ(questions_.asked.size(), 2u);
  EXPECT_TRUE(rendersRestricted());
  EXPECT_FALSE(fs::exists(replaced)) << "the new command ran under the old trust";

  // Made and typed by the user, saved under its own name: opened again, it
  // is not asked about.
  edit().resetProject();
  const std::shared_ptr<Edit::Object> own = Edit::EditCommand::createObject(Effect::TextInput::kName, 0, 0, {});
  type(*own, L"<?debug_print(tostring(os == nil and io == nil))?>");
  EXPECT_FALSE(rendersRestricted());
  const std::wstring mine = System::toWide((folder_.path() / "mine.tvp2").string());
  {
    Edit::UpdateSection section = edit().beginUpdate();
    edit().project.path = mine;
  }
  ASSERT_TRUE(edit().saveProject(mine, true));
  ASSERT_TRUE(edit().loadProject(mine, false, true));
  EXPECT_EQ(questions_.asked.size(), 2u);
  EXPECT_FALSE(rendersRestricted());
}

// Code brought into a project that holds none (a new one) by each import
// path: asked about once, naming the file; declined, it runs restricted.
TEST_P(ProjectCodeTest, CodeBroughtInByAnyPathRunsRestrictedUntilTrusted) {
  start({}, 64);
  const fs::path marker = folder_.path() / "ran";
  const std::string text = System::toUtf8(probe(marker));
  struct Case {
    const char* file;
    std::string content;
    std::function<void(const std::wstring&)> bringIn;
  };
  const Case cases[] = {
      {"sent.object",
       "[Object]\r\nframe=0,99\r\n[Object.0]\r\neffect.name=テキスト\r\nテキスト=" + text +
           "\r\n[Object.1]\r\neffect.name=標準描画\r\n",
       [](const std::wstring& path) { Edit::EditCommand::loadObjectAlias(path, 0, 0); }},
      {"sent.effect",
       "[Effect.0]\r\neffect.name=テキスト\r\nテキスト=" + text + "\r\n[Effect.1]\r\neffect.name=標準描画\r\n",
       [](const std::wstring& path) { Edit::EditCommand::loadObjectAlias(path, 0, 0); }},
      {"sent.mto",
       "[montax]\r\nwidth=64\r\nheight=64\r\nrate=30\r\nscale=1\r\n[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n"
       "[0.0]\r\n_name=テキスト\r\nテキスト=" + text + "\r\n",
       [](const std::wstring& path) { edit().createSceneFromMto(path); }},
      {"sent.txt", text,
       [](const std::wstring& path) { Edit::EditCommand::createObjectFromFile(Effect::TextInput::kName, 0, 0, path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    edit().resetProject();
    questions_.asked.clear();
    const fs::path file = folder_.path() / c.file;
    TestSupport::writeFile(file, fs::path(c.file).extension() == ".mto" ? System::wideToAnsi(System::toWide(c.content))
                                                                        : c.content);
    c.bringIn(file.wstring());
    ASSERT_EQ(questions_.asked.size(), 1u);
    EXPECT_EQ(questions_.asked[0].file, file.wstring());
    EXPECT_FALSE(questions_.asked[0].project);
    ASSERT_EQ(questions_.asked[0].sites.size(), 1u);
    EXPECT_EQ(questions_.asked[0].sites[0].effect, Effect::TextInput::kName);
    EXPECT_TRUE(rendersRestricted());
    EXPECT_FALSE(fs::exists(marker)) << "the command ran";
  }

  // Trusted, the alias's code runs, and the same file is not asked about
  // again.
  questions_.trust = true;
  for (int round = 0; round < 2; ++round) {
    edit().resetProject();
    Edit::EditCommand::loadObjectAlias((folder_.path() / "sent.object").wstring(), 0, 0);
    EXPECT_FALSE(rendersRestricted());
  }
  EXPECT_EQ(questions_.asked.size(), 2u);
  EXPECT_TRUE(fs::exists(marker));
}

// Code that is in the project already keeps what it had: pasted or put
// back by undo, it asks nothing and is not trusted by it; typing into it
// does not trust it either, while what the user types into their own
// object is theirs.
TEST_P(ProjectCodeTest, PastedRestoredAndEditedCodeKeepsItsTrust) {
  start({}, 64);
  const fs::path marker = folder_.path() / "ran";
  TestSupport::writeFile(folder_.path() / "sent.object",
                         "[Object]\r\nframe=0,99\r\n[Object.0]\r\neffect.name=テキスト\r\nテキスト=" +
                             System::toUtf8(probe(marker)) + "\r\n[Object.1]\r\neffect.name=標準描画\r\n");
  Edit::EditCommand::loadObjectAlias((folder_.path() / "sent.object").wstring(), 0, 0);
  ASSERT_EQ(questions_.asked.size(), 1u);
  const std::shared_ptr<Edit::Object> sent = edit().getCurrentScene()->focusObject;
  ASSERT_NE(sent, nullptr);

  Edit::EditCommand::copyObject();
  Edit::EditCommand::pasteObject(1, 0);
  Edit::EditCommand::deleteObject();
  ASSERT_EQ(sent->layer, -1);
  Undo::UndoService::Get()->undo();
  ASSERT_EQ(sent->layer, 0);
  EXPECT_TRUE(rendersRestricted()) << "the pasted copy or the restored object ran unrestricted";
  type(*sent, L"Typed " + probe(marker) + L"<?x = 1?>");
  EXPECT_TRUE(rendersRestricted()) << "typing trusted code that was not trusted";
  EXPECT_FALSE(fs::exists(marker)) << "the command ran";

  edit().resetProject();
  const std::shared_ptr<Edit::Object> own = Edit::EditCommand::createObject(Effect::TextInput::kName, 0, 0, {});
  type(*own, probe(marker));
  EXPECT_FALSE(rendersRestricted());
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(questions_.asked.size(), 1u);
}

// An installed script's raw and table values are expressions the project
// carries: untrusted, a value other than the declared one is evaluated in a
// restricted state and reaches the script as what it gave.
TEST_P(ProjectCodeTest, ScriptValuesOfAnUntrustedProjectAreEvaluatedRestricted) {
  start({{"values.obj2",
          "--value@v:Value,1\n--value@t:Table,{1}\n--value@d:Declared,os and 4\n--value@l:Long,1\n"
          "--value@g:Grows,1\n--value@e:Escaped,1\n--value@w:Within,1\n"
          "debug_print(tostring(v) .. ' ' .. t[1] .. t[2] .. ' ' .. tostring(d) .. ' ' .. tostring(l) .. ' ' ..\n"
          "  type(g) .. ' ' .. type(e) .. ' ' .. #w)"}},
        64);
  const fs::path marker = folder_.path() / "ran";
  auto object = addObject(L"values", 0);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    auto& script = dynamic_cast<Effect::ScriptEffect&>(*object->effects.at(0));
    script.findVariable("@local v")->to<Effect::EffectItemString>().value =
        L"os.execute('touch " + marker.wstring() + L"') and 2";
    script.findVariable("@local t")->to<Effect::EffectItemString>().value = L"2 * 3, 'x'";
    // Longer than any value needs: refused unread unless trusted.
    script.findVariable("@local l")->to<Effect::EffectItemString>().value = L"5" + std::wstring(1 << 20, L' ') + L"+ 0";
    // What a short value gives is bounded as a value is: a result whose
    // literal is longer is refused, and one just within it kept.
    script.findVariable("@local g")->to<Effect::EffectItemString>().value = L"string.rep('\\1', 2^21)";
    script.findVariable("@local e")->to<Effect::EffectItemString>().value = L"{string.rep('\\0', 2^18 + 1)}";
    script.findVariable("@local w")->to<Effect::EffectItemString>().value = L"string.rep('a', 2^20 - 2)";
  }
  const std::wstring sent = saveAs("values.tvp2");
  for (const bool trust : {false, true}) {
    SCOPED_TRACE(trust);
    questions_.trust = trust;
    ASSERT_TRUE(edit().loadProject(sent, false, true));
    renderFrame();
    const std::vector<std::string> said = printed();
    // The declared value keeps the script's full state either way.
    EXPECT_EQ(said.back(), trust ? "2 6x 4 5 string table 1048574" : "nil 6x 4 nil nil nil 1048574");
    const std::string named = namedObject(0);
    for (const char* refused : {"value of @local l refused: longer than 1048576 bytes",
                                "value of @local g refused: longer than 1048576 bytes",
                                "value of @local e refused: longer than 1048576 bytes"}) {
      EXPECT_EQ(std::count(said.begin(), said.end(), named + refused), trust ? 0 : 1) << refused;
    }
    EXPECT_EQ(fs::exists(marker), trust);
  }
  EXPECT_EQ(questions_.asked.size(), 2u);
}

// A refused value says why in its log line: the error it raised, whatever
// the error object is, or what its result lacks; the line names the object
// as its box would, so that the objects refused alike are told apart.
TEST_P(ProjectCodeTest, ARefusedValueSaysWhyInTheLog) {
  start({{"why.obj2", "--value@v:Value,1\ndebug_print(tostring(v))"}}, 64);
  struct Case {
    const wchar_t* value;
    const char* why;
  };
  const Case cases[] = {
      {L"error({})", "error object is a table value"},
      {L"error()", "error object is a nil value"},
      {L"error(5)", "5"},
      {L"error('plain', 0)", "plain"},
      {L"function() end", "a function value has no literal"},
      {L"{1, {function() end}}", "a function value has no literal"},
      {L"(function() local t = {} t[1] = t return t end)()", "nested deeper than 16 levels"},
  };
  std::int32_t layer = 0;
  for (const Case& c : cases) {
    auto object = addObject(L"why", layer++);
    Edit::UpdateSection section = edit().beginUpdate();
    auto& script = dynamic_cast<Effect::ScriptEffect&>(*object->effects.at(0));
    script.findVariable("@local v")->to<Effect::EffectItemString>().value = c.value;
  }
  ASSERT_TRUE(edit().loadProject(saveAs("why.tvp2"), false, true));
  renderFrame();
  std::vector<std::string> refused, expected;
  for (const std::string& line : printed())
    if (line.find(" : value of ") != std::string::npos) refused.push_back(line);
  layer = 0;
  for (const Case& c : cases) expected.push_back(namedObject(layer++) + "value of @local v refused: " + c.why);
  std::sort(refused.begin(), refused.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(refused, expected);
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
  questions_.trust = true;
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

// Twelve endless blocks in one text: the frame's blocks share one bound,
// so the frame ends after the first has spent it, not after twelve.
std::atomic<std::int64_t> g_fastNow{0};
std::int64_t fastClock() {
  ++g_readings;
  return g_fastNow += 1'000'000'000;
}

TEST_P(ProjectCodeTest, TheBlocksOfOneTextShareTheFramesBound) {
  start({}, 64);
  std::wstring text;
  for (int i = 0; i < 12; ++i) text += L"<?while true do end?>";
  placeText(text);
  g_readings = 0;
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastClock);
  renderFrame();
  Plugin::setScriptClock(previous);
  int failed = 0;
  for (const auto& entry : log_.ofType("WARN")) {
    failed += entry.message.find(Plugin::kTimeLimitMessage) != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(failed, 12);
  // One bound is ten readings of this clock; twelve would be 120.
  EXPECT_LT(g_readings, 60);
}

// A block that draws another layer in a loop runs that layer's block
// nested in its own: the nested run spends the frame's bound with the
// outer one, so the endless inner block runs once, not once per fresh ten
// seconds.
TEST_P(ProjectCodeTest, ARunNestedInAnotherSharesItsBound) {
  start({}, 64);
  placeText(L"<?while true do obj.load('layer', 2) end?>", 0);
  placeText(L"<?debug_print('in') while true do end?>", 1);
  g_readings = 0;
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastClock);
  renderFrame();
  Plugin::setScriptClock(previous);
  int entered = 0;
  for (const auto& entry : log_.ofType("SCRIPT")) entered += entry.message == "in" ? 1 : 0;
  EXPECT_EQ(entered, 1);
  EXPECT_LT(g_readings, 60);
}

// Values that a project not trusted gives installed scripts of both
// libraries, backtracking through a pattern function by its other names
// (Lua 5.1's gfind, a string's method), calling library functions that
// call each other in C, never coming back to an instruction, or whose
// bound is met inside a call that catches its error, with no instruction
// after it: each evaluation ends with the time limit, and the frame is
// drawn.
TEST_P(ProjectCodeTest, AValueThatKeepsTheEngineBusyEndsWithTheTimeLimit) {
  const std::string script = "--value@v:Value,1\ndebug_print(tostring(v))";
  start({{"value51.obj2", "--script:lua\n" + script}, {"valuejit.obj2", "--script:luaJIT\n" + script}}, 64);
  // Patterns that would take hours.
  const std::wstring values[] = {
      L"(string.gfind or string.gmatch)(('a'):rep(20), ('a*'):rep(20) .. 'b')()",
      L"('a'):rep(20):find(('a*'):rep(20) .. 'b')",
      L"(function() local f = table.foreach local level = {{}, {}} for d = 1, 100 do local up = {{}, {}} "
      L"for _, t in ipairs(up) do t[level[1]] = f t[level[2]] = f end level = up end return f(level[1], f) end)()",
      L"(function() local M = {__lt = tostring, __tostring = table.sort} local level = setmetatable({}, M) "
      L"for d = 1, 40 do level = setmetatable({level, level, level}, M) end return table.sort(level) end)()",
      L"load(function() while true do end end)",
      L"pcall(function() while true do end end)",
  };
  std::int32_t start = 0;
  for (const wchar_t* name : {L"value51", L"valuejit"}) {
    for (const std::wstring& value : values) {
      // One object a frame: each frame has a time limit of its own.
      auto object = addObject(name, 0, start, start + 9);
      start += 10;
      Edit::UpdateSection section = edit().beginUpdate();
      auto& effect = dynamic_cast<Effect::ScriptEffect&>(*object->effects.at(0));
      effect.findVariable("@local v")->to<Effect::EffectItemString>().value = value;
    }
  }
  ASSERT_TRUE(edit().loadProject(saveAs("values.tvp2"), false, true));
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastClock);
  for (std::int32_t frame = 0; frame < start; frame += 10) {
    SCOPED_TRACE(frame);
    renderFrame(frame);
    int refused = 0;
    for (const auto& entry : log_.ofType("SCRIPT")) {
      refused += entry.message.find(" : value of @local v refused") != std::string::npos &&
                 entry.message.find(Plugin::kTimeLimitMessage) != std::string::npos;
    }
    EXPECT_EQ(refused, 1);
    log_.clear();
  }
  Plugin::setScriptClock(previous);
}

// obj made to raise where the engine reads it after the run, by a script
// control in an opened project (always restricted) and by installed
// objects of both libraries:
// each run fails with the script's error, and the program goes on drawing
// and editing.
TEST_P(ProjectCodeTest, AnObjThatRaisesAfterTheRunFailsOnlyItsRun) {
  const std::string raising = "obj.ox = nil setmetatable(obj, {__index = function() error('raised') end})";
  start({{"raising.obj2", "--script:luaJIT\n" + raising}, {"raising51.obj2", "--script:lua\n" + raising}}, 64);
  auto text = placeText(L"A");
  auto& control = dynamic_cast<Effect::ScriptEdit&>(addFilter(*text, Effect::ScriptEdit::kName));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    control.script.value = System::toWide(raising);
  }
  addObject(L"raising", 1);
  addObject(L"raising51", 2);
  ASSERT_TRUE(edit().loadProject(saveAs("raising.tvp2"), false, true));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    renderFrame();
    int failed = 0;
    for (const auto& entry : log_.ofType("WARN")) failed += entry.message.find(": raised") != std::string::npos;
    EXPECT_EQ(failed, 3);
    log_.clear();
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
  }
}

// The steady clock, counted: readings show that the block runs.
std::int64_t countedClock() {
  ++g_readings;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A preview whose block never ends: an edit waits a moment, then the
// block gives way (else it would run to its time limit, a script error),
// and the frame is drawn again with what the edit made of it.
TEST_P(ProjectCodeTest, AnEditCompletesWhileAPreviewRunsEndlessCode) {
  start({}, 64);
  auto object = addObject(Effect::TextInput::kName, 0);
  auto& input = dynamic_cast<Effect::TextInput&>(*object->effects.at(0));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    input.text.value = L"<?while true do end?>";
  }
  g_readings = 0;
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&countedClock);
  struct Shown {
    std::mutex mutex;
    std::vector<std::wstring> texts;
  };
  auto shown = std::make_shared<Shown>();
  render().videoWorker.requestRenderingFrame(Render::RenderTaskType::Preview, 0,
                                             [shown, &input](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
                                               std::lock_guard lock(shown->mutex);
                                               shown->texts.push_back(input.text.value);
                                             });
  ASSERT_TRUE(TestSupport::eventually([] { return g_readings > 3; }, std::chrono::seconds(60)))
      << "the block never ran";
  {
    Edit::UpdateSection section = edit().beginUpdate();
    input.text.value = L"<?mes('done')?>";
  }
  ASSERT_TRUE(TestSupport::eventually(
      [&] {
        std::lock_guard lock(shown->mutex);
        return !shown->texts.empty();
      },
      std::chrono::seconds(60)));
  Plugin::setScriptClock(previous);
  std::lock_guard lock(shown->mutex);
  EXPECT_EQ(shown->texts, std::vector<std::wstring>{L"<?mes('done')?>"}) << "the interrupted frame is not shown";
  EXPECT_TRUE(log_.ofType("SCRIPT").empty()) << "giving way is no script error";
}

// Code that takes minutes to compile (a chain of `or`, which the parser
// walks again at every term), or whose chunk load reads from a function
// that never returns, as a text's block and as a value that a project not
// trusted gives installed scripts of both libraries (as long as such a
// value may be): a preview that compiles it gives way to an edit at once,
// as running code does, and the frame is drawn again with what the edit
// made.
TEST_P(ProjectCodeTest, AnEditCompletesWhileAPreviewCompilesLongCode) {
  const std::string script = "--value@v:Value,1\ndebug_print(tostring(v))";
  start({{"value51.obj2", "--script:lua\n" + script}, {"valuejit.obj2", "--script:luaJIT\n" + script}}, 64);
  const auto orChain = [](int terms) {
    std::wstring chain = L"a";
    for (int i = 1; i < terms; ++i) chain += L" or a";
    return chain;
  };
  const std::wstring block = orChain(1000000);
  const std::wstring chain = orChain(209000);
  struct Case {
    const char* what;
    std::function<std::shared_ptr<Edit::Object>()> place;
    // The edit, and what the frame drawn after it prints.
    std::function<void(Edit::Object&)> edit;
    const char* printed;
  };
  const auto value = [](Edit::Object& object) -> std::wstring& {
    auto& effect = dynamic_cast<Effect::ScriptEffect&>(*object.effects.at(0));
    return effect.findVariable("@local v")->to<Effect::EffectItemString>().value;
  };
  const auto valueCase = [&](const char* what, const wchar_t* name, const std::wstring& text) {
    return Case{what,
                [&, name, text] {
                  auto object = addObject(name, 0);
                  Edit::UpdateSection section = edit().beginUpdate();
                  value(*object) = text;
                  return object;
                },
                [&](Edit::Object& object) { value(object) = L"2"; }, "2"};
  };
  const auto blockCase = [&](const char* what, const std::wstring& code) {
    return Case{what, [&, code] { return placeText(L"<?" + code + L"?>"); },
                [](Edit::Object& object) { textOf(object).value = L"<?debug_print('edited')?>"; }, "edited"};
  };
  const std::wstring reader = L"local f, e = load(function() while true do end end) while true do end";
  const std::wstring readerValue = L"(function() " + reader + L" end)()";
  const Case cases[] = {
      blockCase("a text's block", L"local a = 1 local x = " + block),
      valueCase("a value for Lua 5.1", L"value51", chain),
      valueCase("a value for LuaJIT", L"valuejit", chain),
      blockCase("a text's block whose reader never returns", reader),
      valueCase("a value for Lua 5.1 whose reader never returns", L"value51", readerValue),
      valueCase("a value for LuaJIT whose reader never returns", L"valuejit", readerValue),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit().resetProject();
    c.place();
    ASSERT_TRUE(edit().loadProject(saveAs("chain.tvp2"), false, true));
    const std::shared_ptr<Edit::Object> loaded = edit().getCurrentScene()->getLayerObjectList(0).findObjectAtFrame(0);
    ASSERT_NE(loaded, nullptr);
    Edit::Object& object = *loaded;
    g_readings = 0;
    const Plugin::ScriptClock previous = Plugin::setScriptClock(&countedClock);
    auto shown = std::make_shared<std::atomic<int>>(0);
    render().videoWorker.requestRenderingFrame(
        Render::RenderTaskType::Preview, 0,
        [shown](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { ++*shown; });
    // The clock is read as the code compiles.
    ASSERT_TRUE(TestSupport::eventually([] { return g_readings > 3; }, std::chrono::seconds(60)))
        << "the code never compiled under a time limit";
    {
      // Only stops a hang: the frame holds the lock the edit waits for.
      const TestSupport::Deadline deadline(std::chrono::seconds(20), "an edit waits for a frame that compiles");
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      c.edit(object);
    }
    ASSERT_TRUE(TestSupport::eventually([&] { return *shown > 0; }, std::chrono::seconds(60)));
    Plugin::setScriptClock(previous);
    EXPECT_EQ(*shown, 1) << "the interrupted frame is not shown";
    EXPECT_EQ(printed(), std::vector<std::string>{c.printed}) << "giving way is no script error";
  }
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
