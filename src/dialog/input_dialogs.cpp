#include "dialog/input_dialogs.h"

#include "dialog/dialog_items.h"
#include "effect/menu_define.h"
#include "platform/ui/dialog.h"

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

bool ConfirmTrustModule::open(const std::wstring& fileName) {
  mode = 3;
  addStatic(L"下記のプラグインまたはスクリプトのファイルが追加されています")->icon = Platform::Ui::IDI_WARNING;
  addMargin(4);
  DialogItemStatic* file = addStatic(fileName);
  file->textStyle = Platform::Ui::WS_BORDER;
  file->bold = true;
  addMargin(8);
  addStatic(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
  addStatic(L"信頼できる開発元から提供されていることを確認して使用してください");
  addStatic(L"※使用しない場合はファイルを削除してください");
  addMargin(8);
  add(std::make_unique<DialogItemConfirmButton>(L"このプラグイン・スクリプトを信頼して使用する", L"使用しない"));
  return create(0);
}

}  // namespace Dialog
