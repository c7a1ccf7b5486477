#include "dialog/input_dialogs.h"

#include <initializer_list>
#include <memory>

#include "dialog/dialog_items.h"
#include "edit/shown_frames.h"
#include "effect/menu_define.h"
#include "platform/ui/dialog.h"
#include "system/file.h"
#include "system/notice.h"
#include "system/translate_service.h"

namespace Dialog {

bool InputNameLabelDialog::open(const wchar_t* nameLabel, std::wstring& name, std::wstring& label,
                                const std::vector<std::wstring>& knownLabels) {
  DialogItemNameText* nameRow = addNameText(nameLabel, name);
  auto* labelRow = add(std::make_unique<DialogItemNameComboBox>(L"ラベル", Menu::getLabelText(label)));
  for (const std::wstring& known : knownLabels) labelRow->choices.push_back(Menu::getLabelText(known));
  if (!create(0)) return false;
  name = nameRow->value;
  std::vector<std::wstring> labels{label};
  labels.insert(labels.end(), knownLabels.begin(), knownLabels.end());
  label = Menu::findLabelByText(labelRow->value, labels);
  return true;
}

AliasDialog::AliasDialog(const std::wstring& subject)
    : InputNameLabelDialog(nullptr), composed_(translateDialog(L"エイリアスを作成") + L" - " + subject) {
  title = composed_.c_str();
}

namespace {

// How both trust prompts open: a warning above the file's name, framed and
// bold.
void addWarnedFile(DialogTemplate& dialog, const wchar_t* warning, const std::wstring& fileText) {
  dialog.mode = 3;
  dialog.addStatic(warning)->icon = Platform::Ui::IDI_WARNING;
  dialog.addMargin(4);
  DialogItemStatic* file = dialog.addStatic(fileText);
  file->textStyle = Platform::Ui::WS_BORDER;
  file->bold = true;
  dialog.addMargin(8);
}

// How both end: notes on what trusting means, and the two answers; true
// for the first. Boxes that come meanwhile (a script that fails as the
// project draws) wait for the answer.
bool askWithNotes(DialogTemplate& dialog, std::initializer_list<const wchar_t*> notes, const wchar_t* trust,
                  const wchar_t* decline) {
  for (const wchar_t* note : notes) dialog.addStatic(note);
  dialog.addMargin(8);
  dialog.add(std::make_unique<DialogItemConfirmButton>(trust, decline));
  const System::Notice::Question asking;
  return dialog.create(0);
}

// Where code sits: scene, layer and frames (from 1) and effect, in the
// interface language; texts of a language file are never used as formats.
std::wstring siteLine(const Edit::CodeQuestion::Site& site) {
  const std::wstring layer =
      Translate::translate(Translate::Table::Name, L"Layer") + std::to_wstring(static_cast<std::int64_t>(site.layer) + 1);
  const std::wstring frames = translateDialog(L"フレーム") + L" " + Edit::shownFrameRange(site.start, site.end);
  return L"    " + site.scene + L"    " + layer + L"    " + frames + L"    " +
         Translate::translate(Translate::Table::Effect, site.effect.c_str());
}

}  // namespace

bool ConfirmTrustModule::open(const std::wstring& fileName) {
  addWarnedFile(*this, L"下記のプラグインまたはスクリプトのファイルが追加されています", fileName);
  return askWithNotes(*this,
                      {L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります",
                       L"信頼できる開発元から提供されていることを確認して使用してください",
                       L"※使用しない場合はファイルを削除してください"},
                      L"このプラグイン・スクリプトを信頼して使用する", L"使用しない");
}

bool ConfirmTrustCode::open(const Edit::CodeQuestion& question) {
  addWarnedFile(*this,
                question.project ? L"下記のプロジェクトにはスクリプトが含まれています"
                                 : L"下記のファイルから読み込んだオブジェクトにはスクリプトが含まれています",
                System::displayPath(question.file));
  addStatic(L"スクリプトを含むオブジェクト");
  for (std::size_t i = 0; i < question.sites.size() && i < kShownSites; ++i) {
    addStatic(siteLine(question.sites[i]));
    addStatic(L"        " + question.sites[i].code)->bold = true;
  }
  if (question.sites.size() > kShownSites) {
    addStatic(L"    " + translateDialog(L"ほかのオブジェクト") + L": " +
              std::to_wstring(question.sites.size() - kShownSites));
  }
  addMargin(8);
  return askWithNotes(*this,
                      {L"信頼すると、このスクリプトはすべてのライブラリを使って実行され、ファイルの読み書きやプログラムの実行ができます",
                       L"信頼しない場合は、ファイルやプログラムを扱えない制限された状態で実行されます",
                       L"入手元が信頼できる場合にだけ信頼してください"},
                      L"このスクリプトを信頼して実行する", L"制限して実行する");
}

}  // namespace Dialog
