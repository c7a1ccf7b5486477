// The item rows other than numbers: each change lands in the item (and,
// where the row links, in the same item of the other selected objects) as
// exactly one undo step; and the panels' clipboard with its media rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "component/basic_rows.h"
#include "menu/effect_menu.h"
#include "component/number_row.h"
#include "component/select_rows.h"
#include "effect/effect_service.h"
#include "media/direct2d_service.h"
#include "panel_fixture.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "setting_fixture.h"

namespace ComponentTest {
namespace {

class ItemRowsTest : public SettingFixture {
 protected:
  // A focused object, with a second one selected beside it.
  void SetUp() override {
    shown = place(0, 0, 99, {Blur::kName, Glow::kName});
    other = place(1, 0, 99);
    focus(shown);
    scene().selection.add(shown, scene());
    scene().selection.add(other, scene());
  }
  Everything& input(const std::shared_ptr<Edit::Object>& object) { return effectAt<Everything>(*object, 0); }

  std::shared_ptr<Edit::Object> shown, other;
};

TEST_F(ItemRowsTest, CheckRowsToggleFromTheirLabelAndLinkOnlyThePlainCheck) {
  const std::size_t before = undoCount();
  rowAs<Component::EffectItemCheckControl>(input(shown).check).pressHandler();
  EXPECT_TRUE(input(shown).check.value);
  EXPECT_TRUE(input(other).check.value);
  EXPECT_EQ(undoCount(), before + 1);
  rowAs<Component::EffectItemCheckButtonControl>(input(shown).left).pressHandler();
  EXPECT_TRUE(input(shown).left.value);
  EXPECT_FALSE(input(other).left.value) << "a check button changes the shown object only";
  EXPECT_EQ(undoCount(), before + 2);
  undo().undo();
  undo().undo();
  EXPECT_FALSE(input(shown).check.value);
  EXPECT_FALSE(input(other).check.value);
  // Two half-width check buttons share one line.
  const auto& left = *row(input(shown).left);
  const auto& right = *row(input(shown).right);
  EXPECT_EQ(left.fullRect.y, right.fullRect.y);
  EXPECT_EQ(left.fullRect.x + left.fullRect.width, right.fullRect.x);
}

TEST_F(ItemRowsTest, HexTextParsesPairsFromTheirLeadingDigits) {
  struct Case {
    const wchar_t* text;
    bool parsed;
    std::uint8_t r, g, b;
  };
  const Case cases[] = {{L"ff8000", true, 255, 128, 0}, {L" 1z0a0b ", true, 1, 10, 11}, {L"zz0000", false, 0, 0, 0},
                        {L"fff", false, 0, 0, 0},       {L"", false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parsed);
    std::uint8_t rgb[3] = {7, 7, 7};
    EXPECT_EQ(Component::parseHexColor(c.text, rgb), c.parsed);
    if (c.parsed) {
      EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2]}), (std::array{c.r, c.g, c.b}));
    }
  }
}

TEST_F(ItemRowsTest, TypingAColourIsOneStepAndAnEmptyTextUnsetsOnlyOptionalColours) {
  auto& row = rowAs<Component::EffectItemColorControl>(input(shown).color);
  const std::size_t before = undoCount();
  row.hexField.onBegin(row.hexField);
  for (const wchar_t* typed : {L"f", L"ff", L"ff80", L"ff8000"}) row.typed(typed);
  row.hexField.onEnd(row.hexField);
  EXPECT_EQ((std::array{input(shown).color.red, input(shown).color.green, input(shown).color.blue}),
            (std::array<std::uint8_t, 3>{255, 128, 0}));
  EXPECT_EQ(input(other).color.green, 128);
  EXPECT_EQ(undoCount(), before + 1);
  // Clearing a type-7 colour changes nothing; a type-14 one becomes unset.
  row.typed(L"");
  EXPECT_FALSE(input(shown).color.unset);
  auto& optional = rowAs<Component::EffectItemColorControl>(input(shown).optional);
  optional.applyColor(1, 2, 3);
  EXPECT_FALSE(input(shown).optional.unset);
  optional.typed(L"");
  EXPECT_TRUE(input(shown).optional.unset);
  // The swatch of an unset colour is its grey outline only.
  show();
  const auto& swatch = rowAs<Component::EffectItemColorControl>(input(shown).optional).swatch.fullRect;
  EXPECT_EQ(pixel(swatch.x, swatch.y + swatch.height / 2), 0xffa8a8a8u);
}

TEST_F(ItemRowsTest, IntegerSlidersAndStringsWriteWithUndo) {
  auto& count = rowAs<Component::EffectItemIntegerControl>(input(shown).count);
  const std::size_t before = undoCount();
  count.slider.onBegin(count.slider);
  for (double v : {4.0, 7.0, 10.0}) {
    count.slider.setValue(v);
    count.slider.onChange(count.slider);
  }
  count.slider.setValue(25);
  count.slider.onChange(count.slider);
  count.slider.onEnd(count.slider);
  EXPECT_EQ(input(shown).count.value, 10) << "the slider keeps the maximum";
  EXPECT_EQ(input(other).count.value, 3) << "integer rows change the shown object only";
  EXPECT_EQ(undoCount(), before + 1);
  // Each change of the string is its own step.
  auto& name = rowAs<Component::EffectItemStringControl>(input(shown).string);
  for (const wchar_t* text : {L"a", L"ab", L"abc!"}) {
    name.edit.setText(text);
    name.edit.onChange(name.edit);
  }
  EXPECT_EQ(input(shown).string.value, L"abc!");
  EXPECT_EQ(undoCount(), before + 4);
  undo().undo();
  EXPECT_EQ(input(shown).string.value, L"ab");
  // A button runs its click function and records nothing.
  rowAs<Component::EffectItemButtonControl>(input(shown).button).button.onClick(
      rowAs<Component::EffectItemButtonControl>(input(shown).button).button);
  EXPECT_EQ(input(shown).presses, 1);
}

TEST_F(ItemRowsTest, ChoicesAndFilesAreOneStepOnTheShownObject) {
  const std::size_t before = undoCount();
  rowAs<Component::EffectItemSelectControl>(input(shown).select).selectItem(2);
  EXPECT_EQ(input(shown).select.value, 2);
  EXPECT_EQ(rowAs<Component::EffectItemSelectControl>(input(shown).select).choiceButton.text, L"四角");
  rowAs<Component::EffectItemSelectControl>(input(shown).select).selectItem(99);
  EXPECT_EQ(input(shown).select.value, 1) << "an unlisted choice falls back to the first";
  EXPECT_EQ(input(other).select.value, 1);
  auto& file = rowAs<Component::EffectItemFileControl>(input(shown).file);
  file.updateFile(L"/media/clip.mp4");
  EXPECT_EQ(file.pathField.text, L"clip.mp4");
  file.updateFile(L"");
  EXPECT_EQ(file.pathField.text, L"なし");
  EXPECT_EQ(undoCount(), before + 4);
  undo().undo();
  EXPECT_EQ(input(shown).file.path, L"/media/clip.mp4");
}

TEST_F(ItemRowsTest, PresetColoursAreTheNamedPaletteCells) {
  Effect::PaletteManager& palettes = Effect::EffectService::Get()->palettes;
  palettes.loadPalettes();
  Effect::Palette& palette = *palettes.getPaletteList().front()->palette;
  palette.entries[9].color = {0.2f, 0.4f, 0.6f, 1};
  const std::wstring name = L"空色";
  palettes.setEntryName(palette, 9, &name);
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().menuAnswers.push_back(name);
  const std::size_t before = undoCount();
  rowAs<Component::EffectItemColorControl>(input(shown).color).showPresetMenu();
  ASSERT_FALSE(Platform::Ui::dialogScript().menus.empty());
  const std::vector<std::wstring>& listed = Platform::Ui::dialogScript().menus.back();
  EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
  EXPECT_EQ((std::array{input(shown).color.red, input(shown).color.green, input(shown).color.blue}),
            (std::array<std::uint8_t, 3>{51, 102, 153}));
  EXPECT_EQ(undoCount(), before + 1);
  Platform::Ui::resetDialogScript();
}

TEST_F(ItemRowsTest, TheFontMenuMarksExactlyTheCurrentFamily) {
  const std::vector<Media::FontDefine*> fonts = Media::Direct2DService::Get()->fontManager.getSortedFontList();
  ASSERT_GE(fonts.size(), 2u);
  const std::wstring family = fonts[1]->name;
  std::wstring chosen;
  PanelTest::MenuRecorder menu;
  Menu::addFontMenuItems(menu, [&](Media::FontDefine* font) { chosen = font->name; }, family);
  ASSERT_NE(menu.state(fonts[1]->getDisplayName()), nullptr);
  EXPECT_TRUE(menu.state(fonts[1]->getDisplayName())->checked);
  EXPECT_FALSE(menu.state(fonts[0]->getDisplayName())->checked);
  EXPECT_TRUE(menu.run(fonts[0]->getDisplayName()));
  EXPECT_EQ(chosen, fonts[0]->name);
  // Letter case counts: nothing is marked.
  std::wstring upper = family;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  if (upper != family) {
    PanelTest::MenuRecorder other;
    Menu::addFontMenuItems(other, [](Media::FontDefine*) {}, upper);
    for (const auto& entry : other.entries) EXPECT_FALSE(entry.state.checked) << entry.text;
  }
}

TEST_F(ItemRowsTest, HoveringTheFileRowsPathShowsTheRowsTooltip) {
  auto& file = rowAs<Component::EffectItemFileControl>(input(shown).file);
  int hovered = 0;
  file.hoverHandler = [&hovered] { ++hovered; };
  file.pathField.procMouseHover();
  EXPECT_EQ(hovered, 1);
}

TEST_F(ItemRowsTest, AnEffectShowsItsNumbersItsOwnWayAndAddsAnIconAndAMenuToItsFileRow) {
  Component::EffectSetting& panel = *window().panels[0];
  // Shown and typed in tenths of the stored unit.
  window().setNumberDisplay(
      panel, input(shown).x, [](const double& v, const bool&) { return v * 10; },
      [](const double& v, const bool&) { return v / 10; }, 1);
  auto& x = rowAs<Component::EffectItemNumberControl>(input(shown).x);
  input(shown).x.values[0] = 15;  // 1.5
  x.updateValue();
  EXPECT_EQ(x.startSlider.text, L"15");
  x.startSlider.applyEditText(L"20", 0);
  EXPECT_EQ(input(shown).x.values[0], 20) << "20 shown is 2.0 stored";
  // The file row's name gets the effect's icon and command.
  int ran = 0;
  window().addFileRowIcon(panel, input(shown).file, L"YUVの設定", [&ran] { ++ran; });
  auto& file = rowAs<Component::EffectItemFileControl>(input(shown).file);
  ASSERT_NE(file.nameButton.iconControl, nullptr);
  file.nameButton.iconControl->procLButtonDown(0, 0);
  EXPECT_EQ(ran, 1);
  // The effect's menu: sub-menus, marks, a greyed sub-menu.
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().menuAnswers.push_back(L"Full");
  int full = 0;
  window().showPopupMenu({{L"YUV色空間", {}, false, true, {{L"自動", [] {}, true}}},
                          {L"YUVレンジ", {}, false, true, {{L"Limited", [] {}, true}, {L"Full", [&full] { ++full; }}}}});
  ASSERT_FALSE(Platform::Ui::dialogScript().menus.empty());
  EXPECT_EQ(Platform::Ui::dialogScript().menus.back(),
            (std::vector<std::wstring>{L"YUV色空間", L"  自動", L"YUVレンジ", L"  Limited", L"  Full"}));
  EXPECT_EQ(full, 1);
  Platform::Ui::resetDialogScript();
}

TEST_F(ItemRowsTest, PasteKeepsTheMediaRuleAndCopyTakesTheValuesOfItsMoment) {
  const auto target = place(2, 0, 99);
  auto* blurPanel = window().panels[1].get();
  effectAt<Blur>(*shown, 2).range.values[0] = 9;
  blurPanel->copyEffect();
  effectAt<Blur>(*shown, 2).range.values[0] = 1;
  ASSERT_EQ(window().clipboard.size(), 1u);
  // An audio filter in the clipboard is skipped on a video object.
  Effect::EffectService& registry = *Effect::EffectService::Get();
  window().clipboard.push_back(registry.findEffect(Echo::kName).createEffect());
  focus(target);
  const std::size_t before = undoCount();
  window().panels[0]->pasteEffect();
  ASSERT_EQ(target->effects.size(), 3u);
  EXPECT_EQ(target->effects[2]->name, std::wstring(Blur::kName));
  EXPECT_EQ(effectAt<Blur>(*target, 2).range.values[0], 9);
  EXPECT_EQ(undoCount(), before + 1);
  // The first panel cannot be cut; cutting the rest removes the filters.
  focus(shown);
  window().panels[0]->cutAfterEffect();
  EXPECT_EQ(shown->effects.size(), 4u);
  window().panels[1]->cutAfterEffect();
  EXPECT_EQ(shown->effects.size(), 2u);
  EXPECT_EQ(window().clipboard.size(), 2u);
}

}  // namespace
}  // namespace ComponentTest
