#pragma once
// The small input dialogs: one text, name, integer or number row added by
// their opener; the name-and-label dialog with its alias form; and the
// trust prompts for a new plugin or script file and for the code that a
// project or an imported file carries.
#include <string>
#include <vector>

#include "dialog/dialog_template.h"
#include "edit/neighbours.h"

namespace Dialog {

class InputStringDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
};
class InputNameDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
};
class InputIntegerDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
};
class InputNumberDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
};

// The sequence saver's transparency and quality.
class ImageSaveSettingDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
};

// A required name row and a "ラベル" combo box offering the known labels,
// shown as the menus show them.
class InputNameLabelDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  // False (nothing changed) on cancel.
  bool open(const wchar_t* nameLabel, std::wstring& name, std::wstring& label,
            const std::vector<std::wstring>& knownLabels);
};

// Titled with the translation of "エイリアスを作成", " - " and the subject.
class AliasDialog : public InputNameLabelDialog {
 public:
  explicit AliasDialog(const std::wstring& subject);

 private:
  std::wstring composed_;
};

// Asks whether a new plugin or script file may be used; true when the
// trusting button was pressed (Esc and the close box decline).
class ConfirmTrustModule : public DialogTemplate {
 public:
  ConfirmTrustModule() : DialogTemplate(L"スクリプト・プラグインの追加") {}
  bool open(const std::wstring& fileName);
};

// Asks whether the code a file brought may run with every library: names
// the file, the first objects that carry code (scene, layer, frames,
// effect) with the start of their code, and what trusting allows. True
// when the trusting button was pressed (Esc and the close box decline).
class ConfirmTrustCode : public DialogTemplate {
 public:
  ConfirmTrustCode() : DialogTemplate(L"プロジェクトのスクリプト") {}
  bool open(const Edit::CodeQuestion& question);

  // The objects listed; the others are counted.
  static constexpr std::size_t kShownSites = 5;
};

}  // namespace Dialog
