// The program's own start-up order with the services that exist.
#include "program_fixture.h"

namespace {

using namespace ProgramTesting;

TEST_F(ProgramTest, ShutdownReleasesInExactlyTheReverseOrder) {
  // A probe after every step records what exists when it starts and when it
  // is undone; a mirror order sees the same at both.
  std::vector<std::string> started, undone;
  std::vector<App::Step> steps;
  for (const App::Step& step : App::startupSteps()) {
    steps.push_back(step);
    steps.push_back({"probe", [&] {
                       started.push_back(alive());
                       return App::Undo([&] { undone.push_back(alive()); });
                     }});
  }
  App::Frame f = frame();
  f.messageLoop = [] {
    EXPECT_EQ(alive(), "ISLTW2DRUE");
    // The services fill the ports below them, the caches' scenes and
    // scene renders included.
    Cache::SceneServices* scenes = Cache::neighbours().scenes;
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->getScene(0), Edit::EditService::Get()->getCurrentScene());
    Cache::SceneRenderServices* render = Cache::neighbours().render;
    ASSERT_NE(render, nullptr);
    EXPECT_FALSE(render->isRenderThread());
    EXPECT_NE(Effect::neighbours().render, nullptr);
    EXPECT_NE(Effect::neighbours().builtinEffects, nullptr);
    EXPECT_NE(Effect::neighbours().media, nullptr);
    EXPECT_NE(Media::neighbours().shared.shaderList, nullptr);
    EXPECT_NE(Platform::neighbours().desktopMetrics, nullptr);
  };
  EXPECT_EQ(App::run(steps, f), 0);
  EXPECT_TRUE(shown_.empty());
  std::reverse(undone.begin(), undone.end());
  EXPECT_EQ(started, undone);
  EXPECT_NE(std::find(started.begin(), started.end(), "IS--------"), started.end());
  EXPECT_NE(std::find(started.begin(), started.end(), "ISL-------"), started.end());
  EXPECT_EQ(alive(), "----------");
  // Shutdown empties them again.
  EXPECT_EQ(Cache::neighbours().scenes, nullptr);
  EXPECT_EQ(Cache::neighbours().render, nullptr);
  EXPECT_EQ(Effect::neighbours().render, nullptr);
  EXPECT_EQ(Effect::neighbours().builtinEffects, nullptr);
  EXPECT_EQ(Effect::neighbours().media, nullptr);
  EXPECT_EQ(Media::neighbours().shared, Media::SharedResources{});
  EXPECT_EQ(Platform::neighbours().desktopMetrics, nullptr);
}

TEST_F(ProgramTest, EverySectionReachesTheMainIniFile) {
  App::run(App::startupSteps(), frame());
  const std::string ini = mainIni();
  for (const char* line :
       {"[Logger]", "MaxViewLine=200", "MaxFileNum=5", "ViewLogLevel=2", "FileLogLevel=4", "DebuggerLogLevel=0",
        "[Translate]", "[Direct3D]", "MultiSampleCount=8", "OutputYUVColorSpace=", "[Edit]", "ProjectWidth=1920",
        "[Window]", "x=0", "zoom=0", "[Movement.移動無し]", "[Effect.音量調整]"})
    EXPECT_NE(ini.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << ini;
}

TEST_F(ProgramTest, FailingServiceUnwindsTheOthersAndIsShown) {
  std::vector<App::Step> steps = App::startupSteps();
  steps.push_back(App::action("Plugin::TrustModuleService", [] { throw std::runtime_error("trust list failed"); }));
  EXPECT_EQ(App::run(steps, frame()), 1);
  EXPECT_EQ(shown_, std::vector<std::string>{"trust list failed"});
  EXPECT_EQ(alive(), "----------");
  // Released before the setting service, so their sections were saved.
  EXPECT_NE(mainIni().find("[Logger]"), std::string::npos);
  EXPECT_NE(mainIni().find("[Translate]"), std::string::npos);
}

TEST_F(ProgramTest, WithoutADisplayTheFailureGoesToStandardError) {
  // No box can be shown without a display: the text is written out instead.
  const Platform::HRESULT noDisplay = Platform::hresultFromWin32(Platform::ERROR_NOT_READY);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(App::run(App::startupSteps(noDisplay), App::programFrame(noDisplay)), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("CoInitializeEx() failed.\n\n[Note]\nHRESULT: 0x80070015"), std::string::npos) << err;
  EXPECT_EQ(alive(), "----------");
}

TEST_F(ProgramTest, MissingRequiredStyleKeyEndsStartUpWithItsText) {
  std::ofstream(folders_.install() / "style.conf", std::ios::trunc) << "[Layout]\nListItemHeight=20\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(App::run(App::startupSteps(), frame()), 1);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("ini file parameter invalid format(int) or undefined.", 0), 0u) << shown_[0];
  EXPECT_EQ(alive(), "----------");
}

// A copy of the program without its data: the box names the missing data in
// words, in the program's plain error box, not as a fault with its place.
TEST_F(ProgramTest, AProgramWithoutItsDataNamesTheMissingData) {
  fs::remove(folders_.install() / "style.conf");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(App::run(App::startupSteps(), frame()), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown_.empty()) << shown_[0];
  const auto& boxes = Platform::Ui::dialogScript().boxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Tavren Montax2");
  EXPECT_EQ(boxes[0].text, L"The program's data files are missing: style.conf is neither in " +
                               folders_.appData().wstring() + L" nor in " + folders_.install().wstring() +
                               L".\n\nPut the \"data\" folder that comes with the program beside it (" +
                               (folders_.install() / "data").wstring() + L") and start it again.");
  EXPECT_EQ(alive(), "----------");
}

TEST_F(ProgramTest, ClosingTheMainWindowEndsTheProgramWithTheResumeFile) {
  std::ofstream(folders_.appData() / "tavren2.ini", std::ios::binary) << "[Edit]\r\nEditResume=1\r\n";
  App::Frame f = frame();
  bool declined = false;
  f.messageLoop = [&declined] {
    const Platform::Ui::HWND window = Window::WindowService::Get()->getWindow();
    // With unsaved changes the question is asked; no answer keeps it open.
    ::Undo::UndoService::Get()->modified = true;
    Platform::Ui::sendMessage(window, Platform::Ui::WM_CLOSE, 0, 0);
    declined = Platform::Ui::isWindow(window);
    ::Undo::UndoService::Get()->modified = false;
    Platform::Ui::postMessage(window, Platform::Ui::WM_CLOSE, 0, 0);
    TestSupport::LoopWatchdog watchdog(std::chrono::seconds(60));
    Window::WindowService::processMessage();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(declined);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(fs::exists(folders_.appData() / "resume.tvp2"));
}

TEST_F(ProgramTest, AnExceptionThatEscapesTheLoopBacksUpTheWorkAndDropsTheResumeFile) {
  std::ofstream(folders_.appData() / "tavren2.ini", std::ios::binary) << "[Edit]\r\nEditResume=1\r\n";
  const fs::path resume = folders_.appData() / "resume.tvp2";
  App::Frame f = frame();
  f.messageLoop = [&resume] {
    Edit::EditService::Get()->createObject(Effect::BuiltinName::kFigureLoad, 0, 0);
    std::ofstream(resume, std::ios::binary) << "the state that led to the fault";
    // A worker's exception, rethrown on the user-interface thread.
    Event::EventService::postException(Event::EventCommandType::ThrowException, std::runtime_error("worker failed"));
    TestSupport::LoopWatchdog watchdog(std::chrono::seconds(60));
    Window::WindowService::processMessage();
  };
  Platform::Ui::resetDialogScript();
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty()) << "the crash handler took it";

  const auto& boxes = Platform::Ui::dialogScript().boxes;
  const auto box = std::find_if(boxes.begin(), boxes.end(), [](const Platform::Ui::ShownBox& shown) {
    return shown.caption.find(L" : Application Exception") != std::wstring::npos;
  });
  ASSERT_NE(box, boxes.end());
  EXPECT_NE(box->text.find(L"worker failed"), std::wstring::npos) << System::toUtf8(box->text);
  EXPECT_FALSE(fs::exists(resume));
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(folders_.appData() / "Backup")) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].filename().string().rfind("ExceptionBackup_", 0), 0u);
  EXPECT_NE(TestSupport::readFile(backups[0]).find("effect.name=図形\r\n"), std::string::npos) << "the work is in it";
}

TEST_F(ProgramTest, ADamagedKeyboardIniStillStarts) {
  std::ofstream(folders_.appData() / "keyboard.ini", std::ios::binary)
      << "[shortcut.0]\r\nname=ファイル:開く\r\ncode=20559\r\n[shortcut.1]\r\nna";
  App::Frame f = frame();
  std::size_t saved = 0;
  f.messageLoop = [&saved, loop = f.messageLoop] {
    saved = Window::ShortcutManager::Get()->savedKeys.size();
    loop();
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(saved, 1u);
}

TEST_F(ProgramTest, ShippedFilesCarryTheRequiredKeys) {
  App::run(App::startupSteps(), frame());
  EXPECT_TRUE(shown_.empty()) << shown_.at(0);
}

TEST_F(ProgramTest, TheWindowsStandInStartUpOrder) {
  std::ofstream(folders_.appData() / "style.conf", std::ios::binary) << "[Layout]\r\nExplorerWindowNum=2\r\n";
  App::Frame f = frame();
  std::vector<std::string> windows;
  f.messageLoop = [&windows, loop = f.messageLoop] {
    for (const Window::WindowClient* client : Window::WindowService::Get()->getClients())
      windows.push_back(client->windowId + (client->isVisible() ? "" : " hidden"));
    loop();
  };
  App::run(App::startupSteps(), f);
  EXPECT_TRUE(shown_.empty());
  const std::vector<std::string> expected = {"Window.edit",
                                             "Window.setting",
                                             "Window.preview",
                                             "Window.setting.color hidden",
                                             "Window.setting.time hidden",
                                             "Window.setting.text hidden",
                                             "Window.scene.list",
                                             "Window.object.list",
                                             "Window.explorer:1",
                                             "Window.explorer:2 hidden",
                                             "Window.log hidden"};
  EXPECT_EQ(windows, expected);
  // Each keeps its placement in its own section (an explorer beside its
  // view settings).
  const std::string ini = mainIni();
  const std::size_t section = ini.find("[Window.explorer:2]\r\n");
  ASSERT_NE(section, std::string::npos) << ini;
  const std::string keys = ini.substr(section, ini.find("\r\n[", section + 1) - section);
  EXPECT_NE(keys.find("left=0.000000\r\ntop=0.000000\r\nright=0.200000"), std::string::npos) << keys;
}

TEST_F(ProgramTest, AFileOutputGreysTheMenusAndPlaysItsSound) {
  const fs::path sound = folders_.install() / "done.wav";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=f=880:r=44100:d=0.2", "-c:a", "pcm_s16le", sound.string()});
  App::Frame f = frame();
  std::vector<Platform::Ui::UINT> states;
  bool soundPlayed = false, missingRefused = false;
  f.messageLoop = [&, loop = f.messageLoop] {
    Plugin::OutputUi& ui = Plugin::outputUi();
    const Platform::Ui::HMENU bar = Platform::Ui::getMenu(Window::WindowService::Get()->getWindow());
    ui.enableMenus(false);
    states.push_back(Platform::Ui::getMenuState(bar, 0, Platform::Ui::MF_BYPOSITION) & Platform::Ui::MF_GRAYED);
    states.push_back(Platform::Ui::getMenuState(bar, 4, Platform::Ui::MF_BYPOSITION) & Platform::Ui::MF_GRAYED);
    ui.enableMenus(true);
    states.push_back(Platform::Ui::getMenuState(bar, 0, Platform::Ui::MF_BYPOSITION) & Platform::Ui::MF_GRAYED);
    ui.showCompletionNotice(L"Tavren Montax2", L"done", sound.wstring());
    soundPlayed = true;
    try {
      ui.showCompletionNotice(L"Tavren Montax2", L"done", L"/nowhere/none.wav");
    } catch (const std::exception&) {
      missingRefused = true;
    }
    loop();
  };
  App::run(App::startupSteps(), f);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(states, (std::vector<Platform::Ui::UINT>{Platform::Ui::MF_GRAYED, Platform::Ui::MF_GRAYED, 0}));
  EXPECT_TRUE(soundPlayed);
  EXPECT_TRUE(missingRefused);
}

TEST_F(ProgramTest, AnExportThatEndsWhileTheAbortQuestionIsOpenIsNotCancelledAfterwards) {
  const fs::path out = folders_.install() / "out.avi";
  Platform::Ui::resetDialogScript();
  Platform::Ui::DialogScript& script = Platform::Ui::dialogScript();
  script.fileAnswers = {out.wstring()};
  // Escape asks; the export ends while the question is open; then OK.
  script.boxAnswers = {Platform::Ui::IDOK};
  bool endedWhileAsked = false;
  script.boxActions = {[&endedWhileAsked] { endedWhileAsked = turnUntilTheExportEnds(); }};
  App::Frame f = frame();
  Plugin::OutputService::Result result = Plugin::OutputService::Result::None;
  f.messageLoop = [&result, loop = f.messageLoop] {
    Plugin::OutputService& output = *Plugin::OutputService::Get();
    output.outputFile(0);
    Platform::Ui::sendMessage(Window::WindowService::Get()->getWindow(), Platform::Ui::WM_KEYDOWN,
                              Platform::Ui::VK_ESCAPE, 0);
    result = output.getLastResult();
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  std::vector<std::wstring> asked;
  for (const Platform::Ui::ShownBox& box : script.boxes) asked.push_back(box.text);
  EXPECT_EQ(asked, std::vector<std::wstring>{L"ファイル出力を中断しますか？"});
  EXPECT_TRUE(endedWhileAsked);
  EXPECT_EQ(result, Plugin::OutputService::Result::Completed);
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(ProgramTest, NoWaveformIsComputedWhileAnExportRuns) {
  const fs::path tone = folders_.install() / "tone.wav";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-c:a", "pcm_s16le", tone.string()});
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().fileAnswers = {(folders_.install() / "out.avi").wstring()};
  App::Frame f = frame();
  bool heldBack = false, ended = false, computedAfter = false;
  f.messageLoop = [&, loop = f.messageLoop] {
    Cache::WaveformCache& waveforms = Cache::CacheService::Get()->waveformCache;
    const Cache::WaveformCacheKey key{tone.wstring(), 0};
    // The export runs until its end is run on this thread.
    Plugin::OutputService::Get()->outputFile(0);
    EXPECT_FALSE(waveforms.getWaveform(tone.wstring(), 0));
    waveforms.cache().worker().flush();
    heldBack = !waveforms.cache().peek(key);
    ended = turnUntilTheExportEnds();
    computedAfter = TestSupport::eventually([&] { return waveforms.getWaveform(tone.wstring(), 0) != nullptr; });
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(heldBack);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(computedAfter);
}

}  // namespace
