#include <string>

#include "dialog/dialog_items.h"
#include "dialog/dialog_template.h"
#include "dialog/installed_ui.h"
#include "dialog_fixture.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "window/tooltip.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;
using Dialog::DialogTemplate;


Ui::RECT rectOf(Ui::HCONTROL control) {
  Ui::RECT rect;
  Ui::getControlRect(control, &rect);
  return rect;
}

using DialogTemplateTest = DialogFixture;

TEST_F(DialogTemplateTest, OneRowHasNoOkButtonAndEnterConfirms) {
  DialogTemplate dialog(L"一行");
  Dialog::DialogItemText* row = dialog.addText(nullptr, L"abc");
  play([&](Ui::HDIALOG d) {
    EXPECT_EQ(Ui::findControl(d, Dialog::kOkButtonId), nullptr);
    // No label column: the control starts 12 pixels in, the column is 300 wide.
    EXPECT_EQ(rectOf(row->control).left, 12);
    EXPECT_EQ(rectOf(row->control).right, 312);
    Ui::typeText(row->control, L"typed");
    Ui::pressEnter(d);
  });
  EXPECT_TRUE(dialog.create(0));
  EXPECT_EQ(row->value, L"typed");
  EXPECT_FALSE(dialog.centered);
  EXPECT_EQ(dialog.width, 324);
  EXPECT_EQ(dialog.height, 18 + DialogTemplate::rowHeight() + 6);
}

TEST_F(DialogTemplateTest, TwoRowsShowOkCentredAndIgnoreEnterWithoutEnterSubmit) {
  DialogTemplate dialog(L"二行");
  dialog.addText(L"上", L"");
  dialog.addText(L"下", L"");
  play([](Ui::HDIALOG d) {
    Ui::pressEnter(d);
    EXPECT_FALSE(Ui::isDialogEnded(d));
    ASSERT_NE(Ui::findControl(d, Dialog::kOkButtonId), nullptr);
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  EXPECT_TRUE(dialog.create(0));
  EXPECT_TRUE(dialog.centered);
  EXPECT_TRUE(dialog.ignoreEnter);
  const std::int32_t h = DialogTemplate::rowHeight();
  EXPECT_EQ(dialog.height, 18 + 2 * (h + 6) + 12 + h);
  // A caller's minimum widens the whole dialog; the rows follow.
  DialogTemplate wide(L"広い");
  Dialog::DialogItemText* row = wide.addText(nullptr, L"");
  play([&](Ui::HDIALOG) { EXPECT_EQ(rectOf(row->control).right, 600 - 12); });
  EXPECT_FALSE(wide.create(600));
  EXPECT_EQ(wide.width, 600);
}

TEST_F(DialogTemplateTest, ModesDecideButtonEnterAndPlace) {
  struct Case {
    int mode;
    bool ok, ignoreEnter, centered;
  } cases[] = {{1, true, true, true}, {2, false, false, false}, {3, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DialogTemplate dialog(L"モード");
    dialog.mode = c.mode;
    dialog.addText(nullptr, L"");
    dialog.addText(nullptr, L"");
    bool okShown = false;
    play([&](Ui::HDIALOG d) {
      okShown = Ui::findControl(d, Dialog::kOkButtonId) != nullptr;
      Ui::pressEnter(d);
    });
    EXPECT_EQ(dialog.create(0), !c.ignoreEnter);
    EXPECT_EQ(okShown, c.ok);
    EXPECT_EQ(dialog.ignoreEnter, c.ignoreEnter);
    EXPECT_EQ(dialog.centered, c.centered);
  }
}

TEST_F(DialogTemplateTest, LongTitleIsCutAndExtraButtonsLeaveTheDialogOpen) {
  const std::wstring title(70, L'あ');
  DialogTemplate dialog(title.c_str());
  Dialog::DialogItemText* row = dialog.addText(L"ラベル", L"old");
  int pressed = 0;
  const int id = dialog.addExtraButton(L"更新", [&] {
    ++pressed;
    row->value = L"refreshed";
    row->update();
  });
  EXPECT_EQ(id, 10000);
  play([&](Ui::HDIALOG d) {
    Ui::clickControl(Ui::findControl(d, id));
    EXPECT_FALSE(Ui::isDialogEnded(d));
    EXPECT_EQ(Ui::getControlText(row->control), L"refreshed");
    Ui::pressEscape(d);
  });
  EXPECT_FALSE(dialog.create(0));
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(Ui::dialogScript().dialogTitles.back(), std::wstring(63, L'あ'));
}

TEST_F(DialogTemplateTest, WithoutScriptADialogIsCancelledAtOnce) {
  DialogTemplate dialog(L"誰もいない");
  dialog.addText(nullptr, L"x");
  EXPECT_FALSE(dialog.create(0));
}

// One row in its own dialog, typed and submitted with Enter.
struct Submitted {
  bool accepted;
  std::wstring tip;
};
template <typename Row>
Submitted submitRow(Row* row, DialogTemplate& dialog, const std::wstring& typed) {
  Window::ToolTips::text.clear();
  bool ended = false;
  play([&](Ui::HDIALOG d) {
    Ui::typeText(row->control, typed);
    Ui::pressEnter(d);
    ended = Ui::isDialogEnded(d);
  });
  dialog.create(0);
  return {ended, ended ? L"" : Window::ToolTips::getText()};
}

TEST_F(DialogTemplateTest, RowsValidateWhatIsTyped) {
  const std::wstring forbidden = L"使用できない文字が含まれています   \\ / :*? \"'<>|%=,.";
  const std::wstring folderForbidden = L"使用できない文字が含まれています   / :*? \"'<>|%=,.";
  const std::wstring format = L"フォーマットが正しくありません";
  struct Case {
    const char* kind;
    std::wstring typed;
    std::wstring tip;  // empty: accepted
  } cases[] = {
      {"name", L"a.b", forbidden},        {"name", L"a\\b", forbidden},  {"name", L"a b", L""},
      {"folder", L"a\\b", L""},           {"folder", L"\\a", format},    {"folder", L"a\\", format},
      {"folder", L"a\\\\b", format},      {"folder", L"a.b", folderForbidden},
      {"move", L"5f", L""},               {"move", L"30", L""},          {"move", L"1.5", L""},
      {"move", L"", L"必須項目です"},       {"move", L"1.5f", L"値が不正です"}, {"move", L".5", L"値が不正です"},
      {"move", L"5.", L"値が不正です"},     {"move", L"f", L"値が不正です"},
      {"integer", L"12abc", L""},         {"integer", L"", L"値が不正です (-100 - 100)"},
      {"integer", L"abc", L"値が不正です (-100 - 100)"},                {"integer", L"101", L"値が不正です (-100 - 100)"},
      {"number", L"0", L"値が不正です (0.001 - 1000)"},                 {"number", L" 2.5 ", L""},
      {"required", L"", L"必須項目です"},  {"optional", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::string(c.typed.begin(), c.typed.end()));
    DialogTemplate dialog(L"検査");
    Submitted result{};
    const std::string kind = c.kind;
    if (kind == "name") {
      result = submitRow(dialog.addNameText(nullptr, L""), dialog, c.typed);
    } else if (kind == "folder") {
      result = submitRow(dialog.add(std::make_unique<Dialog::DialogItemNameFolderComboBox>(nullptr, L"")), dialog,
                         c.typed);
    } else if (kind == "move") {
      result = submitRow(dialog.addMoveFrameText(nullptr, L""), dialog, c.typed);
    } else if (kind == "integer") {
      Dialog::DialogItemInteger* row = dialog.addInteger(nullptr, 0, -100, 100);
      result = submitRow(row, dialog, c.typed);
      if (result.accepted) {
        EXPECT_EQ(row->value, 12);
      }
    } else if (kind == "number") {
      Dialog::DialogItemNumber* row = dialog.addNumber(nullptr, 1.0, 0.001, 1000);
      result = submitRow(row, dialog, c.typed);
      if (result.accepted) {
        EXPECT_EQ(row->value, 2.5);
      }
    } else {
      result = submitRow(kind == "required" ? dialog.addNameField(L"", true) : dialog.addNameField(L"", false), dialog,
                         c.typed);
    }
    EXPECT_EQ(result.accepted, c.tip.empty());
    EXPECT_EQ(result.tip, c.tip);
  }
}

TEST_F(DialogTemplateTest, KeyCodeRowCapturesTheNextKeyWithItsModifiers) {
  struct Case {
    std::uint32_t pressed;
    std::int32_t code;
  } cases[] = {{0x10 | 0x2000, 0x41}, {0x53 | 0x4000, 0x4053}, {0x70, 0x70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    DialogTemplate dialog(L"キー");
    auto* row = dialog.add(std::make_unique<Dialog::DialogItemKeyCode>(nullptr, 0x41));
    std::wstring shown;
    play([&](Ui::HDIALOG d) {
      Ui::setControlFocus(row->control);
      Ui::pressKey(row->control, c.pressed);
      shown = Ui::getControlText(row->control);
      Ui::pressEnter(d);
    });
    dialog.create(0);
    EXPECT_EQ(row->code, c.code);
    if (c.code == 0x4053) {
      EXPECT_EQ(shown, L"Ctrl+S");
    }
  }
}

TEST_F(DialogTemplateTest, AliasDialogWritesNameAndLabelBackOnlyOnOk) {
  std::wstring name = L"old", label = L"";
  play([](Ui::HDIALOG d) { Ui::pressEscape(d); });
  EXPECT_FALSE(Dialog::projectDialogs()->openAliasDialog(L"図形", name, label, {L"a", L"b"}));
  EXPECT_EQ(name, L"old");
  play([](Ui::HDIALOG d) {
    const std::vector<Ui::HCONTROL> controls = Ui::dialogControls(d);
    std::vector<Ui::HCONTROL> fields;
    for (Ui::HCONTROL c : controls)
      if (Ui::getControlClass(c) != L"Static" && Ui::getControlClass(c) != L"Button") fields.push_back(c);
    ASSERT_EQ(fields.size(), 2u);
    Ui::typeText(fields[0], L"円");
    Ui::chooseEntry(fields[1], 1);
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  EXPECT_TRUE(Dialog::projectDialogs()->openAliasDialog(L"図形", name, label, {L"a", L"b"}));
  EXPECT_EQ(name, L"円");
  EXPECT_EQ(label, L"b");
  EXPECT_EQ(Ui::dialogScript().dialogTitles.back(), L"エイリアスを作成 - 図形");
}

TEST_F(DialogTemplateTest, TrustPromptTrustsOnlyThroughItsButton) {
  play([](Ui::HDIALOG d) {
    Ui::pressEnter(d);
    EXPECT_FALSE(Ui::isDialogEnded(d));
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  EXPECT_TRUE(Dialog::confirmTrustModule(L"Plugin\\a.tvi2"));
  play([](Ui::HDIALOG d) { Ui::clickControl(Ui::findControl(d, Ui::IDCANCEL)); });
  EXPECT_FALSE(Dialog::confirmTrustModule(L"Plugin\\a.tvi2"));
  EXPECT_FALSE(Dialog::confirmTrustModule(L"Plugin\\a.tvi2"));
}

}  // namespace
}  // namespace DialogTest
