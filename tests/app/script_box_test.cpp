// Script failures as the running program tells them: boxes, the footer,
// an export's end, and runs that end at their bound.
#include <initializer_list>
#include <optional>
#include <utility>

#include "program_fixture.h"
#include "support/ticked_threads.h"

namespace {

using namespace ProgramTesting;

// A text object made at the frame of the layer, as the menu makes one.
std::shared_ptr<Edit::Object> placeText(std::int32_t layer, std::int32_t frame) {
  Edit::EditService& edit = *Edit::EditService::Get();
  edit.createObject(Effect::BuiltinName::kTextInput, layer, frame);
  return edit.getCurrentScene()->getLayerObjectList(layer).findObjectAtFrame(frame);
}

// The texts' new texts as one edit, which changes the project: the
// preview that the edit asks for never draws some of them changed alone.
void setTexts(std::initializer_list<std::pair<Edit::Object*, std::wstring>> texts) {
  Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
  section.layersChanged = 1;
  for (const auto& [object, text] : texts) dynamic_cast<Effect::TextInput&>(*object->effects.at(0)).text.value = text;
}
void setText(Edit::Object& object, const std::wstring& text) { setTexts({{&object, text}}); }

// The clock of the script time limit: a second passes at every reading,
// so a loop meets the limit after a few of its checks.
std::atomic<std::int64_t> g_scriptNow{0};
std::int64_t fastScriptClock() { return g_scriptNow += 1'000'000'000; }

// The boxes that say a script ran past its time limit.
std::vector<std::wstring> timeLimitBoxes() {
  std::vector<std::wstring> texts;
  for (const Platform::Ui::ShownBox& box : Platform::Ui::dialogScript().boxes)
    if (box.text.find(L"スクリプトの実行時間が制限を超えました") != std::wstring::npos) texts.push_back(box.text);
  return texts;
}

// How often the block has run: the lines it printed. A state that met
// the limit is made anew, so its own count would start again.
std::size_t printedRuns() {
  System::Logger& logger = *System::Logger::Get();
  std::lock_guard lock(logger.mutex);
  return static_cast<std::size_t>(std::count_if(
      logger.viewList.begin(), logger.viewList.end(),
      [](const System::Logger::Entry& entry) { return entry.text.find("] runs ") != std::string::npos; }));
}

// A block that never ends meets the time limit at every frame it is drawn
// on: one box names its object, not again at the next frames but again
// after a change to the project, and an export that meets it stops at that
// frame and says why.
TEST_F(ProgramTest, AScriptPastItsTimeLimitIsShownOnceUntilTheProjectChangesAndStopsTheExport) {
  const fs::path out = folders_.install() / "out.avi";
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().fileAnswers = {out.wstring()};
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastScriptClock);
  App::Frame f = frame();
  std::vector<std::wstring> afterFrames, afterEdit;
  std::wstring named;
  std::size_t runsBefore = 0, runsAfter = 0;
  bool ended = false;
  Plugin::OutputService::Result result = Plugin::OutputService::Result::None;
  f.messageLoop = [&, loop = f.messageLoop] {
    Edit::EditService& edit = *Edit::EditService::Get();
    const auto object = placeText(0, 0);
    const auto edited = [&] { setText(*object, L"<?runs = (runs or 0) + 1 debug_print('runs ' .. runs) while true do end?>"); };
    edited();
    named = edit.getLayerName(0) + L" : " + object->effects.front()->getDisplayName() +
            System::format(L" [1 - %d]", object->end + 1);
    for (std::int32_t frame = 0; frame < 3; ++frame) drawPreview(frame);
    afterFrames = timeLimitBoxes();
    edited();
    drawPreview(3);
    afterEdit = timeLimitBoxes();

    runsBefore = printedRuns();
    Plugin::OutputService& output = *Plugin::OutputService::Get();
    output.outputFile(0);
    ended = turnUntilTheExportEnds();
    result = output.getLastResult();
    runsAfter = printedRuns();
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  Plugin::setScriptClock(previous);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(afterFrames.size(), 1u);
  EXPECT_NE(afterFrames[0].find(named), std::wstring::npos) << System::toUtf8(afterFrames[0]);
  ASSERT_EQ(afterEdit.size(), 2u) << "a changed project names the time limit again";
  EXPECT_NE(afterEdit[1].find(named), std::wstring::npos) << System::toUtf8(afterEdit[1]);

  EXPECT_TRUE(ended);
  EXPECT_EQ(result, Plugin::OutputService::Result::Failed);
  const std::vector<std::wstring> all = timeLimitBoxes();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].find(L"ファイル出力に失敗しました\n" + out.wstring()), 0u) << System::toUtf8(all[2]);
  EXPECT_NE(all[2].find(named), std::wstring::npos) << System::toUtf8(all[2]);
  EXPECT_TRUE(all[2].ends_with(L"\n\nファイルは出力されていません"))
      << "nothing was at the path: " << System::toUtf8(all[2]);
  ASSERT_GT(runsBefore, 0u);
  EXPECT_EQ(runsAfter, runsBefore + 1) << "the export stopped at its first frame";
}

// A script that meets its time limit from frame 5 on stops an export after
// its writer has begun: whatever the writer, every file that was at its
// paths stays byte for byte (a good AVI written just before included) and
// nothing of the export is left beside them.
TEST_F(ProgramTest, AnExportThatAScriptStopsLeavesTheFilesThatWereThere) {
  const fs::path folder = folders_.install() / "out";
  fs::create_directories(folder);
  struct Case {
    std::int32_t plugin;
    const char* chosen;
    std::vector<std::string> there;
  };
  // The series first: its question about the files there takes the answer.
  const Case cases[] = {{3, "shot.png", {"shot00.png", "shot03.png", "shot09.png"}},
                        {0, "out.avi", {"out.avi"}},
                        {1, "still.png", {"still.png"}},
                        {2, "still.jpg", {"still.jpg"}}};
  Platform::Ui::resetDialogScript();
  Platform::Ui::DialogScript& script = Platform::Ui::dialogScript();
  script.fileAnswers = {(folder / "out.avi").wstring()};
  for (const Case& c : cases) script.fileAnswers.push_back((folder / c.chosen).wstring());
  script.boxAnswers = {Platform::Ui::IDOK};
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastScriptClock);
  App::Frame f = frame();
  std::map<std::string, std::string> before;
  std::vector<Plugin::OutputService::Result> results;
  f.messageLoop = [&, loop = f.messageLoop] {
    Edit::EditService& edit = *Edit::EditService::Get();
    Plugin::OutputService& output = *Plugin::OutputService::Get();
    const auto run = [&](std::int32_t plugin) {
      output.outputFile(plugin);
      results.push_back(turnUntilTheExportEnds() ? output.getLastResult() : Plugin::OutputService::Result::None);
    };
    setText(*placeText(0, 0), L"kept");
    Edit::Scene& scene = *edit.getCurrentScene();
    ASSERT_GE(scene.lastFrame, 9);
    scene.selectStartFrame = 0;
    scene.selectEndFrame = 9;
    run(0);
    for (const Case& c : cases) {
      for (const std::string& name : c.there) {
        if (!fs::exists(folder / name)) TestSupport::writeFile(folder / name, "previous " + name);
        before[name] = TestSupport::readFile(folder / name);
      }
    }
    setText(*placeText(1, 4), L"<?while true do end?>");
    scene.currentFrame = 4;
    for (const Case& c : cases) run(c.plugin);
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  Plugin::setScriptClock(previous);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0], Plugin::OutputService::Result::Completed);
  EXPECT_GT(before["out.avi"].size(), 4096u) << "a good AVI was there";
  for (std::size_t i = 1; i < results.size(); ++i)
    EXPECT_EQ(results[i], Plugin::OutputService::Result::Failed) << cases[i - 1].chosen;
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(folder))
    after[entry.path().filename().string()] = TestSupport::readFile(entry.path());
  const auto listing = [](const std::map<std::string, std::string>& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    return text;
  };
  EXPECT_TRUE(after == before) << "found" << listing(after) << "; were" << listing(before);
}

// One object sent with code that meets the time limit, drawn while the
// question about its code is open: the box about its time limit waits for
// the answer (it would cover the question), and the two number its frames
// alike, as the timeline does.
TEST_F(ProgramTest, ATimeLimitBoxWaitsForTheTrustQuestionAndNumbersFramesAlike) {
  Platform::Ui::resetDialogScript();
  std::vector<std::wstring> question;
  std::size_t boxesWhileAsked = 0;
  Platform::Ui::dialogScript().dialogActions.push_back([&question, &boxesWhileAsked](Platform::Ui::HDIALOG d) {
    for (Platform::Ui::HCONTROL control : Platform::Ui::dialogControls(d))
      question.push_back(Platform::Ui::getControlText(control));
    drawPreview(20);
    boxesWhileAsked = Platform::Ui::dialogScript().boxes.size();
    Platform::Ui::pressEscape(d);
  });
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastScriptClock);
  App::Frame f = frame();
  f.messageLoop = [&, loop = f.messageLoop] {
    Edit::EditService& edit = *Edit::EditService::Get();
    const auto object = placeText(0, 15);
    {
      Edit::UpdateSection section = edit.beginUpdate();
      object->end = 95;
    }
    setText(*object, L"<?while true do end?>");
    const std::wstring sent = (folders_.install() / "sent.tvp2").wstring();
    edit.project.saveProjectFile(sent);
    edit.resetProject();
    ASSERT_TRUE(edit.loadProject(sent, false, true));
    Platform::UiThread::dispatchPosted();
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  Plugin::setScriptClock(previous);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(boxesWhileAsked, 0u) << "a box covered the question";
  const auto site = std::find_if(question.begin(), question.end(),
                                 [](const std::wstring& text) { return text.find(L"フレーム") != std::wstring::npos; });
  ASSERT_NE(site, question.end()) << "the question names where the code is";
  EXPECT_NE(site->find(L"フレーム 16 - 96"), std::wstring::npos) << System::toUtf8(*site);
  const std::vector<std::wstring> boxes = timeLimitBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L" [16 - 96]"), std::wstring::npos) << System::toUtf8(boxes[0]);
}

bool hasJapanese(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
  });
}

// With the shipped English file chosen, the boxes and notices about a text
// whose code fails (an error, then the time limit, each in the preview and
// in an export) read without a Japanese character, and the log names its
// script as the interface does.
TEST_F(ProgramTest, FailingScriptsAreToldInTheInterfacesLanguage) {
  fs::create_directories(folders_.appData() / "Language");
  fs::copy_file(fs::path(TAVREN_DATA_DIR) / "Language" / "English.tvl2", folders_.appData() / "Language" / "English.tvl2");
  const fs::path out = folders_.install() / "out.avi";
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().fileAnswers = {out.wstring(), out.wstring()};
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastScriptClock);
  App::Frame f = frame();
  std::optional<TestSupport::LogCapture> log;  // once the program's logger has the log
  f.messageLoop = [&, loop = f.messageLoop] {
    log.emplace();
    Translate::TranslateService& translation = *Translate::TranslateService::Get();
    translation.language = L"English";
    translation.reload();
    ASSERT_TRUE(Translate::isActive());
    const auto object = placeText(0, 0);
    for (const wchar_t* code : {L"<?local t = nil; t.x = 1?>", L"<?while true do end?>"}) {
      setText(*object, code);
      drawPreview(0);
      Plugin::OutputService::Get()->outputFile(0);
      EXPECT_TRUE(turnUntilTheExportEnds());
    }
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  Plugin::setScriptClock(previous);
  EXPECT_TRUE(shown_.empty());
  const auto& boxes = Platform::Ui::dialogScript().boxes;
  ASSERT_EQ(boxes.size(), 4u) << "the error and its export's end, the time limit and its failed export";
  for (const Platform::Ui::ShownBox& box : boxes) EXPECT_FALSE(hasJapanese(box.text)) << System::toUtf8(box.text);
  EXPECT_NE(boxes[0].text.find(L"\nScript : Text\n"), std::wstring::npos) << System::toUtf8(boxes[0].text);
  EXPECT_NE(boxes[3].text.find(L"\nScript : Text"), std::wstring::npos) << System::toUtf8(boxes[3].text);
  ASSERT_TRUE(log);
  const std::vector<TestSupport::LogCapture::Entry> lines = log->ofType("SCRIPT");
  EXPECT_GE(lines.size(), 2u) << "the error and the time limit";
  for (const auto& line : lines) EXPECT_EQ(line.tag, "Text") << line.message;
}

// The boxes that say a script failed.
std::vector<std::wstring> scriptErrorBoxes() {
  std::vector<std::wstring> texts;
  for (const Platform::Ui::ShownBox& box : Platform::Ui::dialogScript().boxes)
    if (box.text.find(L"スクリプトの実行でエラーが発生しました") != std::wstring::npos) texts.push_back(box.text);
  return texts;
}

class ScriptErrorTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

// A text whose code raises an error at every frame, in either library: one
// box names the object with its frames, its script and the error's line,
// not again after edits of it that leave the error as it was (the same
// code, or other code failing alike: the chunk name, which carries the
// code, tells nothing apart) but again for
// another error of it and for another project's object; an export goes on
// without it, and its end says which object failed on which frames instead
// of only that the file is complete.
TEST_P(ScriptErrorTest, IsShownOnceAndNamedAtTheEndOfTheExport) {
  const fs::path out = folders_.install() / "out.avi";
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().fileAnswers = {out.wstring()};
  App::Frame f = frame();
  std::vector<std::wstring> afterFrames, afterEdit, afterAnotherError, afterAnotherProject;
  std::wstring named, missing, line, exportEnd;
  bool ended = false;
  Plugin::OutputService::Result result = Plugin::OutputService::Result::None;
  f.messageLoop = [&, loop = f.messageLoop] {
    Edit::EditService& edit = *Edit::EditService::Get();
    const auto object = placeText(1, 0);
    auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.at(0));
    text.getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(GetParam());
    const auto edited = [&] { setText(*object, L"<?local t = nil; t.x = 1?>"); };
    edited();
    named = edit.getLayerName(1) + L" : " + text.getDisplayName();
    line = L"行 1 : attempt to index local 't' (a nil value)";
    for (std::int32_t frame = 0; frame < 3; ++frame) drawPreview(frame);
    afterFrames = scriptErrorBoxes();
    edited();
    drawPreview(3);
    setText(*object, L"<?local t = nil; t.y = 2?>");
    drawPreview(3);
    afterEdit = scriptErrorBoxes();
    setText(*object, L"<?error('another')?>");
    drawPreview(3);
    drawPreview(4);
    afterAnotherError = scriptErrorBoxes();
    edited();

    missing = Edit::shownFrameRange(object->start, std::min(object->end, edit.getCurrentScene()->lastFrame));
    Plugin::OutputService& output = *Plugin::OutputService::Get();
    output.outputFile(0);
    ended = turnUntilTheExportEnds();
    result = output.getLastResult();
    if (!Platform::Ui::dialogScript().boxes.empty()) exportEnd = Platform::Ui::dialogScript().boxes.back().text;

    edit.resetProject();
    const auto another = placeText(1, 0);
    dynamic_cast<Effect::TextInput&>(*another->effects.at(0)).getResource()->script.plugin =
        Plugin::ScriptService::Get()->findScriptPlugin(GetParam());
    setText(*another, L"<?local t = nil; t.x = 1?>");
    drawPreview(0);
    afterAnotherProject = scriptErrorBoxes();
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(afterFrames.size(), 1u);
  EXPECT_NE(afterFrames[0].find(L"\n" + named + L" ["), std::wstring::npos) << System::toUtf8(afterFrames[0]);
  EXPECT_NE(afterFrames[0].find(L"\nスクリプト : テキスト\n" + line), std::wstring::npos) << System::toUtf8(afterFrames[0]);
  EXPECT_EQ(afterEdit.size(), 1u) << "an edit that leaves the error does not name the same object again";
  ASSERT_EQ(afterAnotherError.size(), 2u) << "another error of the object is named once";
  EXPECT_NE(afterAnotherError[1].find(L"\nスクリプト : テキスト\n行 1 : another"), std::wstring::npos)
      << System::toUtf8(afterAnotherError[1]);
  EXPECT_EQ(afterAnotherProject.size(), 3u) << "another project's object is named";

  EXPECT_TRUE(ended);
  EXPECT_EQ(result, Plugin::OutputService::Result::Completed) << "the file is written whole";
  const std::wstring& end = exportEnd;
  EXPECT_EQ(end.find(L"ファイル出力が完了しました\n" + out.wstring() + L"\n\n"), 0u) << System::toUtf8(end);
  // Its text is drawn: the end says its script failed on the frames, not
  // that it is missing from them.
  EXPECT_NE(end.find(L"\n\nこれらのフレームでスクリプトがエラーになったオブジェクトがあります\n" + named + L"    フレーム " +
                     missing + L"\n    スクリプト : テキスト\n    " + line),
            std::wstring::npos)
      << System::toUtf8(end);
}

// Two objects failing on one frame, and one failing anew while a box is
// up: the frame's two are named in one box; what comes while a box is
// open (the loop turns meanwhile, as under a modal box) raises no other
// box then, and is named after it without the frame being drawn again,
// with the latest error of each object.
TEST_F(ProgramTest, FailuresThatComeWhileABoxIsUpAreNamedAfterIt) {
  Platform::Ui::resetDialogScript();
  std::shared_ptr<Edit::Object> first, second;
  std::size_t boxesWhileUp = 0;
  Platform::Ui::dialogScript().boxActions.push_back([&] {
    Platform::UiThread::dispatchPosted();
    for (const wchar_t* code : {L"<?error('b')?>", L"<?error('c')?>"}) {
      setText(*first, code);
      renderPreview(0);
    }
    Platform::UiThread::dispatchPosted();
    boxesWhileUp = scriptErrorBoxes().size();
  });
  App::Frame f = frame();
  f.messageLoop = [&, loop = f.messageLoop] {
    first = placeText(0, 0);
    second = placeText(1, 0);
    // In one edit: the program draws the preview after each edit on its
    // own, and a frame with only the first failing is named alone.
    setTexts({{first.get(), L"<?error('a')?>"}, {second.get(), L"<?error('second')?>"}});
    drawPreview(0);
    for (int turn = 0; turn < 4; ++turn) Platform::UiThread::dispatchPosted();
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(boxesWhileUp, 1u);
  const std::vector<std::wstring> boxes = scriptErrorBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(L"\n件数: 2\n"), std::wstring::npos) << System::toUtf8(boxes[0]);
  const std::size_t a = boxes[0].find(L"\n    行 1 : a\n"), b = boxes[0].find(L"\n    行 1 : second\n");
  EXPECT_TRUE(a != std::wstring::npos && b != std::wstring::npos && a < b) << System::toUtf8(boxes[0]);
  EXPECT_TRUE(boxes[1].ends_with(L"\n行 1 : c")) << System::toUtf8(boxes[1]);
}

// Whether a line the logger keeps for the log panel holds the text.
bool logged(const std::string& text) {
  System::Logger& logger = *System::Logger::Get();
  std::lock_guard lock(logger.mutex);
  return std::any_of(logger.viewList.begin(), logger.viewList.end(),
                     [&](const System::Logger::Entry& entry) { return entry.text.find(text) != std::string::npos; });
}

// An editor of the focused text's text, shown whole.
struct Editor {
  const char* name;
  Control::EditControl* (*show)();
};
void PrintTo(const Editor& editor, std::ostream* out) { *out << editor.name; }

// The settings window's row of the text, brought into view by the wheel
// as the user would.
Control::EditControl* showTextRow() {
  Component::SettingComponent& setting = *Component::SettingComponent::Get();
  Control::EditControl* edit = nullptr;
  for (const auto& panel : setting.panels)
    for (const auto& row : panel->rows)
      if (auto* text = dynamic_cast<Component::EffectItemTextControl*>(row.get())) edit = &text->edit;
  for (int notch = 0; edit != nullptr && notch < 40 && edit->visibleRect.height < edit->fullRect.height; ++notch) {
    Platform::Ui::Synthetic::wheel(Window::WindowService::Get()->getWindow(), setting.bounds.x + 10,
                                   setting.bounds.y + setting.bounds.height / 2, -120);
  }
  return edit;
}

// The text window, opened.
Control::EditControl* showTextWindow() {
  Window::WindowService& windows = *Window::WindowService::Get();
  auto* window = windows.findClient<Component::EffectTextSettingComponent>();
  windows.showClient(*window);
  return &window->editor;
}

// The left half of the footer as drawn on the main window, below its top
// row, which the windows above it draw on too.
std::vector<std::uint32_t> footerPixels() {
  Window::WindowService& windows = *Window::WindowService::Get();
  Platform::D2d::MappedRect mapped;
  EXPECT_EQ(windows.hwndTarget->getTarget()->map(&mapped), Platform::S_OK);
  std::vector<std::uint32_t> pixels;
  const std::int32_t top = windows.layoutHeight - Setting::windowSeparatorSize;
  for (std::int32_t y = top + 1; y < top + Setting::footerHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(mapped.bits + static_cast<std::size_t>(y) * mapped.pitch);
    pixels.insert(pixels.end(), row, row + windows.layoutWidth / 2);
  }
  return pixels;
}

// The main window made active, as the user's first click on it does (that
// click itself goes no further); false when it is not after the bound.
bool activateMainWindow() {
  const Platform::Ui::HWND window = Window::WindowService::Get()->getWindow();
  Platform::Ui::setForegroundWindow(window);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Platform::Ui::getActiveWindow() != window) {
    if (std::chrono::steady_clock::now() > end) return false;
    Platform::Ui::postQuitMessage(0);
    // The time left decides: a late watchdog's quit may end this turn.
    TestSupport::runLoopFor(std::chrono::seconds(10));
  }
  return true;
}

// A click on the point of the main window, as the user makes it.
void clickAt(std::int32_t x, std::int32_t y) {
  namespace S = Platform::Ui::Synthetic;
  const Platform::Ui::HWND window = Window::WindowService::Get()->getWindow();
  S::mouseMove(window, x, y);
  S::mousePress(window, Platform::Ui::WM_LBUTTONDOWN, x, y);
  S::mouseRelease(window, Platform::Ui::WM_LBUTTONDOWN, x, y);
}

// The preview drawn after the edits so far, and what it posted run.
void settlePreview() {
  Render::RenderService::Get()->videoWorker.getRequestThread().flush();
  Platform::UiThread::dispatchPosted();
}

// A line of code typed key by key into a block of a text in the settings
// window: each key makes new code, which mostly fails anew, yet no box
// comes while the typing goes on; the status bar names the failure of the
// code as typed so far, as the log panel lists it, and another object's
// failure meanwhile raises its
// box as ever. Typing ended (a click elsewhere) with the code failing: one
// box. Broken again and mended: the status bar names it and clears, and
// the end raises no box.
class TypingTest : public ProgramTest, public ::testing::WithParamInterface<Editor> {};

TEST_P(TypingTest, IntoABlockRaisesAtMostOneBoxOnceTheTypingEnds) {
  namespace S = Platform::Ui::Synthetic;
  Platform::Ui::resetDialogScript();
  App::Frame f = frame();
  const std::u16string line = u"mes(tostring(obj.frame + 1))";
  std::size_t boxesWhileTyping = 0, notedKeys = 0;
  std::vector<std::wstring> afterOther, afterEnd, afterFixed;
  std::wstring noteBeforeEnd, noteAfterEnd, noteBroken, noteFixed;
  bool footerShowedNote = false, footerPlainAfterEnd = false, footerPlainFixed = false, loggedFailure = false;
  f.messageLoop = [&, loop = f.messageLoop] {
    Edit::EditService& edit = *Edit::EditService::Get();
    Window::WindowFooter& footer = *Window::WindowService::Get()->getFooter();
    const Platform::Ui::HWND window = Window::WindowService::Get()->getWindow();
    const auto other = placeText(1, 0);
    const auto object = placeText(0, 0);
    setText(*object, L"<?\?>");
    edit.setFocusObject(object);
    Control::EditControl* editor = GetParam().show();
    ASSERT_NE(editor, nullptr);
    ASSERT_GT(editor->visibleRect.height, 0);
    settlePreview();
    const std::vector<std::uint32_t> plain = footerPixels();
    const Window::Rect box = editor->visibleRect;
    // The caret before the block's "?>", by the keys.
    const auto toBlockEnd = [window] {
      for (const std::uint32_t key : {Platform::Ui::VK_END, Platform::Ui::VK_LEFT, Platform::Ui::VK_LEFT}) {
        S::keyPress(window, key);
        S::keyRelease(window, key);
        S::flushInput();
      }
    };
    const auto typeKeys = [&](std::u16string_view keysTyped) {
      for (const char16_t key : keysTyped) {
        S::keyPress(window, 0, std::u16string(1, key));
        S::flushInput();
        settlePreview();
        if (!footer.noteText.empty()) {
          ++notedKeys;
          footerShowedNote = footerShowedNote || footerPixels() != plain;
        }
      }
    };
    ASSERT_TRUE(activateMainWindow());
    clickAt(box.x + box.width / 2, box.y + box.height / 2);
    toBlockEnd();
    typeKeys(line.substr(0, 12));
    setText(*other, L"<?error('other')?>");
    drawPreview(0);
    afterOther = scriptErrorBoxes();
    typeKeys(line.substr(12, line.size() - 13));
    boxesWhileTyping = scriptErrorBoxes().size();
    noteBeforeEnd = footer.noteText;
    loggedFailure = logged("')' expected");

    // A click elsewhere (on the footer) ends the typing.
    const auto clickElsewhere = [] {
      const Window::WindowService& windows = *Window::WindowService::Get();
      clickAt(windows.layoutWidth / 2, windows.layoutHeight - Setting::windowSeparatorSize + Setting::footerHeight / 2);
    };
    clickElsewhere();
    settlePreview();
    afterEnd = scriptErrorBoxes();
    noteAfterEnd = footer.noteText;
    footerPlainAfterEnd = footerPixels() == plain;

    // Back in the editor: a key that breaks the code again is named in the
    // status bar, the keys that mend it take that away.
    clickAt(box.x + box.width / 2, box.y + box.height / 2);
    toBlockEnd();
    typeKeys(u"\b");
    noteBroken = footer.noteText;
    typeKeys(u"))");
    noteFixed = footer.noteText;
    footerPlainFixed = footerPixels() == plain;
    clickElsewhere();
    settlePreview();
    afterFixed = scriptErrorBoxes();
    EXPECT_EQ(dynamic_cast<Effect::TextInput&>(*object->effects.at(0)).text.value, L"<?" + System::fromUtf16(line) + L"?>");
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(afterOther.size(), 1u) << "another object's failure is named while the typing goes on";
  EXPECT_TRUE(afterOther[0].ends_with(L"\n行 1 : other")) << System::toUtf8(afterOther[0]);
  EXPECT_EQ(boxesWhileTyping, 1u) << "no box of the object typed into";
  EXPECT_GT(notedKeys, line.size() / 2) << "most keys leave failing code, which the status bar names";
  EXPECT_TRUE(footerShowedNote);
  EXPECT_TRUE(loggedFailure) << "the log panel lists the failure";
  EXPECT_NE(noteBeforeEnd.find(L"行 1 : ')' expected"), std::wstring::npos) << System::toUtf8(noteBeforeEnd);
  ASSERT_EQ(afterEnd.size(), 2u) << "one box once the typing ends with the code failing";
  EXPECT_NE(afterEnd[1].find(L"行 1 : ')' expected"), std::wstring::npos) << System::toUtf8(afterEnd[1]);
  EXPECT_TRUE(noteAfterEnd.empty());
  EXPECT_TRUE(footerPlainAfterEnd);
  EXPECT_NE(noteBroken.find(L"行 1 : ')' expected"), std::wstring::npos) << System::toUtf8(noteBroken);
  EXPECT_TRUE(noteFixed.empty()) << System::toUtf8(noteFixed);
  EXPECT_TRUE(footerPlainFixed);
  EXPECT_EQ(afterFixed.size(), 2u) << "code that works raises nothing at the end";
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ScriptErrorTest, ::testing::Values("lua", "luaJIT"));
INSTANTIATE_TEST_SUITE_P(BothEditors, TypingTest,
                         ::testing::Values(Editor{"TextRow", &showTextRow}, Editor{"TextWindow", &showTextWindow}),
                         [](const ::testing::TestParamInfo<Editor>& info) { return info.param.name; });

// The steady clock, two hundred times as fast: a time limit is 50 ms.
std::int64_t quickScriptClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return 200 * std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// A run still going after the bound holds its plugin for good, and the
// program could not close: the test fails and ends the process there.
void failUnlessEnded(bool ended, const char* what, int round) {
  if (ended) return;
  ADD_FAILURE() << what << " of round " << round << " is still going";
  std::fflush(nullptr);
  std::_Exit(1);
}

// The library, whether the user typed the text (else it came with a
// project not trusted and runs restricted), and the block's code.
class EndlessBlockTest
    : public ProgramTest,
      public ::testing::WithParamInterface<std::tuple<const char*, bool, const wchar_t*>> {};

// A text whose block never ends (or whose chunk load reads from a function
// that never returns), while other threads take the profiler's ticks: at
// every round a PNG still export of its frame fails with the time limit,
// and its frame asked for twice at once (the preview and another frame) is
// drawn both times, each run ending with the time limit. The long form
// repeats it with --gtest_repeat beside busy processes.
TEST_P(EndlessBlockTest, EndsAtItsBoundEveryTime) {
  constexpr int kRounds = 8;
  const auto [library, typed, block] = GetParam();
  const fs::path still = folders_.install() / "still.png";
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().fileAnswers.assign(kRounds, still.wstring());
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&quickScriptClock);
  App::Frame f = frame();
  std::vector<Plugin::OutputService::Result> results;
  std::atomic<int> drawn{0};
  f.messageLoop = [&, loop = f.messageLoop] {
    Edit::EditService& edit = *Edit::EditService::Get();
    auto& text = dynamic_cast<Effect::TextInput&>(*placeText(0, 0)->effects.at(0));
    text.getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(library);
    {
      Edit::UpdateSection section = edit.beginUpdate();
      section.layersChanged = 1;
      const Edit::HandEdit hand(edit.project.trustedCode, text);
      text.text.value = block;
      if (typed) hand.keep();
    }
    TestSupport::TickedThreads ticked(2);
    TestSupport::LogCapture log;
    Render::RenderVideoWorker& video = Render::RenderService::Get()->videoWorker;
    for (int round = 0; round < kRounds; ++round) {
      Plugin::OutputService::Get()->outputFile(1);
      failUnlessEnded(turnUntilTheExportEnds(), "the export", round);
      results.push_back(Plugin::OutputService::Get()->getLastResult());
      const int before = drawn;
      for (const auto& [type, number] : {std::pair{Render::RenderTaskType::Preview, 0}, {Render::RenderTaskType::Other, 1}}) {
        video.requestRenderingFrame(type, number,
                                    [&drawn](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { ++drawn; });
      }
      failUnlessEnded(TestSupport::eventually([&] {
                        Platform::UiThread::dispatchPosted();
                        return drawn == before + 2;
                      }),
                      "a frame", round);
      const std::vector<TestSupport::LogCapture::Entry> warned = log.ofType("WARN");
      EXPECT_GE(std::count_if(warned.begin(), warned.end(),
                              [](const auto& entry) {
                                return entry.message.find(Plugin::kTimeLimitMessage) != std::string::npos;
                              }),
                3)
          << "round " << round;
      log.clear();
    }
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  Plugin::setScriptClock(previous);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(results, std::vector<Plugin::OutputService::Result>(kRounds, Plugin::OutputService::Result::Failed));
  EXPECT_FALSE(fs::exists(still));
  const std::vector<std::wstring> boxes = timeLimitBoxes();
  EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                          [](const std::wstring& box) { return box.starts_with(L"ファイル出力に失敗しました"); }),
            kRounds)
      << "each failed export names the time limit";
}

INSTANTIATE_TEST_SUITE_P(
    BothLibraries, EndlessBlockTest,
    ::testing::Combine(::testing::Values("lua", "luaJIT"), ::testing::Bool(),
                       ::testing::Values(L"<?while true do end?>",
                                         L"<?local f, e = load(function() while true do end end) while true do end?>")));

}  // namespace
