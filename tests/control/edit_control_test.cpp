// The edit control on the offscreen main window: keys, characters, the
// clipboard and the filter, the input method, clicks, Tab moves through a
// focus group, scrolling and what it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "control/edit_control.h"
#include "input_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/input.h"
#include "system/clipboard.h"
#include "system/text.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Control::EditControl;

class EditTest : public WindowTest::InputFixture {
 protected:
  EditTest() {
    edit_ = make();
    edit_->onChange = [this](EditControl&) { ++changes_; };
  }
  ~EditTest() override {
    group_.clear();
    edit_.reset();
  }
  std::unique_ptr<EditControl> make() { return std::make_unique<EditControl>(container_); }
  EditControl& edit() { return *edit_; }

  std::u16string text() const { return edit_->text; }
  // Puts the text in and the caret at a place.
  void prepare(const std::u16string& value, std::int32_t caret) {
    edit_->setText(System::fromUtf16(value));
    edit_->caret = edit_->anchor = caret;
  }
  void focus() { edit_->setFocus(true, true); }
  void type(const std::u16string& value) {
    for (const char16_t unit : value) S::keyPress(window(), 0, std::u16string(1, unit));
    S::flushInput();
  }
  void key(std::uint32_t vk, std::uint32_t modifiers = S::None, const std::u16string& typed = u"") {
    S::keyPress(window(), vk, typed, modifiers);
    S::keyRelease(window(), vk, modifiers);
    S::flushInput();
  }
  // The client point of a text position of the edit (its caret place).
  Ui::POINT pointOf(std::int32_t position) {
    float x = 0, y = 0;
    Platform::DWrite::HitTestMetrics box;
    edit_->textLayout.layout.get()->hitTestTextPosition(static_cast<std::uint32_t>(position), false, &x, &y, &box);
    return {edit_->fullRect.x + 4 - edit_->scrollX + static_cast<std::int32_t>(std::lround(x)),
            edit_->fullRect.y + 4 - edit_->scrollY + static_cast<std::int32_t>(box.top + box.height / 2)};
  }
  void click(Ui::POINT at, std::uint32_t modifiers = S::None) {
    S::mouseMove(window(), at.x, at.y, modifiers);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, at.x, at.y, modifiers);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, at.x, at.y, modifiers);
  }
  std::pair<std::int32_t, std::int32_t> selection() const { return {edit_->selectStart, edit_->selectEnd}; }

  Window::Rect host_{100, 100, 300, 40};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  std::unique_ptr<EditControl> edit_;
  std::vector<std::unique_ptr<EditControl>> group_;
  int changes_ = 0;
};

TEST_F(EditTest, TypingEditsAtTheCaretAndSelectAllKeepsTheCaret) {
  focus();
  type(u"hello");
  EXPECT_EQ(text(), u"hello");
  EXPECT_EQ(edit().caret, 5);
  EXPECT_EQ(changes_, 5);
  key(Ui::VK_LEFT);
  key(Ui::VK_LEFT);
  key(Ui::VK_LEFT, S::Shift);
  EXPECT_EQ(selection(), std::make_pair(2, 3));
  EXPECT_EQ(changes_, 5) << "moves run no change callback";
  type(u"X");
  EXPECT_EQ(text(), u"heXlo");
  EXPECT_EQ(edit().caret, 3);
  key(Ui::VK_BACK, S::None, u"\b");
  EXPECT_EQ(text(), u"helo");
  key('A', S::Ctrl, u"\x01");
  EXPECT_EQ(selection(), std::make_pair(0, 4));
  EXPECT_EQ(edit().caret, 2);
  EXPECT_EQ(changes_, 7) << "select all is no edit";
  key(Ui::VK_RETURN, S::None, u"\r");
  EXPECT_EQ(text(), u"\n") << "the selection is replaced by a line feed";
}

TEST_F(EditTest, DeletionKeys) {
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t caret;
    std::uint32_t key, modifiers;
    std::u16string typed, expected;
    std::int32_t caretAfter;
  };
  const Case cases[] = {
      {"Shift+Delete without a selection deletes backwards", u"abc", 2, Ui::VK_DELETE, S::Shift, u"", u"ac", 1},
      {"Ctrl+Delete deletes to the end of the line", u"one two\nthree", 1, Ui::VK_DELETE, S::Ctrl, u"", u"o\nthree", 1},
      {"Delete deletes the next character", u"abc", 1, Ui::VK_DELETE, S::None, u"", u"ac", 1},
      {"Delete takes a whole surrogate pair", u"a\U0001F600b", 1, Ui::VK_DELETE, S::None, u"", u"ab", 1},
      {"Backspace after a pair takes both halves", u"a\U0001F600b", 3, Ui::VK_BACK, S::None, u"\b", u"ab", 1},
      {"Backspace at the start does nothing", u"ab", 0, Ui::VK_BACK, S::None, u"\b", u"ab", 0},
  };
  focus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.text, c.caret);
    key(c.key, c.modifiers, c.typed);
    EXPECT_EQ(text(), c.expected);
    EXPECT_EQ(edit().caret, c.caretAfter);
  }
}

TEST_F(EditTest, CursorKeysStayInTheTextAndOutOfSurrogatePairs) {
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t caret;
    std::uint32_t key, modifiers;
    std::int32_t caretAfter;
  };
  const std::u16string lines = u"aa\naa\naa";
  const Case cases[] = {
      {"Up on the first line stays", lines, 1, Ui::VK_UP, S::None, 1},
      {"Down on the last line stays", lines, 7, Ui::VK_DOWN, S::None, 7},
      {"Down goes to the line below", lines, 1, Ui::VK_DOWN, S::None, 4},
      {"Up goes to the line above", lines, 7, Ui::VK_UP, S::None, 4},
      {"Right steps over a pair", u"a\U0001F600b", 1, Ui::VK_RIGHT, S::None, 3},
      {"Left steps over a pair", u"a\U0001F600b", 3, Ui::VK_LEFT, S::None, 1},
      {"Home goes to the line start", lines, 4, Ui::VK_HOME, S::None, 3},
      {"End goes to the line end", lines, 4, Ui::VK_END, S::None, 5},
      {"Ctrl+Home goes to the start", lines, 4, Ui::VK_HOME, S::Ctrl, 0},
      {"Ctrl+End goes to the end", lines, 1, Ui::VK_END, S::Ctrl, 8},
  };
  focus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.text, c.caret);
    key(c.key, c.modifiers);
    EXPECT_EQ(edit().caret, c.caretAfter);
  }
  // A page taller than the text lands on its first or last line.
  host_.height = 200;
  container_.updateLayout();
  prepare(lines, 1);
  key(Ui::VK_NEXT);
  EXPECT_EQ(edit().caret, 7);
  key(Ui::VK_PRIOR);
  EXPECT_EQ(edit().caret, 1);
}

TEST_F(EditTest, TheFilterKeepsOnlyWhatItMatches) {
  edit().filter.emplace(L"[0-9]");
  focus();
  System::Clipboard::setText(L"a1b2\n3c");
  key('V', S::Ctrl, u"\x16");
  EXPECT_EQ(text(), u"123");
  const int before = changes_;
  key(Ui::VK_RETURN, S::None, u"\r");
  EXPECT_EQ(text(), u"123") << "Enter does nothing visible";
  EXPECT_EQ(changes_, before + 1) << "but the change callback runs";
}

TEST_F(EditTest, CarriageReturnsBecomeLineFeedsWithTheCaretInPlace) {
  focus();
  S::imeEvent(window(), u"", u"a\r\nb");
  EXPECT_EQ(text(), u"a\nb");
  EXPECT_EQ(edit().caret, 3);
  // Pasted lines: the caret ends right behind the pasted text.
  System::Clipboard::setText(L"x\r\ny\r\nz");
  key('V', S::Ctrl, u"\x16");
  EXPECT_EQ(text(), u"a\nbx\ny\nz");
  EXPECT_EQ(edit().caret, 8);
  type(u"!");
  EXPECT_EQ(text(), u"a\nbx\ny\nz!");
}

TEST_F(EditTest, CutAndCopyPutTheSelectionOnTheClipboard) {
  focus();
  prepare(u"hello", 1);
  key(Ui::VK_RIGHT, S::Shift);
  key(Ui::VK_RIGHT, S::Shift);
  key('C', S::Ctrl, u"\x03");
  std::wstring clip;
  ASSERT_TRUE(System::Clipboard::getText(clip));
  EXPECT_EQ(clip, L"el");
  EXPECT_EQ(text(), u"hello");
  System::Clipboard::setText(L"");
  key('X', S::Ctrl, u"\x18");
  ASSERT_TRUE(System::Clipboard::getText(clip));
  EXPECT_EQ(clip, L"el");
  EXPECT_EQ(text(), u"hlo");
  EXPECT_EQ(edit().caret, 1);

  // Ctrl+Insert copies, Shift+Insert pastes; Insert alone is not taken.
  key(Ui::VK_RIGHT, S::Shift);
  key(Ui::VK_INSERT, S::Ctrl);
  ASSERT_TRUE(System::Clipboard::getText(clip));
  EXPECT_EQ(clip, L"l");
  key(Ui::VK_END);
  key(Ui::VK_INSERT, S::Shift);
  EXPECT_EQ(text(), u"hlol");
  key(Ui::VK_END);  // no modifier held any more
  EXPECT_FALSE(edit().procKeyDown(Ui::VK_INSERT));
}

TEST_F(EditTest, AKeyHookTakesTheKeyWithItsCharacters) {
  std::vector<std::uint32_t> hooked;
  edit().keyHook = [&hooked](std::uint32_t vk) {
    hooked.push_back(vk);
    return vk == 'Q';
  };
  focus();
  key('Q', S::None, u"q");
  key('W', S::None, u"w");
  EXPECT_EQ(text(), u"w") << "the consumed key's character never arrives";
  EXPECT_EQ(hooked, (std::vector<std::uint32_t>{'Q', 'W'}));
}

TEST_F(EditTest, TabWithoutAFocusGroupIsText) {
  focus();
  key(Ui::VK_TAB, S::None, u"\t");
  EXPECT_EQ(text(), u"\t");
}

TEST_F(EditTest, AClickInAControlCutByItsClipFindsTheTextUnderThePointer) {
  // The control reaches 40 pixels above the area that shows it.
  Window::Rect source{100, 60, 300, 120};
  Window::Rect clip{100, 100, 300, 80};
  Window::WindowControlContainer cut{&source, &clip, 200};
  edit_ = std::make_unique<EditControl>(cut);
  prepare(u"l0\nl1\nl2\nl3\nl4", 0);
  ASSERT_GT(edit().fullRect.y, 0);
  ASSERT_LT(edit().fullRect.y, edit().visibleRect.y);
  const Ui::POINT at = pointOf(10);  // inside "l3"
  ASSERT_TRUE(edit().visibleRect.contains(at.x, at.y));
  click(at);
  EXPECT_EQ(edit().caret, 10);
  edit_.reset();  // before its container goes
}

TEST_F(EditTest, TheWheelGoesToTheBoundScrollBarWhileFocused) {
  struct Bar : Window::WindowControl {
    using WindowControl::WindowControl;
    void procPaint() override {}
    void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override { turns.push_back({x, y, delta}); }
    std::vector<std::vector<std::int32_t>> turns;
  };
  Bar bar(container_, -20, 0, 20, 0);
  edit().scrollBar = &bar;
  S::wheel(window(), 150, 110, -120);
  EXPECT_TRUE(bar.turns.empty()) << "not while unfocused";
  focus();
  S::wheel(window(), 150, 110, -120);
  const std::vector<std::int32_t> expected{150 - bar.visibleRect.x, 110 - bar.visibleRect.y, -120};
  EXPECT_EQ(bar.turns, std::vector<std::vector<std::int32_t>>{expected});
  edit().setFocus(false, false);
  EXPECT_FALSE(edit().caretTimer.isRunning());
  advance(10000);
  S::wheel(window(), 150, 110, -120);
  EXPECT_EQ(bar.turns.size(), 1u);
  edit().scrollBar = nullptr;
}

TEST_F(EditTest, TheHoverCallbackRunsWhenTheMouseRests) {
  int hovers = 0;
  edit().onHover = [&hovers] { ++hovers; };
  S::mouseMove(window(), 150, 110);
  EXPECT_TRUE(pumpUntil([&] { return hovers == 1; }));
}

TEST_F(EditTest, TheInputMethodComposesAtTheCaretInTheEditsFont) {
  click(pointOf(0));
  ASSERT_TRUE(edit().focused);
  S::imeEvent(window(), u"かんじ", u"");
  EXPECT_TRUE(mouse().imeState.open);
  std::wstring family;
  edit().textFormat(Resource::TextFormatList::EditControl).get().getFontFamilyName(&family);
  EXPECT_EQ(std::wstring(mouse().imeState.font.lfFaceName), family);
  S::imeEvent(window(), u"", u"漢字");
  EXPECT_EQ(text(), u"漢字");
  EXPECT_EQ(edit().caret, 2);
}

TEST_F(EditTest, DoubleClicksSelectTheWordThenTheLine) {
  prepare(u"f(word) g\nnext", 0);
  const Ui::POINT inWord = pointOf(4);
  click(inWord);
  advance(50);
  click(inWord);
  EXPECT_EQ(selection(), std::make_pair(2, 6)) << "the word without its parentheses";
  advance(50);
  click(inWord);
  EXPECT_EQ(selection(), std::make_pair(0, 9)) << "the whole line";
  // Shift+click extends from the anchor.
  advance(1000);
  click(pointOf(1));
  click(pointOf(8), S::Shift);
  EXPECT_EQ(selection(), std::make_pair(1, 8));
}

TEST_F(EditTest, TabMovesThroughTheFocusGroupPastMembersThatCannotFocus) {
  auto group = std::make_shared<std::vector<Control::EditFocusGroup*>>();
  for (int i = 0; i < 3; ++i) {
    group_.push_back(make());
    group_.back()->focusGroup = group;
    group->push_back(group_.back().get());
  }
  group_[0]->enabled = false;
  group_[2]->setFocus(true, true);
  key(Ui::VK_TAB, S::None, u"\t");
  EXPECT_TRUE(group_[1]->focused);
  EXPECT_FALSE(group_[2]->focused);
  EXPECT_EQ(mouse().focus, group_[1].get());

  // Two members, the other disabled: Tab is not taken.
  auto pair = std::make_shared<std::vector<Control::EditFocusGroup*>>();
  edit().focusGroup = pair;
  pair->push_back(&edit());
  pair->push_back(group_[0].get());
  focus();
  EXPECT_FALSE(edit().procChar(u'\t'));
  EXPECT_EQ(text(), u"");
  EXPECT_TRUE(edit().focused);
  // Destroying a member dismantles the group.
  group_.clear();
  EXPECT_TRUE(group->empty());
}

TEST_F(EditTest, TheCaretStaysInViewWithItsMargins) {
  focus();
  const std::int32_t margin = edit().marginX();
  EXPECT_EQ(margin, std::min(300 / 4, 2 * static_cast<std::int32_t>(std::ceil(edit().lineHeight()))));
  prepare(std::u16string(200, u'w'), 100);
  type(u"w");
  float x = 0, y = 0;
  Platform::DWrite::HitTestMetrics box;
  edit().textLayout.layout.get()->hitTestTextPosition(static_cast<std::uint32_t>(edit().caret), false, &x, &y, &box);
  EXPECT_EQ(static_cast<std::int32_t>(box.left + box.width) - edit().scrollX, edit().innerWidth() - margin)
      << "typing at the right edge keeps a margin right of the caret";
  key(Ui::VK_HOME);
  EXPECT_EQ(edit().scrollX, 0) << "back at the start, never below 0";

  // Dragging 40 pixels past the right edge scrolls 10 pixels a move.
  const Ui::POINT start = pointOf(0);
  S::mouseMove(window(), start.x, start.y);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, start.x, start.y);
  const std::int32_t beyond = edit().fullRect.x + edit().fullRect.width + 40;
  S::mouseMove(window(), beyond, start.y, 0, true);
  const std::int32_t first = edit().scrollX;
  S::mouseMove(window(), beyond, start.y + 1, 0, true);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(edit().scrollX, 20);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, beyond, start.y + 1);
}

TEST_F(EditTest, ShortTextsCanBeCentredAndLowControlsHaveNoScrollRange) {
  edit().centerHorizontal = true;
  edit().setText(L"ab");
  EXPECT_LT(edit().scrollX, 0);
  EXPECT_EQ(edit().scrollX, (edit().layoutWidth - edit().innerWidth()) / 2);

  host_.height = 8;
  container_.updateLayout();
  EXPECT_EQ(edit().innerHeight(), 0);
  EXPECT_EQ(edit().scrollRangeMax(), 0);
  host_.height = 40;
  container_.updateLayout();
  EXPECT_EQ(edit().scrollRangeMax(), edit().layoutHeight + edit().marginY());
}

TEST_F(EditTest, ItDrawsItsFrameTextSelectionAndCaret) {
  const Window::Rect& r = edit().fullRect;
  edit().procPaint();
  EXPECT_EQ(pixel(r.x + 10, r.y + 10), WindowTest::styleColor("Background"));
  EXPECT_EQ(pixel(r.x, r.y + 20), WindowTest::styleColor("Border"));
  // An empty focused edit shows its caret at the inset corner.
  focus();
  edit().procPaint();
  EXPECT_EQ(pixel(r.x, r.y + 20), WindowTest::styleColor("BorderFocus"));
  EXPECT_EQ(pixel(r.x + 4, r.y + 8), WindowTest::styleColor("Text"));
  edit().drawCursor(false);
  EXPECT_EQ(pixel(r.x + 4, r.y + 8), WindowTest::styleColor("Background"));
  // The blink timer flips the caret column alone.
  edit().procPaint();
  System::Timer::timerProc(edit().caretTimer.getId());
  EXPECT_FALSE(edit().caretVisible);
  EXPECT_EQ(pixel(r.x + 4, r.y + 8), WindowTest::styleColor("Background"));
  EXPECT_EQ(pixel(r.x, r.y + 20), WindowTest::styleColor("BorderFocus"));
  System::Timer::timerProc(edit().caretTimer.getId());
  EXPECT_EQ(pixel(r.x + 4, r.y + 8), WindowTest::styleColor("Text"));

  edit().setText(L"selected text");
  key('A', S::Ctrl, u"\x01");
  bool selectionDrawn = false;
  for (std::int32_t x = r.x + 5; x < r.x + 60 && !selectionDrawn; ++x)
    for (std::int32_t y = r.y + 5; y < r.y + 25 && !selectionDrawn; ++y)
      selectionDrawn = pixel(x, y) == WindowTest::styleColor("TextSelect");
  EXPECT_TRUE(selectionDrawn);
}

TEST_F(EditTest, TheContextMenuActsOnTheSelection) {
  edit().contextMenuEnabled = true;
  focus();
  prepare(u"hello", 5);
  key('A', S::Ctrl, u"\x01");
  const Ui::POINT at = pointOf(2);
  S::mouseMove(window(), at.x, at.y);
  // The menu opens on the press and runs until the posted choice.
  Platform::UiThread::post([] { S::chooseMenuItemText(L"削除"); });
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, at.x, at.y);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, at.x, at.y);
  EXPECT_EQ(text(), u"");

  // The display gives the window its activation back after the menu.
  ASSERT_TRUE(pumpUntil([&] { return Ui::getActiveWindow() == window(); }));
  Platform::UiThread::post([] { S::chooseMenuItemText(L"すべてを選択"); });
  prepare(u"abc", 1);
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, at.x, at.y);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, at.x, at.y);
  EXPECT_EQ(selection(), std::make_pair(0, 3));
}

}  // namespace
