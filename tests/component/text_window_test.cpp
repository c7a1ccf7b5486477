// The text window on the offscreen main window: it follows the focused text
// object, writes every change as one undo step that its own undo and redo
// keys step through, inserts tags and finds the tag under the caret, and
// takes dropped text files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "component/text_setting_component.h"
#include "panel_fixture.h"
#include "system/service.h"
#include "system/text.h"
#include "undo/undo_service.h"
#include "window/shortcut_manager.h"

namespace {

namespace S = Platform::Ui::Synthetic;
using Component::EffectTextSettingComponent;

class TextWindowTest : public PanelTest::PanelFixture {
 protected:
  TextWindowTest() {
    window_ = std::make_unique<EffectTextSettingComponent>();
    show(*window_);
    text_ = place(L"テキスト", 0, 0, 99);
    edit().setFocusObject(text_);
  }
  ~TextWindowTest() override { window_.reset(); }
  Component::EffectTextSettingControl& editor() { return window_->editor; }
  Effect::EffectItemText& item() { return dynamic_cast<PanelTest::Text&>(*text_->effects.front()).text; }
  std::u16string shown() { return editor().text; }
  // What the user types: a character at the caret, then the change callback.
  void type(char16_t c) {
    editor().text.insert(static_cast<std::size_t>(editor().caret), 1, c);
    ++editor().caret;
    editor().onChange(editor());
  }
  void setCaret(std::int32_t at) {
    editor().caret = editor().anchor = at;
    editor().selectStart = editor().selectEnd = 0;
  }

  System::ServiceReference<Window::ShortcutManager> shortcuts_;
  std::unique_ptr<EffectTextSettingComponent> window_;
  std::shared_ptr<Edit::Object> text_;
};

TEST_F(TextWindowTest, FollowsTheFocusedTextObject) {
  EXPECT_TRUE(editor().enabled);
  EXPECT_EQ(shown(), u"abc");
  EXPECT_EQ(editor().caret, 0);
  // The same object again keeps the caret.
  setCaret(2);
  edit().setFocusObject(text_);
  EXPECT_EQ(editor().caret, 2);
  // A figure empties and disables the editor.
  auto figure = place(L"図形", 1, 0, 99);
  edit().setFocusObject(figure);
  EXPECT_FALSE(editor().enabled);
  EXPECT_TRUE(shown().empty());
  // Hiding drops the target; showing loads the focus again with the caret at 0.
  edit().setFocusObject(text_);
  setCaret(2);
  window_->setVisible(false);
  EXPECT_EQ(window_->getItem(), nullptr);
  window_->setVisible(true);
  EXPECT_EQ(editor().caret, 0);
  EXPECT_EQ(shown(), u"abc");
}

TEST_F(TextWindowTest, TheEditorWritesInTheStylesTextEditFont) {
  using Resource::TextFormatList;
  EXPECT_FLOAT_EQ(editor().lineHeight(), editor().textFormat(TextFormatList::TextEdit).getHeight());
  EXPECT_GT(editor().lineHeight(), editor().textFormat(TextFormatList::EditControl).getHeight())
      << "style.conf gives TextEdit 14 and EditControl 13";
}

TEST_F(TextWindowTest, EachChangeIsAnUndoStepOfTheEditorsOwnKeys) {
  Window::ShortcutManager& keys = *Window::ShortcutManager::Get();
  std::int32_t mainUndo = 0;
  keys.registerCommand(L"編集:元に戻す", 0x405A, [&] { ++mainUndo; });
  keys.registerCommand(L"編集:やり直す", 0x605A, [] {});
  setCaret(3);
  type(u'x');
  type(u'y');
  type(u'z');
  EXPECT_EQ(item().value, L"abcxyz");
  // Ctrl+Z in the editor undoes one character at a time.
  const auto undoKey = [&] {
    S::keyPress(window(), 'Z', u"", S::Ctrl);
    S::keyRelease(window(), 'Z', S::Ctrl);
    S::flushInput();
  };
  editor().mouseService->setFocus(&editor(), false);
  for (const wchar_t* expected : {L"abcxy", L"abcx", L"abc"}) {
    undoKey();
    EXPECT_EQ(item().value, expected);
    EXPECT_EQ(System::fromUtf16(shown()), expected) << "the editor reloads";
  }
  EXPECT_EQ(mainUndo, 0) << "the key never reaches the main undo";
  // The newest step edits something else: the key does nothing.
  Undo::UndoService::Get()->redo();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.recordUndo();
    Undo::UndoService::Get()->pushObjectUndoUpdate(text_);
    text_->end = 50;
  }
  undoKey();
  EXPECT_EQ(item().value, L"abcx");
}

TEST_F(TextWindowTest, TagsGoAroundTheSelectionWithTheirArgumentSelected) {
  editor().selectStart = editor().anchor = 1, editor().selectEnd = editor().caret = 2;
  editor().insertTag(L"<s40>", L"<s>");
  EXPECT_EQ(shown(), u"a<s40>b<s>c");
  EXPECT_EQ(editor().selectStart, 3);
  EXPECT_EQ(editor().selectEnd, 5) << "the argument 40";
  EXPECT_EQ(item().value, L"a<s40>b<s>c");
  // The wait tag has no closing text.
  editor().selectStart = editor().anchor = 0, editor().selectEnd = editor().caret = 1;
  editor().insertTag(L"<w2>", L"");
  EXPECT_EQ(shown(), u"<w2>a<s40>b<s>c");
  // The tag menu lists the seven tags with their text in the key column.
  PanelTest::MenuRecorder menu;
  editor().fillTagMenu(menu);
  ASSERT_EQ(menu.entries.size(), 7u);
  EXPECT_EQ(menu.entries[2].text, L"フォント変更(&F)\t<@メイリオ>");
}

TEST_F(TextWindowTest, TheTagUnderTheCaretAndItsField) {
  editor().setText(L"x<s40,Font>y<#ff0000,00ff00,0000ff>");
  setCaret(4);  // in "40"
  auto tag = editor().findTagAtCaret();
  ASSERT_TRUE(tag);
  EXPECT_EQ(*tag, (std::pair<std::int32_t, std::int32_t>{1, 10}));
  EXPECT_EQ(editor().tagField(tag->first, tag->second).commas, 0);
  setCaret(7);  // in "Font"
  const auto field = editor().tagField(tag->first, tag->second);
  EXPECT_EQ(field.commas, 1);
  EXPECT_EQ(field.start, 6);
  EXPECT_EQ(field.end, 10);
  setCaret(6);  // just behind the comma belongs to the next field
  EXPECT_EQ(editor().tagField(tag->first, tag->second).commas, 1);
  setCaret(1);  // on the "<": no tag
  EXPECT_FALSE(editor().findTagAtCaret());
  setCaret(11);  // between the tags
  EXPECT_FALSE(editor().findTagAtCaret());
  setCaret(30);  // the third field of the colour tag
  tag = editor().findTagAtCaret();
  ASSERT_TRUE(tag);
  EXPECT_EQ(editor().tagField(tag->first, tag->second).commas, 2);
  EXPECT_FALSE(editor().showTagColorMenu(tag->first, tag->second)) << "the tag menu instead";
}

TEST_F(TextWindowTest, ATextFileDroppedOnTheEditorIsInsertedAtTheCaret) {
  const std::filesystem::path file = folders_.install() / "Notes.TXT";
  std::ofstream(file, std::ios::binary) << "日本";
  Window::DropInfo info;
  info.files = {file.wstring()};
  setCaret(1);
  EXPECT_TRUE(editor().procDragOver(0, 0, info));
  EXPECT_TRUE(editor().procDrop(0, 0, info));
  EXPECT_EQ(item().value, L"a日本bc");
  info.files = {(folders_.install() / "clip.avi").wstring()};
  EXPECT_FALSE(editor().procDragOver(0, 0, info));
  EXPECT_FALSE(editor().procDrop(0, 0, info));
}

}  // namespace
