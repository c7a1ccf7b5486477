// Boxes the running program raises on its own when many failures come at
// once: a frame whose objects are refused for the memory budget, drawn
// while a box or the trust question is open, and a copy to the clipboard
// that fails while a box is open.
#include <functional>
#include <optional>
#include <thread>

#include "dialog/message_box.h"
#include "menu/main_menus.h"
#include "platform/os/clipboard.h"
#include "program_fixture.h"
#include "system/memory_budget.h"
#include "system/sync.h"

namespace {

using namespace ProgramTesting;

constexpr const wchar_t* kRefused = L"メモリの上限を超えるため読み込めません";
constexpr const wchar_t* kAsked = L"A box the user asked for";

// The object of that number on the layer over the frames, a figure
// widened by 4000 pixels a side: far past a budget of 100 MB on its own.
std::string widenedFigure(int number, int layer, const std::string& frames) {
  const std::string n = std::to_string(number);
  return "[" + n + "]\r\nlayer=" + std::to_string(layer) + "\r\nframe=" + frames + "\r\n[" + n +
         ".0]\r\neffect.name=図形\r\n[" + n + ".1]\r\neffect.name=領域拡張\r\n上=4000\r\n下=4000\r\n左=4000\r\n右=4000\r\n[" +
         n + ".2]\r\neffect.name=標準描画\r\n";
}

// Such figures on layers from the first, over frames 1 to 100.
std::string widenedFigures(int count, int firstLayer) {
  std::string objects;
  for (int i = 0; i < count; ++i) objects += widenedFigure(i, firstLayer + i, "0,99");
  return objects;
}

// A project file of one 640 x 360 scene with the objects.
fs::path writeProject(const fs::path& path, const std::string& objects) {
  std::ofstream(path, std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=Burst\r\nvideo.width=640\r\nvideo.height=360\r\n"
         "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
      << objects;
  return path;
}

// What the drawing posted, and what that posted in turn.
void turnTheLoop() {
  for (int turn = 0; turn < 4; ++turn) Platform::UiThread::dispatchPosted();
}

std::vector<std::wstring> refusalBoxes() {
  std::vector<std::wstring> texts;
  for (const Platform::Ui::ShownBox& box : Platform::Ui::dialogScript().boxes)
    if (box.text.starts_with(kRefused)) texts.push_back(box.text);
  return texts;
}

// Runs the program with the budget at so many bytes while the steps run on
// its loop, then lets it end as the user closes it; its exit code.
int runWithBudget(App::Frame f, std::uint64_t bytes, const std::function<void()>& steps) {
  f.messageLoop = [&, loop = f.messageLoop] {
    System::MemoryBudget::setLimit(bytes);
    steps();
    ::Undo::UndoService::Get()->modified = false;
    loop();
    System::MemoryBudget::setLimit(0);
  };
  return App::run(App::startupSteps(), f);
}

// Forty objects refused on a frame drawn while a box the user asked for
// is up (its loop turns): none opens inside it; once it is closed, one box
// says how many and names the first three, the reason once. The preview
// drawn again while that box is up opens no box inside it, and later
// frames that fail alike raise none. The log names every object in its
// own words, and the one box once, with how many it tells.
TEST_F(ProgramTest, AFramesRefusalsAreToldInOneBoxNeverInsideAnother) {
  Platform::Ui::resetDialogScript();
  const std::vector<Platform::Ui::ShownBox>& shown = Platform::Ui::dialogScript().boxes;
  std::size_t insideAsked = 0, insideRefusal = 0;
  // Each box's action, whichever opens first.
  const auto whileUp = [&] {
    const std::size_t before = shown.size();
    if (shown.back().text == kAsked) {
      drawPreview(0);
      turnTheLoop();
      insideAsked = shown.size() - before;
    } else {
      drawPreview(1);
      drawPreview(2);
      insideRefusal = shown.size() - before;
    }
  };
  Platform::Ui::dialogScript().boxActions = {whileUp, whileUp};
  const fs::path project = writeProject(folders_.install() / "burst.tvp2", widenedFigures(40, 1));
  std::optional<TestSupport::LogCapture> log;
  std::wstring reason;
  std::size_t refusalsWhileAsked = 0;
  const auto steps = [&] {
    log.emplace();
    reason = System::MemoryBudget::refusalReason();
    Edit::EditService& edit = *Edit::EditService::Get();
    ASSERT_TRUE(edit.loadProject(project.wstring(), false, true));
    Dialog::showBox(kAsked, Dialog::kProgramTitle, Platform::Ui::MB_ICONINFORMATION);
    refusalsWhileAsked = refusalBoxes().size();
    turnTheLoop();
    drawPreview(3);
    turnTheLoop();
  };
  EXPECT_EQ(runWithBudget(frame(), std::uint64_t{100} << 20, steps), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(insideAsked, 0u) << "a box opened inside the one the user asked for";
  EXPECT_EQ(refusalsWhileAsked, 0u) << "told before the code that opened the box went on";
  EXPECT_EQ(insideRefusal, 0u) << "a box opened inside another";
  const std::vector<std::wstring> boxes = refusalBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::wstring layer = L"Layer";
  EXPECT_EQ(boxes[0], std::wstring(kRefused) + L"\n件数: 40\n" + layer + L"2 : 円 [1 - 100]\n" + layer +
                          L"3 : 円 [1 - 100]\n" + layer + L"4 : 円 [1 - 100]\nほか: 37\n" + reason +
                          L"\nひとつずつの内容はログにあります");
  ASSERT_TRUE(log);
  std::size_t named = 0, shownLines = 0, together = 0;
  for (const auto& entry : log->entries()) {
    named += entry.message.starts_with(System::toUtf8(kRefused) + "\nLayer") ? 1 : 0;
    shownLines += entry.message.starts_with("show error dialog.") ? 1 : 0;
    together += entry.message.starts_with("show error dialog.\n" + System::toUtf8(kRefused) + "\n件数: 40") ? 1 : 0;
  }
  EXPECT_EQ(named, 40u) << "each in its own words";
  EXPECT_EQ(shownLines, 1u) << "one box, one line";
  EXPECT_EQ(together, 1u);
}

// A refused figure told while the preview of a drag's last value is still
// drawn, when the user closes the window before it is: the refusal is
// told before the question whether to discard the changes, and another
// refused while the question is open is told after it, before the
// program ends.
TEST_F(ProgramTest, RefusalsWaitingAtTheCloseAreToldBeforeTheProgramEnds) {
  Platform::Ui::resetDialogScript();
  Platform::Ui::DialogScript& script = Platform::Ui::dialogScript();
  constexpr const wchar_t* kDiscard = L"現在の編集データは破棄されますがよろしいですか？";
  const fs::path project = writeProject(folders_.install() / "closed.tvp2",
                                        widenedFigure(0, 0, "0,9") + widenedFigure(1, 1, "10,19"));
  // The refusal's box, then the question, whose loop draws the frame of
  // the other figure.
  script.boxAnswers = {Platform::Ui::IDOK, Platform::Ui::IDOK};
  script.boxActions = {[] {}, [] {
                         drawPreview(10);
                         turnTheLoop();
                       }};
  std::size_t toldWhileHeld = 0;
  App::Frame f = frame();
  f.messageLoop = [&, loop = f.messageLoop] {
    System::MemoryBudget::setLimit(std::uint64_t{100} << 20);
    ASSERT_TRUE(Edit::EditService::Get()->loadProject(project.wstring(), false, true));
    turnTheLoop();
    // The press drew a frame; its release asked for one still being drawn.
    System::Notice::WayHold press = System::Notice::holdWay();
    drawPreview(0);
    turnTheLoop();
    System::Notice::WayHold preview = System::Notice::holdWayFurther();
    press.reset();
    turnTheLoop();
    toldWhileHeld = script.boxes.size();
    ::Undo::UndoService::Get()->modified = true;
    loop();
    preview.reset();
    Platform::UiThread::dispatchPosted();
    System::MemoryBudget::setLimit(0);
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(toldWhileHeld, 0u) << "told while the preview was drawn";
  std::vector<std::wstring> texts;
  for (const Platform::Ui::ShownBox& box : script.boxes) texts.push_back(box.text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_TRUE(texts[0].starts_with(std::wstring(kRefused) + L"\nLayer1 : 円 [1 - 10]")) << System::toUtf8(texts[0]);
  EXPECT_EQ(texts[1], kDiscard);
  EXPECT_TRUE(texts[2].starts_with(std::wstring(kRefused) + L"\nLayer2 : 円 [11 - 20]")) << System::toUtf8(texts[2]);
}

// A frame copied to the clipboard while another program holds it open,
// the copy ending while a box the user asked for is up (its loop turns):
// the failure opens no box inside it, and is shown once it is closed.
TEST_F(ProgramTest, AFailedCopyToTheClipboardIsToldNeverInsideAnotherBox) {
  Platform::Ui::resetDialogScript();
  Platform::Ui::DialogScript& script = Platform::Ui::dialogScript();
  std::size_t inside = 0;
  script.boxActions = {[&] {
    const std::size_t before = script.boxes.size();
    Menu::copyFrameToClipboard(88);
    Render::RenderService::Get()->videoWorker.getRequestThread().flush();
    turnTheLoop();
    inside = script.boxes.size() - before;
  }};
  Sync::Event opened, release;
  std::thread holder([&] {
    Platform::Clipboard::open();
    opened.set();
    release.waitFor(60000);
    Platform::Clipboard::close();
  });
  struct Release {
    Sync::Event& release;
    std::thread& holder;
    ~Release() {
      release.set();
      holder.join();
    }
  } released{release, holder};
  ASSERT_TRUE(opened.waitFor(60000));
  std::size_t whileAsked = 0;
  const auto steps = [&] {
    Dialog::showBox(kAsked, Dialog::kProgramTitle, Platform::Ui::MB_ICONINFORMATION);
    whileAsked = script.boxes.size();
    turnTheLoop();
  };
  EXPECT_EQ(runWithBudget(frame(), 0, steps), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(inside, 0u) << "a box opened inside the one the user asked for";
  EXPECT_EQ(whileAsked, 1u) << "told before the code that opened the box went on";
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[1].caption, System::toWide(Dialog::kExceptionTitle));
  EXPECT_TRUE(script.boxes[1].text.starts_with(L"OpenClipboard() failed.")) << System::toUtf8(script.boxes[1].text);
}

// A frame that keeps failing alike is told once while its project stays
// open; the same objects in another project opened after are told anew.
TEST_F(ProgramTest, AnotherProjectsRefusalsAreToldAnew) {
  Platform::Ui::resetDialogScript();
  const fs::path first = writeProject(folders_.install() / "first.tvp2", widenedFigures(1, 0));
  const fs::path second = writeProject(folders_.install() / "second.tvp2", widenedFigures(1, 0));
  std::vector<std::size_t> told;
  const auto steps = [&] {
    for (const fs::path& project : {first, second}) {
      ASSERT_TRUE(Edit::EditService::Get()->loadProject(project.wstring(), false, true));
      for (std::int32_t at = 0; at < 3; ++at) {
        drawPreview(at);
        turnTheLoop();
      }
      told.push_back(refusalBoxes().size());
    }
  };
  EXPECT_EQ(runWithBudget(frame(), std::uint64_t{100} << 20, steps), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(told, (std::vector<std::size_t>{1, 2}));
}

// A sent project whose figure is refused and whose text carries code: the
// preview drawn while the question about the code is open raises no box
// over it; the refusal is told once it is answered.
TEST_F(ProgramTest, ARefusalWaitsForTheTrustQuestion) {
  Platform::Ui::resetDialogScript();
  std::size_t boxesWhileAsked = 0;
  bool asked = false;
  Platform::Ui::dialogScript().dialogActions.push_back([&](Platform::Ui::HDIALOG d) {
    asked = true;
    drawPreview(0);
    turnTheLoop();
    boxesWhileAsked = Platform::Ui::dialogScript().boxes.size();
    Platform::Ui::pressEscape(d);
  });
  const fs::path project = writeProject(
      folders_.install() / "sent.tvp2",
      widenedFigures(1, 0) + "[1]\r\nlayer=1\r\nframe=0,29\r\n[1.0]\r\neffect.name=テキスト\r\nテキスト=Sent<?x = 1?>\r\n"
                             "[1.1]\r\neffect.name=標準描画\r\n");
  const auto steps = [&] {
    ASSERT_TRUE(Edit::EditService::Get()->loadProject(project.wstring(), false, true));
    turnTheLoop();
  };
  EXPECT_EQ(runWithBudget(frame(), std::uint64_t{16} << 20, steps), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(asked) << "the project was not asked about";
  EXPECT_EQ(boxesWhileAsked, 0u) << "a box covered the question";
  const std::vector<std::wstring> boxes = refusalBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"Layer1 : 円 [1 - 100]"), std::wstring::npos) << System::toUtf8(boxes[0]);
}

// An export with a refused object that ends while the question about
// stopping it is open (the user keeps it going): the notice at its end,
// which names what is missing, waits for the question, as any box does,
// and opens after it, never inside it.
TEST_F(ProgramTest, AnExportsEndNoticeWaitsForTheQuestionOpenAsItEnds) {
  Platform::Ui::resetDialogScript();
  Platform::Ui::DialogScript& script = Platform::Ui::dialogScript();
  const fs::path project = writeProject(folders_.install() / "partly.tvp2", widenedFigures(1, 0));
  script.fileAnswers = {(folders_.install() / "out.avi").wstring()};
  script.boxAnswers = {Platform::Ui::IDCANCEL};
  bool endedWhileAsked = false;
  std::size_t boxesWhileAsked = 0;
  script.boxActions = {[&] {
    endedWhileAsked = turnUntilTheExportEnds();
    turnTheLoop();
    boxesWhileAsked = Platform::Ui::dialogScript().boxes.size();
  }};
  const auto steps = [&] {
    ASSERT_TRUE(Edit::EditService::Get()->loadProject(project.wstring(), false, true));
    turnTheLoop();
    Platform::Ui::dialogScript().boxes.clear();
    Plugin::OutputService::Get()->outputFile(0);
    Platform::Ui::sendMessage(Window::WindowService::Get()->getWindow(), Platform::Ui::WM_KEYDOWN,
                              Platform::Ui::VK_ESCAPE, 0);
    turnTheLoop();
  };
  EXPECT_EQ(runWithBudget(frame(), std::uint64_t{100} << 20, steps), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(endedWhileAsked);
  EXPECT_EQ(boxesWhileAsked, 1u) << "a box opened inside the question";
  std::vector<std::wstring> texts;
  for (const Platform::Ui::ShownBox& box : script.boxes) texts.push_back(box.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), L"ファイル出力を中断しますか？");
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::wstring& text) { return text.starts_with(L"ファイル出力が完了しました\n"); }),
            1);
}

}  // namespace
