// Failures met while an export draws its frames (an object refused for the
// memory budget, an image cut at the largest side, a text cut at its
// bound) are told at the export's end, once, and raise no box of their
// own, whether it is done, a still or failed; the same project previewed
// afterwards raises each one's box as a preview always does.
#include "media/text_draw.h"
#include "program_fixture.h"
#include "system/memory_budget.h"

namespace {

using namespace ProgramTesting;

// What the drawing posted, and what that posted in turn.
void turnTheLoop() {
  for (int turn = 0; turn < 4; ++turn) Platform::UiThread::dispatchPosted();
}

// A project of one 320 x 180 scene whose one object, on the first layer
// over frames 2 to 4, has the effect lines given; the cursor stands on
// the empty frame 1, so that opening it draws none of it.
fs::path writeProject(const fs::path& path, const std::string& effects) {
  std::ofstream(path, std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=Export\r\nvideo.width=320\r\nvideo.height=180\r\n"
         "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n[0]\r\nlayer=0\r\nframe=1,3\r\n"
      << effects;
  return path;
}

// A figure with area expansions of so much a side, left and right, or on
// all four sides.
std::string widenedFigure(int expansions, const std::string& side, bool allSides) {
  std::string effects = "[0.0]\r\neffect.name=図形\r\n";
  int n = 1;
  for (; n <= expansions; ++n) {
    effects += "[0." + std::to_string(n) + "]\r\neffect.name=領域拡張\r\n左=" + side + "\r\n右=" + side + "\r\n";
    if (allSides) effects += "上=" + side + "\r\n下=" + side + "\r\n";
  }
  return effects + "[0." + std::to_string(n) + "]\r\neffect.name=標準描画\r\n";
}

std::vector<Platform::Ui::ShownBox> takeBoxes() { return std::exchange(Platform::Ui::dialogScript().boxes, {}); }

// The text layout's bound lowered for a test.
struct CharacterBound {
  explicit CharacterBound(std::size_t bound) : previous(Media::TextDraw::setCharacterBound(bound)) {}
  ~CharacterBound() { Media::TextDraw::setCharacterBound(previous); }
  std::size_t previous;
};

std::size_t occurrences(const std::wstring& text, const std::wstring& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// An AVI, numbered PNG images or a PNG still of each project: the only
// box is the export's end, which names the object with its frames under
// the reason's heading, once; numbered images that fail at their third
// file (a folder stands there, the user having let them overwrite it) name
// it with their failure. A preview of a frame of it then raises the
// failure's own box, an error, or a warning for what is drawn all the same.
TEST_F(ProgramTest, FailuresMetWhileExportingAreToldAtItsEndOnlyAndPreviewsBoxThem) {
  using Result = Plugin::OutputService::Result;
  struct Case {
    const char* name;
    std::string effects;
    std::uint64_t budget;  // bytes; 0: as the machine allows
    std::int32_t plugin;   // 0 AVI, 1 a PNG still, 3 numbered PNG images
    const char* file;
    const wchar_t* heading;
    const wchar_t* reason;
    const wchar_t* subject;  // the box's, after the reason
    Platform::Ui::UINT icon;
    Result result = Result::Completed;
    const wchar_t* frames = L"2 - 4";  // those the end names
    const char* blocked = nullptr;     // a folder where the series puts this file
  };
  constexpr const wchar_t* kLeftOut = L"ファイルのこれらのフレームから欠けているものがあります";
  constexpr const wchar_t* kRefused = L"メモリの上限を超えるため読み込めません";
  const std::uint64_t kBudget = std::uint64_t{100} << 20;
  const Case cases[] = {
      {"refused for the budget", widenedFigure(1, "4000", true), kBudget, 0, "refused.avi", kLeftOut, kRefused,
       L"Layer1 : 円 [2 - 4]", Platform::Ui::MB_ICONERROR},
      {"refused for the budget, numbered images", widenedFigure(1, "4000", true), kBudget, 3, "refused.png", kLeftOut,
       kRefused, L"Layer1 : 円 [2 - 4]", Platform::Ui::MB_ICONERROR},
      {"refused for the budget, a still", widenedFigure(1, "4000", true), kBudget, 1, "still.png", kLeftOut, kRefused,
       L"Layer1 : 円 [2 - 4]", Platform::Ui::MB_ICONERROR, Result::Completed, L"2"},
      {"refused for the budget, numbered images failing", widenedFigure(1, "4000", true), kBudget, 3, "failing.png",
       L"これらのフレームを作るときに欠けたものがあります", kRefused, L"Layer1 : 円 [2 - 4]", Platform::Ui::MB_ICONERROR,
       Result::Failed, L"2", "failing2.png"},
      {"widened past the largest side", widenedFigure(3, "4000", false), 0, 3, "cut.png",
       L"これらのフレームで画像が最大サイズ(16384x16384)を超えたため切り取られて描かれたオブジェクトがあります",
       L"画像が最大サイズ(16384x16384)を超えたため切り取られました", L"Layer1 : 円 [2 - 4]", Platform::Ui::MB_ICONWARNING},
      {"a text past its bound", "[0.0]\r\neffect.name=テキスト\r\nテキスト=A text past its bound\r\n[0.1]\r\neffect.name=標準描画\r\n",
       0, 0, "text.avi", kLeftOut, L"テキストが100,000文字を超えるため、先頭の100,000文字までを表示します",
       L"A text past its bound", Platform::Ui::MB_ICONERROR},
  };
  Platform::Ui::resetDialogScript();
  for (const Case& c : cases)
    Platform::Ui::dialogScript().fileAnswers.push_back((folders_.install() / c.file).wstring());
  // The question whether to overwrite what stands at the series' paths.
  constexpr const wchar_t* kOverwrite = L"同名のファイルが存在しています";
  struct Told {
    bool ended = false;
    Result result = Result::None;
    std::size_t asked = 0;
    std::vector<Platform::Ui::ShownBox> exported, previewed;
  };
  std::vector<Told> told;
  const CharacterBound bound(8);
  App::Frame f = frame();
  f.messageLoop = [&, loop = f.messageLoop] {
    for (const Case& c : cases) {
      const fs::path project = writeProject(folders_.install() / (std::string(c.file) + ".tvp2"), c.effects);
      System::MemoryBudget::setLimit(c.budget);
      Told& t = told.emplace_back();
      ASSERT_TRUE(Edit::EditService::Get()->loadProject(project.wstring(), false, true));
      turnTheLoop();
      takeBoxes();
      if (c.blocked != nullptr) {
        fs::create_directory(folders_.install() / c.blocked);
        Platform::Ui::dialogScript().boxAnswers = {Platform::Ui::IDOK};
      }
      // A still is of the frame under the cursor, put where the object is
      // without drawing it.
      if (c.plugin == 1) Edit::EditService::Get()->getCurrentScene()->currentFrame = 1;
      Plugin::OutputService& output = *Plugin::OutputService::Get();
      output.outputFile(c.plugin);
      t.ended = turnUntilTheExportEnds();
      turnTheLoop();
      t.result = output.getLastResult();
      t.exported = takeBoxes();
      t.asked = std::erase_if(t.exported, [&](const auto& box) { return box.text.starts_with(kOverwrite); });
      drawPreview(1);
      turnTheLoop();
      t.previewed = takeBoxes();
      System::MemoryBudget::setLimit(0);
    }
    ::Undo::UndoService::Get()->modified = false;
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(told.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Told& t = told[i];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(t.ended);
    EXPECT_EQ(t.result, c.result);
    EXPECT_EQ(t.asked, c.blocked != nullptr ? 1u : 0u) << "asked whether to overwrite";
    EXPECT_EQ(t.exported.size(), 1u) << "the export's end and no other box; the first: "
                                     << System::toUtf8(t.exported.empty() ? L"" : t.exported[0].text);
    if (t.exported.empty()) continue;
    const std::wstring& end = t.exported.back().text;
    const std::wstring path = (folders_.install() / c.file).wstring();
    const std::wstring opening =
        c.result == Result::Failed
            ? L"ファイル出力に失敗しました\n" + path + L"\n\n" + (folders_.install() / c.blocked).wstring() + L"\n"
            : L"ファイル出力が完了しました\n" + path + L"\n\n";
    EXPECT_TRUE(end.starts_with(opening)) << System::toUtf8(end);
    EXPECT_NE(end.find(std::wstring(c.heading) + L"\nLayer1 : "), std::wstring::npos) << System::toUtf8(end);
    EXPECT_EQ(occurrences(end + L"\n", L"    フレーム " + std::wstring(c.frames) + L"\n"), 1u) << System::toUtf8(end);
    // A cut's heading says all there is.
    EXPECT_EQ(occurrences(end, c.reason), c.icon == Platform::Ui::MB_ICONWARNING ? 0u : 1u) << System::toUtf8(end);
    EXPECT_EQ(t.previewed.size(), 1u);
    if (t.previewed.empty()) continue;
    EXPECT_TRUE(t.previewed[0].text.starts_with(std::wstring(c.reason) + L"\n" + c.subject))
        << System::toUtf8(t.previewed[0].text);
    EXPECT_EQ(t.previewed[0].type & 0xf0u, c.icon);
  }
}

}  // namespace
