// The user's stop of an export while a frame's script never ends: Escape
// and OK interrupt the script as an edit does, and the export ends as
// stopped with what a stop between frames keeps.
#include <optional>

#include "plugin/avi_reader.h"
#include "program_fixture.h"

namespace {

using namespace ProgramTesting;

// A text made at the frame of the layer as the menu makes one, its code run
// by the library.
std::shared_ptr<Edit::Object> placeText(std::int32_t layer, std::int32_t frame, const std::wstring& text,
                                        const char* library = nullptr) {
  Edit::EditService& edit = *Edit::EditService::Get();
  edit.createObject(Effect::BuiltinName::kTextInput, layer, frame);
  const auto object = edit.getCurrentScene()->getLayerObjectList(layer).findObjectAtFrame(frame);
  auto& input = dynamic_cast<Effect::TextInput&>(*object->effects.at(0));
  input.getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(library);
  Edit::UpdateSection section = edit.beginUpdate();
  section.layersChanged = 1;
  input.text.value = text;
  return object;
}

std::size_t countLogged(const TestSupport::LogCapture& log, const std::string& type, const std::string& part) {
  const auto entries = log.ofType(type);
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
    return entry.message.find(part) != std::string::npos;
  }));
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportStopTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

// Frames 0 to 9 are exported and frame 4 on runs a block that never ends
// (the real clock: its time limit is seconds away), in either library.
// Escape, answered OK, once the block runs: the AVI keeps frames 0 to 3 as
// a valid file, the series their files, the still of frame 4 nothing; each
// export ends as stopped, says which frames its file holds (a series, its
// first and last file), and no time limit is named.
TEST_P(ExportStopTest, EscapeWhileAFramesScriptNeverEndsStopsTheExportAndKeepsItsFrames) {
  const fs::path folder = folders_.install() / "out";
  fs::create_directories(folder);
  struct Case {
    std::int32_t plugin;
    const char* chosen;
    std::vector<std::string> files;
    const wchar_t* kept;
  };
  const Case cases[] = {
      {0, "out.avi", {"out.avi"}, L"ファイルに出力されたフレーム 1 - 4"},
      {3,
       "shot.png",
       {"out.avi", "shot00.png", "shot01.png", "shot02.png", "shot03.png"},
       L"出力されたファイル shot00.png - shot03.png"},
      {1,
       "still.png",
       {"out.avi", "shot00.png", "shot01.png", "shot02.png", "shot03.png"},
       L"ファイルは出力されていません"},
  };
  Platform::Ui::resetDialogScript();
  Platform::Ui::DialogScript& script = Platform::Ui::dialogScript();
  for (const Case& c : cases) script.fileAnswers.push_back((folder / c.chosen).wstring());
  App::Frame f = frame();
  // Made once the program's logger has taken the log.
  std::optional<TestSupport::LogCapture> captured;
  struct Outcome {
    bool running = false, ended = false;
    Plugin::OutputService::Result result = Plugin::OutputService::Result::None;
    std::wstring box;
    std::vector<std::string> files;
  };
  std::vector<Outcome> outcomes;
  f.messageLoop = [&, loop = f.messageLoop] {
    const TestSupport::LogCapture& log = captured.emplace();
    Edit::EditService& edit = *Edit::EditService::Get();
    Plugin::OutputService& output = *Plugin::OutputService::Get();
    placeText(0, 0, L"kept");
    const auto endless = placeText(1, 4, L"<?debug_print('endless') while true do end?>", GetParam());
    Edit::Scene& scene = *edit.getCurrentScene();
    ASSERT_GE(scene.lastFrame, 9);
    scene.selectStartFrame = 0;
    scene.selectEndFrame = 9;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.chosen);
      if (c.plugin == 1) scene.currentFrame = 4;
      Outcome outcome;
      const std::size_t before = countLogged(log, "SCRIPT", "endless");
      script.boxAnswers = {Platform::Ui::IDOK};
      output.outputFile(c.plugin);
      outcome.running = TestSupport::eventually([&] {
        Platform::UiThread::dispatchPosted();
        return countLogged(log, "SCRIPT", "endless") > before;
      });
      Platform::Ui::Synthetic::keyPress(Window::WindowService::Get()->getWindow(), Platform::Ui::VK_ESCAPE);
      Platform::Ui::Synthetic::flushInput();
      outcome.ended = turnUntilTheExportEnds();
      outcome.result = output.getLastResult();
      if (!script.boxes.empty()) outcome.box = script.boxes.back().text;
      outcome.files = filesIn(folder);
      outcomes.push_back(outcome);
      scene.currentFrame = 0;
    }
    // An edit: a frame that still runs the block gives way.
    {
      Edit::UpdateSection section = edit.beginUpdate();
      section.layersChanged = 1;
      dynamic_cast<Effect::TextInput&>(*endless->effects.at(0)).text.value = L"ended";
    }
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(outcomes.size(), std::size(cases));
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(c.chosen);
    EXPECT_TRUE(o.running) << "the block never ran";
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.result, Plugin::OutputService::Result::Cancelled);
    EXPECT_EQ(o.box, L"ファイル出力を中断しました\n" + (folder / c.chosen).wstring() + L"\n\n" + c.kept)
        << System::toUtf8(o.box);
    EXPECT_EQ(o.files, c.files);
  }
  ASSERT_TRUE(captured);
  const TestSupport::LogCapture& log = *captured;
  EXPECT_EQ(countLogged(log, "INFO", "export file cancel"), std::size(cases));
  EXPECT_EQ(countLogged(log, "WARN", Plugin::kTimeLimitMessage), 0u);
  for (const Platform::Ui::ShownBox& box : script.boxes)
    EXPECT_EQ(box.text.find(L"スクリプトの実行時間が制限を超えました"), std::wstring::npos) << System::toUtf8(box.text);
  // The AVI holds the four frames made before the stop, as another reader
  // reads it too.
  Plugin::AviFileReader reader;
  const auto avi = reader.createInputFile((folder / "out.avi").wstring(), 0);
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->frameCount, 4);
  EXPECT_TRUE(avi->readVideo(3));
  EXPECT_EQ(TestSupport::runFfprobe({"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                     "stream=nb_read_frames", "-of", "csv=p=0", (folder / "out.avi").string()}),
            "4\n");
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ExportStopTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
