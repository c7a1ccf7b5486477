// The button family on the offscreen main window: the action on the press,
// auto-repeat under a clock the test moves, check states and text places
// read back from the window's pixels, the wheel, the clear box and the
// drag that changes a value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/button_control.h"
#include "control/check_button.h"
#include "control/text_button.h"
#include "control/widget_paint.h"
#include "input_fixture.h"
#include "system/setting_service.h"
#include "window/shortcut_manager.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using WindowTest::styleColor;

class ButtonTest : public WindowTest::InputFixture {
 protected:
  void moveTo(std::int32_t x, std::int32_t y) { S::mouseMove(window(), x, y); }
  void press(std::int32_t x, std::int32_t y) {
    moveTo(x, y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, x, y);
  }
  void release(std::int32_t x, std::int32_t y) { S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x, y); }

  Window::Rect host_{100, 100, 400, 200};
  Window::WindowControlContainer container_{&host_, &host_, 200};
};

TEST_F(ButtonTest, TheActionRunsOnThePressAndAReleaseElsewhereChangesNothing) {
  Control::TextButtonControl button(container_, 10, 10, 80, 24);
  int clicks = 0;
  button.onClick = [&](Control::ButtonControl&) { ++clicks; };
  press(120, 120);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button.pressed);
  moveTo(450, 250);
  release(450, 250);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.pressed);
}

TEST_F(ButtonTest, AHeldRepeatButtonClicksAtOnceAfterTheDelayAndAtTheInterval) {
  Setting::SettingService::Get()->keyRepeatDelay = 500;
  Setting::SettingService::Get()->keyRepeatInterval = 100;
  Control::RepeatClickButtonControl button(container_, 10, 10, 20, 20);
  std::vector<std::uint64_t> clicks;
  int begins = 0, ends = 0;
  std::uint64_t elapsed = 0;
  button.onClick = [&](Control::ButtonControl&) { clicks.push_back(elapsed); };
  button.onBegin = [&](Control::ButtonControl&) { ++begins; };
  button.onEnd = [&](Control::ButtonControl&) { ++ends; };
  press(115, 115);
  // The timer fires whenever its period has passed on the test's clock.
  std::uint64_t due = button.timerPeriod;
  while (due <= 1000) {
    elapsed = due;
    System::Timer::timerProc(button.timer.getId());
    due += button.timerPeriod;
  }
  EXPECT_EQ(clicks, (std::vector<std::uint64_t>{0, 500, 600, 700, 800, 900, 1000}));
  release(115, 115);
  EXPECT_FALSE(button.timer.isRunning());
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

// A key command ends the hold as a release would: the repeat stops and the
// owner hears the end once, before the command runs.
TEST_F(ButtonTest, AShortcutEndsAHeldRepeatButtonBeforeItsCommand) {
  System::acquire<Window::ShortcutManager>();
  std::vector<std::string> log;
  Window::ShortcutManager::Get()->registerCommand(L"test", 'K', [&] { log.push_back("command"); });
  // No repeat comes before the key, however slow the machine.
  Setting::SettingService::Get()->keyRepeatDelay = 3600000;
  Control::RepeatClickButtonControl button(container_, 10, 10, 20, 20);
  button.onClick = [&](Control::ButtonControl&) { log.push_back("click"); };
  button.onBegin = [&](Control::ButtonControl&) { log.push_back("begin"); };
  button.onEnd = [&](Control::ButtonControl&) { log.push_back("end"); };
  press(115, 115);
  S::keyPress(window(), 'K');
  S::flushInput();
  EXPECT_FALSE(button.timer.isRunning()) << "still repeating";
  release(115, 115);
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "click", "end", "command"}));
  System::release<Window::ShortcutManager>();
}

TEST_F(ButtonTest, ACheckButtonTogglesAndPaintsItsStateWithTheFrame) {
  Control::CheckButtonControl check(container_, 10, 10, 30, 30);
  // A solid background, so the pixels do not depend on what lay below.
  check.background = &Control::brush(Window::WindowBrushSet::ButtonBodyDisable);
  std::vector<bool> toggled;
  check.setCallback([&](Control::CheckButtonControl& button) { toggled.push_back(button.checked); });
  press(115, 115);
  release(115, 115);
  EXPECT_EQ(toggled, std::vector<bool>{true});
  moveTo(600, 600);  // away: neither hovered nor pressed

  struct Case {
    const char* name;
    bool checked;
    const char* body;
  };
  for (const Case& c : {Case{"framed and checked", true, "ButtonBody"}, Case{"framed and unchecked", false, "ButtonBodyDisable"}}) {
    SCOPED_TRACE(c.name);
    check.checked = c.checked;
    check.procPaint();
    EXPECT_EQ(pixel(110, 110), styleColor("Border"));
    EXPECT_EQ(pixel(139, 125), styleColor("Border"));
    EXPECT_EQ(pixel(115, 135), styleColor(c.body)) << "below the tick's reach";
  }
  // The tick shows only when checked: a point on its first stroke.
  check.checked = true;
  check.procPaint();
  EXPECT_NE(pixel(110 + 9, 110 + 18), styleColor("ButtonBody"));
  check.checked = false;
  check.procPaint();
  EXPECT_EQ(pixel(110 + 9, 110 + 18), styleColor("ButtonBodyDisable"));
  // Unframed and checked: the background, no frame.
  check.framed = false;
  check.procPaint();
  EXPECT_EQ(pixel(110, 110), styleColor("ButtonBodyDisable"));
}

TEST_F(ButtonTest, TextWiderThanTheButtonStillStartsThreePixelsIn) {
  Control::TextButtonControl button(container_, 10, 10, 40, 24);
  button.text = L"A text much wider than its button";
  moveTo(600, 600);
  button.procPaint();
  const std::uint32_t body = styleColor("ButtonBody");
  bool inked = false;
  for (std::int32_t y = 113; y < 131; ++y) {
    EXPECT_EQ(pixel(112, y), body) << "no ink left of the margin, row " << y;
    for (std::int32_t x = 113; x < 120; ++x) inked = inked || pixel(x, y) != body;
  }
  EXPECT_TRUE(inked);
}

TEST_F(ButtonTest, TheWheelButtonTakesTheWheelOnlyWhileHovered) {
  Control::TextButtonWheelControl button(container_, 10, 10, 80, 24);
  std::vector<std::int32_t> deltas;
  bool allow = true;
  button.onWheel = [&](Control::TextButtonWheelControl&, std::int32_t delta) { deltas.push_back(delta); };
  button.wheelPredicate = [&](Control::TextButtonWheelControl&) { return allow; };
  EXPECT_FALSE(button.isWheelTarget());
  moveTo(120, 120);
  EXPECT_TRUE(button.acceptsWheel);
  EXPECT_TRUE(button.isWheelTarget());
  S::wheel(window(), 120, 120, -240);
  EXPECT_EQ(deltas, std::vector<std::int32_t>{-240});
  allow = false;
  EXPECT_FALSE(button.isWheelTarget());
  moveTo(600, 600);
  EXPECT_FALSE(button.acceptsWheel);
}

TEST_F(ButtonTest, TheClearBoxArmsOnEnterAndClearsOnlyOverTheBox) {
  Control::TextClearButtonControl field(container_, 10, 10, 200, 20);
  int clears = 0;
  field.text = L"search";
  field.onClear = [&] { ++clears; };
  press(150, 120);
  release(150, 120);
  EXPECT_TRUE(field.armed);
  EXPECT_FALSE(field.overBox);
  EXPECT_EQ(clears, 0) << "a press beside the box";
  moveTo(110 + 200 - 20 + 2, 120);
  EXPECT_TRUE(field.overBox);
  EXPECT_EQ(pixel(110 + 200 - 3, 113), styleColor("ButtonBodyHover"));
  press(110 + 200 - 20 + 2, 120);
  release(110 + 200 - 20 + 2, 120);
  EXPECT_EQ(clears, 1);
  EXPECT_FALSE(field.armed);
  // An arming predicate that refuses keeps the box away.
  field.armPredicate = [] { return false; };
  moveTo(600, 600);
  moveTo(150, 120);
  EXPECT_FALSE(field.armed);
}

class Volume : public Component::SliderButtonControl {
 public:
  using SliderButtonControl::SliderButtonControl;
  std::int32_t getSliderValue() override { return value; }
  std::wstring getSliderText() override { return std::to_wstring(value) + L"%"; }
  void setSliderValue(std::int32_t start, std::int32_t delta) override {
    asked.push_back(start + delta);
    value = std::clamp(start + delta, 0, 100);
  }
  std::int32_t value = 50;
  std::vector<std::int32_t> asked;
};

TEST_F(ButtonTest, ASliderButtonAddsOneForEveryTwoPixelsUp) {
  Volume volume(container_, 10, 10, 20, 20);
  press(115, 115);
  S::mouseMove(window(), 115, 115 - 12, S::None, true);  // past the drag threshold
  S::mouseMove(window(), 115, 115 - 5, S::None, true);
  S::mouseMove(window(), 115, 115 + 200, S::None, true);
  release(115, 315);
  EXPECT_EQ(volume.asked, (std::vector<std::int32_t>{56, 52, -50}));
  EXPECT_EQ(volume.value, 0);
}

}  // namespace
