// The colour window on the offscreen main window: the working colour keeps
// its hue through black and grey, each change is one undo step, the wheel's
// pixels and presses, the layout without room for the HSV panel, and the
// palette's cells and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "component/color_setting_component.h"
#include "effect/effect_service.h"
#include "panel_fixture.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/input.h"
#include "system/file_name.h"
#include "system/translate_service.h"
#include "window/menu.h"

namespace {

namespace Ui = Platform::Ui;
using Component::EffectColorSettingComponent;

class ColorWindowTest : public PanelTest::PanelFixture {
 protected:
  ColorWindowTest() {
    Ui::resetDialogScript();
    Effect::EffectService::Get()->palettes.loadPalettes();
    window_ = std::make_unique<EffectColorSettingComponent>();
    show(*window_);
    object_ = place(L"図形", 0, 0, 99);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      Edit::EffectManager::addEffectByName(*object_, L"ぼかし", nullptr);
    }
    edit().setFocusObject(object_);
  }
  ~ColorWindowTest() override { Ui::resetDialogScript(); }
  Effect::EffectItemColor& figureColor() { return dynamic_cast<PanelTest::Figure&>(*object_->effects.front()).color; }
  Undo::UndoService& undo() { return *Undo::UndoService::Get(); }
  std::uint32_t itemRgb() {
    const auto& c = figureColor();
    return static_cast<std::uint32_t>(c.red) << 16 | c.green << 8 | c.blue;
  }
  // A press and release on the wheel at a point of its box.
  void pressWheel(float fx, float fy) {
    Component::EffectColorCircleControl& wheel = window_->wheel;
    const std::int32_t x = wheel.fullRect.x + wheel.left + static_cast<std::int32_t>(wheel.d * fx);
    const std::int32_t y = wheel.fullRect.y + wheel.top + static_cast<std::int32_t>(wheel.d * fy);
    click(x, y);
  }

  // The header's title strip, right of the icon and left of the three
  // buttons, as drawn.
  std::vector<std::uint32_t> titleStrip() {
    Component::EffectColorSettingHeader& header = window_->header;
    const std::int32_t h = window_->itemHeight;
    header.procPaint();
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = header.fullRect.y; y < header.fullRect.y + h; ++y)
      for (std::int32_t x = header.fullRect.x + h + 2; x < header.fullRect.x + header.fullRect.width - 3 * h; ++x)
        pixels.push_back(pixel(x, y));
    return pixels;
  }

  std::unique_ptr<EffectColorSettingComponent> window_;
  std::shared_ptr<Edit::Object> object_;
};

TEST_F(ColorWindowTest, TheFocusedObjectsFirstColourItemIsTheTarget) {
  EXPECT_EQ(window_->target.item, &figureColor());
  EXPECT_EQ(window_->color, (Component::Color4{1, 1, 1, 1}));
  // A first effect without a colour item clears the target, though a later one has one.
  auto text = place(L"テキスト", 2, 0, 99);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    Edit::EffectManager::addEffectByName(*text, L"ぼかし", nullptr);
  }
  edit().setFocusObject(text);
  EXPECT_EQ(window_->target.item, nullptr);
  EXPECT_EQ(window_->header.titleText.text, L"色設定");
  // The header's menu still reaches the later item.
  window_->setTarget(text, &dynamic_cast<PanelTest::Blur&>(*text->effects.back()).edge);
  EXPECT_EQ(window_->header.titleText.text, L"ぼかし [縁色]");
  // An item of another object's chain is refused.
  window_->setTarget(text, &figureColor());
  EXPECT_EQ(window_->target.object, text);
}

TEST_F(ColorWindowTest, TheHeaderShowsWhichItemIsEdited) {
  // inked = the pixels unlike the title strip's background.
  Component::EffectColorSettingHeader& header = window_->header;
  const std::int32_t h = window_->itemHeight;
  const auto inked = [&](const std::vector<std::uint32_t>& pixels) {
    const std::uint32_t background = pixel(header.fullRect.x + h, header.fullRect.y + h / 2);
    return std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != background; });
  };
  ASSERT_GT(header.fullRect.width, 6 * h);
  const auto figure = titleStrip();
  EXPECT_GT(inked(figure), 30) << "the item's label is drawn";
  // Another item's label draws other pixels.
  window_->setTarget(object_, &dynamic_cast<PanelTest::Blur&>(*object_->effects.back()).edge);
  const auto edge = titleStrip();
  EXPECT_GT(inked(edge), 30);
  EXPECT_NE(edge, figure);
}

TEST_F(ColorWindowTest, ItsTitleSpeaksTheInterfacesLanguageBeforeAnyTarget) {
  std::filesystem::create_directories(folders_.appData() / "Language");
  std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / "Language" / "English.tvl2",
                             folders_.appData() / "Language" / "English.tvl2");
  System::ServiceReference<Translate::TranslateService> translation;
  Translate::TranslateService::Get()->language = L"English";
  Translate::TranslateService::Get()->load();
  ASSERT_TRUE(Translate::isActive());
  // A window made in English with nothing focused, as at a first start.
  edit().setFocusObject(nullptr);
  window_.reset();
  window_ = std::make_unique<EffectColorSettingComponent>();
  show(*window_);
  Component::EffectColorSettingHeader& header = window_->header;
  const auto drawn = titleStrip();
  header.titleText.text = L"色設定";
  const auto japanese = titleStrip();
  header.titleText.text = Translate::translate(Translate::Table::Menu, L"色設定");
  ASSERT_NE(header.titleText.text, L"色設定");
  EXPECT_NE(drawn, japanese) << "the Japanese title is not drawn";
  EXPECT_EQ(drawn, titleStrip()) << "the title is the language file's";
}

TEST_F(ColorWindowTest, TheBaseAngleDialogOpensWhereItsMenuWasOpened) {
  // The menu opens at the pointer; the pointer then goes to the item and
  // chooses it there. The one-row dialog appears at the menu's corner.
  Ui::RECT main;
  ASSERT_TRUE(Ui::getWindowRect(service().getWindow(), &main));
  const Ui::POINT origin{main.left + 60, main.top + 70};
  PanelTest::MenuRecorder items;
  window_->addMenuItems(items);
  Window::PopupMenu menu;
  menu.insertItem(L"カラーサークルの基準角度", [&] {
    Ui::setCursorPos(origin.x + 140, origin.y + 90);
    items.run(L"カラーサークルの基準角度");
  });
  Ui::RECT placed{};
  Ui::dialogScript().dialogActions.push_back([&](Ui::HDIALOG d) {
    Ui::getDialogRect(d, &placed);
    Ui::pressEscape(d);
  });
  Ui::dialogScript().menuAnswers.push_back(L"カラーサークルの基準角度");
  Ui::setCursorPos(origin.x, origin.y);
  menu.show();
  EXPECT_EQ(placed.left, origin.x);
  EXPECT_EQ(placed.top, origin.y);
  EXPECT_FALSE(Window::PopupMenu::commandOrigin().has_value());
}

TEST_F(ColorWindowTest, ATargetIsFoundInItsChainAndNamedAfterItsPanel) {
  using Component::EffectItemTarget;
  Effect::EffectItem& edge = dynamic_cast<PanelTest::Blur&>(*object_->effects.back()).edge;
  const EffectItemTarget found = EffectItemTarget::find(object_, &edge);
  EXPECT_EQ(found.effect, object_->effects.back());
  EXPECT_EQ(found.getLabel(), L"ぼかし [縁色]");
  EXPECT_TRUE(EffectItemTarget::find(place(L"図形", 3, 0, 9), &edge).empty()) << "not in that chain";
  EXPECT_TRUE(EffectItemTarget::find(object_, nullptr).empty());
  // An output shares its panel with the input and goes by the input's name.
  const auto output = std::find_if(object_->effects.begin(), object_->effects.end(),
                                   [](const auto& effect) { return effect->kind == Effect::kOutput; });
  ASSERT_NE(output, object_->effects.end());
  EXPECT_EQ(EffectItemTarget::getEffectLabel(object_.get(), **output), L"図形");
  EXPECT_EQ(EffectItemTarget::getEffectLabel(nullptr, **output), L"標準描画");
}

TEST_F(ColorWindowTest, BlackAndGreyKeepTheHueAndSaturation) {
  window_->setHsv(0.25f, 0.5f, 0.75f);
  window_->setColor({0, 0, 0, 1});
  EXPECT_FLOAT_EQ(window_->hue, 0.25f);
  EXPECT_FLOAT_EQ(window_->saturation, 0.5f);
  EXPECT_FLOAT_EQ(window_->value, 0);
  window_->setColor({0.5f, 0.5f, 0.5f, 1});
  EXPECT_FLOAT_EQ(window_->hue, 0.25f);
  EXPECT_FLOAT_EQ(window_->saturation, 0);
  // The same bytes change nothing, not even the stored triple.
  window_->setHsv(0.7f, 0.2f, 0.5f);
  const Component::Color4 same = window_->color;
  window_->setColor({same[0] + 0.001f, same[1], same[2], 1});
  EXPECT_FLOAT_EQ(window_->hue, 0.7f);
  // V to 0 and back to 100 through the slider panel restores the colour's hue.
  window_->setColor({1, 0, 0, 1});
  window_->hsvPanel.changeValue(2, 0);
  window_->hsvPanel.changeValue(2, 100);
  EXPECT_FLOAT_EQ(window_->hue, 0);
  EXPECT_EQ(itemRgb(), 0xFF0000u);
  // Typing 256 into R is clamped by the slider.
  window_->rgbPanel.sliders[0]->setValue(256);
  EXPECT_EQ(window_->rgbPanel.sliders[0]->getValue(), 255);
}

TEST_F(ColorWindowTest, EveryChangeIsOneUndoStep) {
  const auto undoTo = [&](std::uint32_t rgb) {
    undo().undo();
    EXPECT_EQ(itemRgb(), rgb);
  };
  // A typed value.
  window_->rgbPanel.changeValue(1, 0);
  EXPECT_EQ(itemRgb(), 0xFF00FFu);
  // A drag on the square from its top-right corner to its bottom: one step.
  Component::EffectColorCircleControl& wheel = window_->wheel;
  window_->setHsv(0, 1, 1);
  wheel.dragZone = 2;
  window_->beginGesture();
  wheel.applyPoint(wheel.left + wheel.offset + wheel.s - 1, wheel.top + wheel.offset);
  EXPECT_EQ(itemRgb(), 0xFF0000u);
  wheel.applyPoint(wheel.left + wheel.offset + wheel.s - 1, wheel.top + wheel.offset + wheel.s - 1);
  EXPECT_EQ(itemRgb(), 0x000000u) << "the bottom row is black";
  wheel.procCaptureLost();
  undoTo(0xFF00FFu);
  undoTo(0xFFFFFFu);
  EXPECT_FALSE(undo().canUndo());

  // A preview swap: one step, whose undo restores both swatches.
  undo().redo();
  undo().redo();
  window_->updateValue();
  window_->secondColor = {0, 0, 1, 1};
  Component::EffectColorPreviewControl& preview = window_->preview;
  click(preview.fullRect.x + preview.fullRect.width - 2, preview.fullRect.y + preview.fullRect.height - 2);
  EXPECT_EQ(itemRgb(), 0x0000FFu);
  EXPECT_EQ(window_->secondColor, (Component::Color4{0, 0, 0, 1}));
  undo().undo();
  EXPECT_EQ(itemRgb(), 0x000000u);
  EXPECT_EQ(window_->secondColor, (Component::Color4{0, 0, 1, 1}));

  // Without a target nothing is written or recorded.
  window_->clearTarget();
  const bool couldRedo = undo().canRedo();
  window_->rgbPanel.changeValue(0, 10);
  EXPECT_EQ(undo().canRedo(), couldRedo);
  EXPECT_NEAR(window_->color[0], 10 / 255.0f, 1e-6);
}

TEST_F(ColorWindowTest, TheWheelShowsAndTakesHues) {
  Component::EffectColorCircleControl& wheel = window_->wheel;
  ASSERT_GT(wheel.d, 40);
  wheel.updateImage();
  // Straight above the centre, in the middle of the ring: yellow for 60.
  const std::int32_t mid = wheel.d / 2, ringY = wheel.r / 2;
  EXPECT_EQ(wheel.imagePixel(mid, ringY) & 0xFFFFFF00u, 0xFFFF0000u);
  window_->colorCircleAngle = 0;
  wheel.cachedHue = -1;
  wheel.updateImage();
  EXPECT_EQ(wheel.imagePixel(mid, ringY) & 0xFFFFFF00u, 0xFF000000u) << "red on top for 0";
  // The square: white at its top-left, the hue's colour at its top-right, black below.
  EXPECT_EQ(wheel.imagePixel(wheel.offset, wheel.offset), 0xFFFFFFFFu);
  EXPECT_EQ(wheel.imagePixel(wheel.offset + mid - mid, wheel.offset + wheel.s - 1), 0x000000FFu);
  window_->colorCircleAngle = 60;
  wheel.cachedHue = -1;

  // Presses on the ring: above 1/6, below 4/6, right 5/12; on the centre nothing.
  const float ring = (wheel.r / 2.0f) / wheel.d;
  pressWheel(0.5f, ring);
  EXPECT_NEAR(window_->hue, 1 / 6.0, 0.01);
  pressWheel(0.5f, 1 - ring);
  EXPECT_NEAR(window_->hue, 4 / 6.0, 0.01);
  pressWheel(1 - ring, 0.5f);
  EXPECT_NEAR(window_->hue, 5 / 12.0, 0.01);
  wheel.dragZone = 1;
  wheel.applyPoint(wheel.left + wheel.d / 2, wheel.top + wheel.d / 2);
  EXPECT_NEAR(window_->hue, 5 / 12.0, 0.01);
  wheel.dragZone = 0;

  // The painted wheel: the ring's top pixel in yellow on the window.
  wheel.procPaint();
  const std::uint32_t top = pixel(wheel.fullRect.x + wheel.left + mid, wheel.fullRect.y + wheel.top + ringY);
  EXPECT_EQ(top & 0xFFFFFF, 0xFFFF00u);
  // A box of 11 pixels or less shows nothing.
  wheel.anchorRight = wheel.anchorBottom = 11;
  wheel.updatePosition();
  wheel.procMove();
  EXPECT_EQ(wheel.d, 0);
  EXPECT_EQ(wheel.hitZone(5, 5), 0);
}

TEST_F(ColorWindowTest, ANarrowWindowHasNoHsvPanel) {
  window_->bounds = {100, 100, 600, 400};
  window_->procMove();
  EXPECT_GT(window_->hsvPanel.fullRect.width, 0) << "room for both";
  EXPECT_EQ(window_->hsvPanel.fullRect.x + window_->hsvPanel.fullRect.width, 700 - window_->marginWidth);
  window_->bounds = {100, 100, 200, 400};
  window_->procMove();
  EXPECT_EQ(window_->hsvPanel.fullRect.width, 0);
  EXPECT_EQ(window_->rgbPanel.fullRect.x + window_->rgbPanel.fullRect.width,
            window_->bounds.x + window_->bounds.width - window_->marginWidth);
}

TEST_F(ColorWindowTest, PaletteCellsTakeAndStoreColours) {
  Component::EffectColorPaletteControl& palette = window_->palette;
  ASSERT_TRUE(palette.palette);
  EXPECT_EQ(window_->selectPalette, palette.palette->name);
  // A click takes the cell's colour: one undo step.
  palette.hoverIndex = 9;
  const System::RGBA cell = palette.palette->entries[9].color;
  palette.procLButtonDown(0, 0);
  EXPECT_EQ(itemRgb(), static_cast<std::uint32_t>(std::lround(cell.r * 255)) << 16 |
                           static_cast<std::uint32_t>(std::lround(cell.g * 255)) << 8 |
                           static_cast<std::uint32_t>(std::lround(cell.b * 255)));
  undo().undo();
  EXPECT_EQ(itemRgb(), 0xFFFFFFu);

  // Copy cell 1, paste on a named cell 2: the full colour, the name kept.
  palette.palette->entries[1].color = {0.1f, 0.2f, 0.3f, 0.4f};
  palette.palette->entries[2].name = L"Named";
  PanelTest::MenuRecorder one, two;
  palette.fillCellMenu(1, one);
  ASSERT_TRUE(one.run(L"コピー"));
  palette.fillCellMenu(2, two);
  ASSERT_TRUE(two.run(L"貼り付け"));
  EXPECT_EQ(palette.palette->entries[2].color, (System::RGBA{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(palette.palette->entries[2].name, L"Named");
  EXPECT_FALSE(one.state(L"プリセット名を解除")->enabled);
  EXPECT_TRUE(two.state(L"プリセット名を解除")->enabled);
  // The palette's file holds the change.
  std::wstring path = L"%Default%/" + palette.palette->name + L".palette";
  System::FileName::expandVariable(path);
  std::vector<Effect::PaletteEntry> saved;
  ASSERT_TRUE(Effect::PaletteDefine::readPaletteFile(path, saved));
  EXPECT_NEAR(saved[2].color.r, 0.1f, 0.01f);

  // A new palette copies the colours without names; an existing name asks first.
  Ui::dialogScript().dialogActions.push_back([](Ui::HDIALOG d) {
    for (Ui::HCONTROL c : Ui::dialogControls(d))
      if (Ui::getControlClass(c) == L"Edit") Ui::typeText(c, L"mine");
    Ui::pressEnter(d);
  });
  palette.createPalette();
  EXPECT_EQ(window_->selectPalette, L"mine");
  EXPECT_NEAR(palette.palette->entries[2].color.r, 0.1f, 0.01f);
  EXPECT_TRUE(palette.palette->entries[2].name.empty());
  PanelTest::MenuRecorder menu;
  palette.fillPaletteMenu(menu);
  EXPECT_TRUE(menu.state(L"mine")->checked);
}

}  // namespace
