// The question about the code a project or an imported file carries: what
// it names, in Japanese and through the shipped English language file, and
// that only its trusting button trusts.
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/input_dialogs.h"
#include "dialog_fixture.h"
#include "platform/ui/dialog.h"
#include "system/translate_service.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;
namespace fs = std::filesystem;

class TrustCodeDialogTest : public EditDialogFixture {
 protected:
  // Seven objects on layers 1 to 7 of the root scene.
  static Edit::CodeQuestion question(bool project) {
    Edit::CodeQuestion asked;
    asked.file = L"/home/user/Sent.tvp2";
    asked.project = project;
    for (std::int32_t i = 0; i < 7; ++i)
      asked.sites.push_back({L"Root", i, 10 * i, 10 * i + 29, L"テキスト", L"<?os.execute('touch /tmp/" + std::to_wstring(i) + L"')?>"});
    return asked;
  }
  // The texts of the question's controls, top to bottom, and its answer.
  std::vector<std::wstring> ask(const Edit::CodeQuestion& asked, bool trust, bool& answer) {
    std::vector<std::wstring> texts;
    play([&](Ui::HDIALOG d) {
      for (Ui::HCONTROL control : Ui::dialogControls(d)) {
        const std::wstring text = Ui::getControlText(control);
        if (!text.empty()) texts.push_back(text);
      }
      // Enter alone answers nothing.
      Ui::pressEnter(d);
      EXPECT_FALSE(Ui::isDialogEnded(d));
      if (trust) {
        pressOk(d);
      } else {
        Ui::pressEscape(d);
      }
    });
    answer = Dialog::ConfirmTrustCode().open(asked);
    return texts;
  }
};

TEST_F(TrustCodeDialogTest, NamesTheFileTheObjectsWithTheirCodeAndWhatTrustAllows) {
  bool answer = false;
  const std::vector<std::wstring> texts = ask(question(true), true, answer);
  EXPECT_TRUE(answer);
  EXPECT_EQ(Ui::dialogScript().dialogTitles.back(), L"プロジェクトのスクリプト");
  std::vector<std::wstring> expected = {L"下記のプロジェクトにはスクリプトが含まれています", L"/home/user/Sent.tvp2",
                                        L"スクリプトを含むオブジェクト"};
  for (int i = 0; i < 5; ++i) {
    expected.push_back(L"    Root    Layer" + std::to_wstring(i + 1) + L"    フレーム " + std::to_wstring(10 * i + 1) +
                       L" - " + std::to_wstring(10 * i + 30) + L"    テキスト");
    expected.push_back(L"        <?os.execute('touch /tmp/" + std::to_wstring(i) + L"')?>");
  }
  expected.insert(expected.end(),
                  {L"    ほかのオブジェクト: 2",
                   L"信頼すると、このスクリプトはすべてのライブラリを使って実行され、ファイルの読み書きやプログラムの実行ができます",
                   L"信頼しない場合は、ファイルやプログラムを扱えない制限された状態で実行されます",
                   L"入手元が信頼できる場合にだけ信頼してください", L"このスクリプトを信頼して実行する", L"制限して実行する"});
  EXPECT_EQ(texts, expected);

  // Objects brought in from a file; Esc declines.
  const std::vector<std::wstring> imported = ask(question(false), false, answer);
  EXPECT_FALSE(answer);
  ASSERT_FALSE(imported.empty());
  EXPECT_EQ(imported.front(), L"下記のファイルから読み込んだオブジェクトにはスクリプトが含まれています");
}

TEST_F(TrustCodeDialogTest, SpeaksEnglishThroughTheShippedLanguageFile) {
  fs::create_directories(appData() / "Language");
  fs::copy_file(fs::path(TAVREN_DATA_DIR) / "Language" / "English.tvl2", appData() / "Language" / "English.tvl2");
  Translate::TranslateService* translation = Translate::TranslateService::Get();
  translation->language = L"English";
  translation->reload();
  ASSERT_TRUE(Translate::isActive());
  Edit::CodeQuestion asked = question(true);
  asked.sites.resize(1);
  bool answer = true;
  const std::vector<std::wstring> texts = ask(asked, false, answer);
  EXPECT_FALSE(answer);
  EXPECT_EQ(Ui::dialogScript().dialogTitles.back(), L"Project scripts");
  EXPECT_EQ(texts, (std::vector<std::wstring>{
                       L"The project below carries script code", L"/home/user/Sent.tvp2", L"Objects that carry code",
                       L"    Root    Layer1    Frames 1 - 30    Text", L"        <?os.execute('touch /tmp/0')?>",
                       L"Trusted, this code runs with every library: it can read and write files and run programs",
                       L"Not trusted, it runs restricted, without access to files or programs",
                       L"Trust it only if you trust where the file came from", L"Trust this code and run it",
                       L"Run it restricted"}));
}

}  // namespace
}  // namespace DialogTest
