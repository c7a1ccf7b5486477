// The value box on the offscreen main window: the pattern and fallback of
// setText, a click into edit mode, typing checked against the pattern, the
// edit group around one edit, and what the box shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/button_input.h"
#include "input_fixture.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Control::ButtonInputControl;

class ValueBoxTest : public WindowTest::InputFixture {
 protected:
  ValueBoxTest() {
    box_.setPattern(L"([0-9]+)(px)?");
    box_.fallback = L"0";
    box_.onChange = [this](ButtonInputControl& b) { log_.push_back("change " + narrow(b.value)); };
    box_.onBegin = [this](ButtonInputControl&) { log_.push_back("begin"); };
    box_.onEnd = [this](ButtonInputControl&) { log_.push_back("end"); };
  }
  static std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
  void click() {
    S::mouseMove(window(), 150, 120);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, 150, 120);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 150, 120);
  }
  void key(std::uint32_t vk, const std::u16string& typed = u"") {
    S::keyPress(window(), vk, typed);
    S::keyRelease(window(), vk);
    S::flushInput();
  }
  void type(const std::u16string& text) {
    for (const char16_t c : text) key(0, std::u16string(1, c));
  }

  Window::Rect host_{100, 100, 400, 200};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  ButtonInputControl box_{container_, 10, 10, 100, 24};
};

TEST_F(ValueBoxTest, SetTextTakesTheFirstGroupOrTheFallback) {
  struct Case {
    std::wstring text, value;
  };
  for (const Case& c : {Case{L"12px", L"12"}, Case{L"7", L"7"}, Case{L"12em", L"0"}, Case{L"", L"0"}}) {
    SCOPED_TRACE(narrow(c.text));
    log_.clear();
    EXPECT_TRUE(box_.setText(c.text, false, true));
    EXPECT_EQ(box_.value, c.value);
    EXPECT_EQ(log_, std::vector<std::string>{"change " + narrow(c.value)});
  }
  box_.setPattern(L"[a-z]+");
  box_.setText(L"abc", false, false);
  EXPECT_EQ(box_.value, L"") << "a pattern without a group gives an empty value";
  box_.pattern.reset();
  box_.setText(L"as typed", false, false);
  EXPECT_EQ(box_.value, L"as typed");
}

TEST_F(ValueBoxTest, AClickEditsAndTypingKeepsOnlyMatchingTexts) {
  box_.setText(L"40", false, false);
  click();
  ASSERT_TRUE(box_.isEditing());
  EXPECT_NE(mouse().focus, nullptr);
  type(u"5");  // replaces the selected whole text
  EXPECT_EQ(box_.value, L"5");
  type(u"e");  // "5e" does not match: nothing changes
  EXPECT_EQ(box_.value, L"5");
  key(Ui::VK_BACK, u"\b");
  key(Ui::VK_BACK, u"\b");
  EXPECT_EQ(box_.value, L"0") << "an empty text takes the fallback";
  type(u"8px");
  EXPECT_EQ(box_.value, L"8");
  key(Ui::VK_ESCAPE);
  EXPECT_FALSE(box_.isEditing());
  EXPECT_EQ(mouse().focus, nullptr);
  EXPECT_EQ(log_.front(), "begin");
  EXPECT_EQ(log_.back(), "end");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "begin"), 1) << "one group for the whole edit";
}

TEST_F(ValueBoxTest, TheButtonShowsTheValueOrThePlaceholderCentred) {
  const std::uint32_t body = WindowTest::styleColor("ButtonBody");
  const auto inkColumns = [&] {
    std::vector<std::int32_t> columns;
    for (std::int32_t x = 110; x < 210; ++x)
      for (std::int32_t y = 110; y < 134; ++y)
        if (pixel(x, y) != body) {
          columns.push_back(x);
          break;
        }
    return columns;
  };
  S::mouseMove(window(), 600, 600);
  box_.procPaint();
  EXPECT_TRUE(inkColumns().empty()) << "no value, no placeholder";
  box_.placeholder = L"auto";
  box_.procPaint();
  const std::vector<std::int32_t> ink = inkColumns();
  ASSERT_FALSE(ink.empty());
  EXPECT_NEAR((ink.front() - 110) + (ink.back() - 110), 100, 4) << "centred";
}

}  // namespace
