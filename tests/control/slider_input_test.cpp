// The slider input on the offscreen main window: formatting of the integer
// value, range and clamping, the drag steps, typing into its edit box, its
// buttons and the owner's begin, change and end callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/slider_input.h"
#include "input_fixture.h"
#include "system/setting_service.h"
#include "window/shortcut_manager.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Control::SliderInputControl;

class Panel : public Window::WindowControl {
 public:
  using WindowControl::WindowControl;
  void procPaint() override {}
};

// A slider of 300 x 20 at (110, 110): buttons of 10 at both ends, the drag
// area from 120 to 400.
class SliderTest : public WindowTest::InputFixture {
 protected:
  SliderTest() {
    SliderInputControl::dragSettings = {};
    slider_ = std::make_unique<SliderInputControl>(panel_, 0, 0, 0);
    slider_->onChange = [this](SliderInputControl&) { log_.push_back("change " + std::to_string(slider_->value)); };
    slider_->onBegin = [this](SliderInputControl&) { log_.push_back("begin"); };
    slider_->onEnd = [this](SliderInputControl&) { log_.push_back("end"); };
  }
  ~SliderTest() override { slider_.reset(); }

  SliderInputControl& slider() { return *slider_; }
  void moveTo(std::int32_t x, std::int32_t y, bool held = false) { S::mouseMove(window(), x, y, S::None, held); }
  void press(std::int32_t x, std::int32_t y) {
    moveTo(x, y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, x, y);
  }
  void release(std::int32_t x, std::int32_t y) { S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x, y); }
  // A drag of dx pixels from the middle of the area, past the threshold first.
  void drag(std::int32_t dx, std::uint32_t modifiers = S::None) {
    S::mouseMove(window(), 260, 120, modifiers);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, 260, 120, modifiers);
    S::mouseMove(window(), 260 + 20, 120, modifiers, true);
    S::mouseMove(window(), 260 + dx, 120, modifiers, true);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 260 + dx, 120, modifiers);
  }
  void key(std::uint32_t vk, const std::u16string& typed = u"") {
    S::keyPress(window(), vk, typed);
    S::keyRelease(window(), vk);
    S::flushInput();
  }

  Window::Rect host_{100, 100, 400, 200};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  Panel panel_{container_, 10, 10, 300, 20};
  std::unique_ptr<SliderInputControl> slider_;
};

TEST_F(SliderTest, RangesSetScaleDecimalsAndTheShownText) {
  struct Case {
    double d, lo, hi, step, value;
    std::int32_t scale, decimals, units;
    std::wstring text;
  };
  const Case cases[] = {
      {1.0, 0.0, 100.0, 0.01, 1.0, 100, 2, 100, L"1.00"},
      {0, -5, 5, 1, -3, 1, 0, -3, L"-3"},
      {0, -5, 5, 0.001, 0.005, 1000, 3, 5, L"0.005"},
      {0, -5, 5, 0.01, 0.05, 100, 2, 5, L"0.05"},
      {0, -5, 5, 0.01, -1.5, 100, 2, -150, L"-1.50"},
      {0, 0, 10, 0.5, 1.5, 2, 0, 3, L"3"},
      {0, 0, 10, 0.1, 99, 10, 1, 100, L"10.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.value));
    slider().setRange(c.d, c.lo, c.hi, c.step);
    log_.clear();
    slider().setValue(c.value);
    EXPECT_EQ(slider().scale, c.scale);
    EXPECT_EQ(slider().decimals, c.decimals);
    EXPECT_EQ(slider().value, c.units);
    EXPECT_EQ(slider().text, c.text);
    EXPECT_TRUE(log_.empty()) << "setValue tells nobody";
  }
  slider().setRange(1.0, 0.0, 100.0, 0.01);
  EXPECT_EQ(slider().minimum, 0);
  EXPECT_EQ(slider().maximum, 10000);
  EXPECT_DOUBLE_EQ(slider().getValue(), 1.0);

  slider().zeroLabel = L"auto";
  slider().setValue(0);
  EXPECT_EQ(slider().text, L"");

  // Steps that would leave no unit count in whole units.
  for (const double step : {0.0, -1.0, 3.0}) {
    SCOPED_TRACE(step);
    slider().setRange(0, 0, 10, step);
    EXPECT_EQ(slider().scale, 1);
    slider().setValue(4);
    EXPECT_DOUBLE_EQ(slider().getValue(), 4.0);
  }
}

TEST_F(SliderTest, ADisplayConversionMapsTheStoredValue) {
  slider().toDisplay = [](const double& v, const bool&) { return v * 100; };
  slider().fromDisplay = [](const double& v, const bool&) { return v / 100; };
  slider().conversionStep = 0.1;
  slider().hasConversion = true;
  slider().setRange(0.5, 0, 1, 0.001);
  EXPECT_EQ(slider().maximum, 1000);
  EXPECT_EQ(slider().text, L"50.0");
  EXPECT_DOUBLE_EQ(slider().getValue(), 0.5);
}

TEST_F(SliderTest, DragsMoveInCoarseStepsAndFineStepsWithShift) {
  SliderInputControl::dragSettings.moveMode = 0;
  slider().setRange(0, -100, 100, 0.01);
  EXPECT_FLOAT_EQ(slider().unitsPerPixel, 100);
  EXPECT_EQ(slider().coarseStep, 100);
  EXPECT_EQ(slider().fineStep, 10);
  drag(3);
  EXPECT_EQ(slider().text, L"3.00");
  EXPECT_EQ(log_.front(), "begin");
  EXPECT_EQ(log_.back(), "end");
  log_.clear();
  drag(3, S::Shift);
  EXPECT_EQ(slider().text, L"3.30");
  EXPECT_EQ(log_, (std::vector<std::string>{"begin", "change 500", "change 330", "end"}));
  drag(-400);
  EXPECT_EQ(slider().value, -10000) << "clamped";
}

TEST_F(SliderTest, StepsFollowTheMoveMode) {
  struct Case {
    std::int32_t mode, ratio;
    float unitsPerPixel;
    std::int32_t coarse, fine;
  };
  // Scale 1000 over 0..2000; the screen is 1920 wide, the area 280.
  for (const Case& c : {Case{0, 100, 1000, 1000, 50}, Case{1, 100, 2000.0f / 1920, 1, 1},
                        Case{2, 50, 2000.0f / 300 / 2, 2, 1}}) {
    SCOPED_TRACE(c.mode);
    SliderInputControl::dragSettings.moveMode = c.mode;
    SliderInputControl::dragSettings.moveRatio = c.ratio;
    slider().setRange(0, 0, 2, 0.001);
    EXPECT_FLOAT_EQ(slider().unitsPerPixel, c.unitsPerPixel);
    EXPECT_EQ(slider().coarseStep, c.coarse);
    EXPECT_EQ(slider().fineStep, c.fine);
  }
}

TEST_F(SliderTest, AClickWithoutDragOpensTheEditAndTypingSetsTheValue) {
  slider().setRange(1, 0, 10, 0.1);
  press(260, 120);
  release(260, 120);
  ASSERT_TRUE(slider_->visible);
  EXPECT_EQ(mouse().focus != nullptr, true);
  log_.clear();
  key(Ui::VK_BACK, u"\b");  // the whole text was selected
  EXPECT_EQ(slider().value, 10) << "an empty text is the default";
  for (const char16_t c : std::u16string(u"2.5")) key(0, std::u16string(1, c));
  EXPECT_EQ(slider().value, 25);
  EXPECT_EQ(log_.front(), "begin");
  key(Ui::VK_RETURN);
  EXPECT_EQ(mouse().focus, nullptr) << "Enter ends edit mode";
  EXPECT_EQ(log_.back(), "end");

  slider().applyEditText(L"-", 0);
  EXPECT_EQ(slider().value, 25) << "no number leaves the value";
  slider().applyEditText(L"1e99", 0);
  EXPECT_EQ(slider().value, 100) << "huge numbers clamp";
  slider().applyEditText(L"3", -1);
  EXPECT_EQ(slider().value, 29);
}

TEST_F(SliderTest, ButtonsStepByOneUnitAndHideWhenTheTextWouldNotFit) {
  slider().setRange(0, 0, 1, 0.5);
  press(115, 120);  // plus at the right end is at 400..410
  release(115, 120);
  EXPECT_EQ(slider().value, 0) << "minus at the minimum";
  press(405, 120);
  release(405, 120);
  press(405, 120);
  release(405, 120);
  press(405, 120);
  release(405, 120);
  EXPECT_EQ(slider().value, 2);
  EXPECT_EQ(log_, (std::vector<std::string>{"begin", "end", "begin", "change 1", "end", "begin", "change 2", "end",
                                            "begin", "end"}))
      << "at the maximum: no change callback";

  // 60 wide and 20 high with text of 50: 60 < 50 + 2 x 10.
  Panel narrow(container_, 10, 50, 60, 20);
  SliderInputControl small(narrow, 0, 0, 0);
  small.minimumTextWidth = 50;
  small.procMove();
  EXPECT_FALSE(small.buttonsShown());
  small.forceButtons = true;
  small.procMove();
  EXPECT_TRUE(small.buttonsShown());
  small.forceButtons = false;
  small.minimumTextWidth = 40;
  small.procMove();
  EXPECT_TRUE(small.buttonsShown());
  small.hideButtons = true;
  small.procMove();
  EXPECT_FALSE(small.buttonsShown());
}

// A key command pressed while the slider is held ends the press as its
// release would: the owner hears the end of its group before the command
// runs, and nothing more at the release.
TEST_F(SliderTest, AShortcutDuringAPressEndsItsGroupBeforeTheCommand) {
  System::acquire<Window::ShortcutManager>();
  Window::ShortcutManager::Get()->registerCommand(L"test", 'K', [this] { log_.push_back("command"); });
  SliderInputControl::dragSettings.moveMode = 0;
  // No repeat of the button comes before the key, however slow the machine.
  Setting::SettingService::Get()->keyRepeatDelay = 3600000;
  slider().setRange(0, -100, 100, 1);
  struct Case {
    const char* name;
    std::int32_t x, move;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a drag", 260, 30, {"begin", "change 10", "change 30", "end", "command"}},
      {"a press under the threshold", 260, 0, {"begin", "end", "command"}},
      {"the plus button held", 405, 0, {"begin", "change 31", "end", "command"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(c.x, 120);
    if (c.move != 0) {
      moveTo(c.x + 10, 120, true);
      moveTo(c.x + c.move, 120, true);
    }
    key('K');
    EXPECT_EQ(log_, c.log);
    log_.clear();
    moveTo(c.x + c.move + 40, 120, true);
    release(c.x + c.move + 40, 120);
    key('K');
    EXPECT_EQ(log_, (std::vector<std::string>{"command"})) << "the press came back";
    log_.clear();
    advance(1000);
  }
  System::release<Window::ShortcutManager>();
}

TEST_F(SliderTest, TheDragAreaPaintsItsEdgeMarksAndPositionCursor) {
  slider().setRange(0, 0, 10, 1);
  slider().startMark = slider().endMark = true;
  slider().showPosition = true;
  moveTo(600, 600);
  slider().procPaint();
  const std::uint32_t border = WindowTest::styleColor("Border"), body = WindowTest::styleColor("ButtonBody");
  EXPECT_EQ(pixel(120, 112), border);
  EXPECT_EQ(pixel(122, 112), body);
  EXPECT_EQ(pixel(123, 112), border);
  EXPECT_EQ(pixel(399, 112), border);
  EXPECT_EQ(pixel(398, 112), border);
  EXPECT_EQ(pixel(397, 112), body);
  EXPECT_EQ(pixel(396, 112), border);
  // Hovered: no marks, the value cursor at the value's place (0: the left end).
  moveTo(300, 120);
  EXPECT_EQ(pixel(121, 112), WindowTest::styleColor("SliderCursor"));
  EXPECT_EQ(pixel(399, 112), WindowTest::styleColor("ButtonBodyHover"));
}

}  // namespace
