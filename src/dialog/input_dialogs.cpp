#include "dialog/input_dialogs.h"

#include "dialog/dialog_items.h"
#include "platform/ui/dialog.h"
#include "system/file.h"
#include "system/translate_service.h"

namespace Dialog {

bool InputNameLabelDialog::open(const wchar_t* nameLabel, std::wstring& name, std::wstring& label,
                                const std::vector<std::wstring>& knownLabels) {
  DialogItemNameText* nameRow = addNameText(nameLabel, name);
  auto* labelRow = add(std::make_unique<DialogItemNameComboBox>(L"ラベル", label));
  labelRow->choices = knownLabels;
  if (!create(0)) return false;
  name = nameRow->value;
  label = labelRow->value;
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

}  // namespace

bool ConfirmTrustModule::open(const std::wstring& fileName) {
  addWarnedFile(*this, L"下記のプラグインまたはスクリプトのファイルが追加されています", fileName);
  addStatic(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
  addStatic(L"信頼できる開発元から提供されていることを確認して使用してください");
  addStatic(L"※使用しない場合はファイルを削除してください");
  addMargin(8);
  add(std::make_unique<DialogItemConfirmButton>(L"このプラグイン・スクリプトを信頼して使用する", L"使用しない"));
  return create(0);
}

bool ConfirmTrustCode::open(const Edit::CodeQuestion& question) {
  addWarnedFile(*this,
                question.project ? L"下記のプロジェクトにはスクリプトが含まれています"
                                 : L"下記のファイルから読み込んだオブジェクトにはスクリプトが含まれています",
                System::displayPath(question.file));
  addStatic(L"スクリプトを含むオブジェクト");
  // Texts of a language file are never used as formats.
  const std::wstring layer = Translate::translate(Translate::Table::Name, L"Layer");
  const std::wstring frames = translateDialog(L"フレーム");
  for (std::size_t i = 0; i < question.sites.size() && i < kShownSites; ++i) {
    const Edit::CodeQuestion::Site& site = question.sites[i];
    addStatic(L"    " + site.scene + L"    " + layer + std::to_wstring(static_cast<std::int64_t>(site.layer) + 1) + L"    " + frames + L" " +
              std::to_wstring(site.start) + L" - " + std::to_wstring(site.end) + L"    " +
              Translate::translate(Translate::Table::Effect, site.effect.c_str()));
    addStatic(L"        " + site.code)->bold = true;
  }
  if (question.sites.size() > kShownSites) {
    addStatic(L"    " + translateDialog(L"ほかのオブジェクト") + L": " +
              std::to_wstring(question.sites.size() - kShownSites));
  }
  addMargin(8);
  addStatic(L"信頼すると、このスクリプトはすべてのライブラリを使って実行され、ファイルの読み書きやプログラムの実行ができます");
  addStatic(L"信頼しない場合は、ファイルやプログラムを扱えない制限された状態で実行されます");
  addStatic(L"入手元が信頼できる場合にだけ信頼してください");
  addMargin(8);
  add(std::make_unique<DialogItemConfirmButton>(L"このスクリプトを信頼して実行する", L"制限して実行する"));
  return create(0);
}

}  // namespace Dialog
