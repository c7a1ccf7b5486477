// The object settings window: section positions, panels and rows of the
// focus object, the number row's write-back with undo, linked edits of the
// other selected objects, scrolling and the reorder of filters by drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "component/number_row.h"
#include "dialog/dialog_template.h"
#include "dialog/installed_ui.h"
#include "edit/edit_command.h"
#include "edit/neighbours.h"
#include "menu/effect_menu.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/message_box.h"
#include "platform/ui/synthetic_input.h"
#include "recording_menu.h"
#include "setting_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "window/shortcut_manager.h"
#include "window/window_service.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;

TEST(SectionPosition, IndexTableFollowsTheViewMode) {
  Effect::ObjectTiming three;
  three.start = 0;
  three.end = 29;
  three.boundaries = {10, 20};
  Effect::ObjectTiming plain;
  plain.start = 0;
  plain.end = 99;
  struct Case {
    const Effect::ObjectTiming* object;
    std::int32_t frame, mode, section, point;
  };
  const Case cases[] = {
      {&three, 4, 0, 0, 0},  {&three, 6, 0, 1, 1},  {&three, 6, 1, 1, 1},  {&three, 6, 2, 0, 1},
      {&three, 10, 0, 1, 1}, {&three, 10, 2, 1, 1}, {&three, 26, 0, 3, 3}, {&three, 26, 2, 2, 3},
      {&plain, 0, 0, 0, 0},  {&plain, 49, 0, 0, 0}, {&plain, 50, 0, 1, 1}, {&plain, 50, 1, 1, 1},
      {&plain, 50, 2, 0, 1}, {&plain, 99, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " mode " << c.mode);
    const Component::SectionPosition p = Component::findSectionPosition(*c.object, c.frame, c.mode);
    EXPECT_EQ(p.count, static_cast<std::int32_t>(c.object->boundaries.size()) + 1);
    EXPECT_EQ(p.section, c.section);
    EXPECT_EQ(p.point, c.point);
  }
}

using SettingWindowTest = SettingFixture;

// The hand on a control: pressed in the middle of its rectangle, moved
// with the button held in four steps to dx pixels right of the press, and
// released there.
struct Hand {
  Hand(Platform::Ui::HWND window, const Window::Rect& r)
      : main(window), x(r.x + r.width / 2), y(r.y + r.height / 2) {
    S::mouseMove(main, x, y);
    S::mousePress(main, Platform::Ui::WM_LBUTTONDOWN, x, y);
  }
  void moveTo(std::int32_t dx) {
    for (std::int32_t step = 1; step <= 4; ++step) S::mouseMove(main, x + at + (dx - at) * step / 4, y, S::None, true);
    at = dx;
    S::flushInput();
  }
  void release() {
    S::mouseRelease(main, Platform::Ui::WM_LBUTTONDOWN, x + at, y);
    S::flushInput();
  }
  Platform::Ui::HWND main;
  std::int32_t x, y, at = 0;
};

// A press moved dx pixels to the right and released; a click when dx is 0.
void pressAcross(Platform::Ui::HWND main, const Window::Rect& r, std::int32_t dx) {
  Hand hand(main, r);
  if (dx != 0) hand.moveTo(dx);
  hand.release();
}

// A translucent style colour drawn over an opaque one.
std::uint32_t over(const char* top, const char* bottom) {
  const std::uint32_t a = WindowTest::styleColor(top), b = WindowTest::styleColor(bottom);
  const double alpha = (a >> 24) / 255.0;
  std::uint32_t result = 0xff000000;
  for (int shift : {16, 8, 0}) {
    const double value = (a >> shift & 0xff) + (b >> shift & 0xff) * (1 - alpha);
    result |= static_cast<std::uint32_t>(value + 0.5) << shift;
  }
  return result;
}

TEST_F(SettingWindowTest, OnePanelPerEffectAndOneRowPerItem) {
  const auto object = place(0, 0, 99, {Blur::kName, Glow::kName});
  focus(object);
  ASSERT_EQ(window().object, object);
  ASSERT_EQ(window().panels.size(), 3u);
  // The input shares its panel with its output, whose rows come first.
  const auto& first = *window().panels[0];
  EXPECT_EQ(first.effect, object->effects[0]);
  EXPECT_EQ(first.second, object->effects[1]);
  EXPECT_EQ(first.rows.front()->getItem(), &effectAt<Output>(*object, 1).zoom);
  EXPECT_EQ(window().panels[1]->effect, object->effects[2]);
  EXPECT_EQ(window().panels[2]->effect, object->effects[3]);
  auto& input = effectAt<Everything>(*object, 0);
  EXPECT_NE(dynamic_cast<Component::EffectItemNumberControl*>(row(input.x)), nullptr);
  // Panels stack without gaps; the window's total is their sum.
  std::int32_t y = window().panels[0]->fullRect.y, total = 0;
  for (const auto& panel : window().panels) {
    EXPECT_EQ(panel->fullRect.y, y);
    y += panel->fullRect.height;
    total += panel->fullRect.height;
  }
  EXPECT_EQ(window().totalHeight, total);
  if (std::getenv("TAVREN_SHOT") != nullptr) dump(std::getenv("TAVREN_SHOT"));
  // The panel draws the translucent "Grouping" over "Background", under
  // its 2-pixel separator in "Background".
  const auto& blur = *window().panels[1];
  const std::int32_t x = blur.fullRect.x + blur.fullRect.width / 2;
  EXPECT_EQ(pixel(x, blur.fullRect.y + blur.fullRect.height - 1), over("Grouping", "Background"));
  EXPECT_EQ(pixel(x, blur.fullRect.y), WindowTest::styleColor("Background"));
  // Painting again gives the same colour.
  window().procPaint();
  EXPECT_EQ(pixel(x, blur.fullRect.y + blur.fullRect.height - 1), over("Grouping", "Background"));
  // Focusing nothing empties the window.
  focus(nullptr);
  EXPECT_TRUE(window().panels.empty());
  EXPECT_FALSE(window().header->addButton.enabled);
}

TEST_F(SettingWindowTest, SliderDragIsOneUndoStepOnEveryLinkedObject) {
  const auto shown = place(0, 0, 99);
  const auto other = place(1, 0, 99);
  const auto stranger = place(2, 0, 99, {Blur::kName});
  focus(shown);
  for (const auto& object : {shown, other, stranger}) scene().selection.add(object, scene());
  auto& row = rowAs<Component::EffectItemNumberControl>(effectAt<Everything>(*shown, 0).x);
  const std::size_t before = undoCount();
  row.startSlider.onBegin(row.startSlider);
  for (double value : {1.0, 2.5, 12.34}) {
    row.startSlider.setValue(value);
    row.startSlider.onChange(row.startSlider);
  }
  row.startSlider.onEnd(row.startSlider);
  // A step of 0.1 stores tenths: 12.34 rounds to 123.
  EXPECT_EQ(effectAt<Everything>(*shown, 0).x.values[0], 123);
  EXPECT_EQ(effectAt<Everything>(*other, 0).x.values[0], 123);
  EXPECT_EQ(undoCount(), before + 1);
  undo().undo();
  EXPECT_EQ(effectAt<Everything>(*shown, 0).x.values[0], 0);
  EXPECT_EQ(effectAt<Everything>(*other, 0).x.values[0], 0);
  auto& rebuilt = rowAs<Component::EffectItemNumberControl>(effectAt<Everything>(*shown, 0).x);
  EXPECT_EQ(rebuilt.startSlider.getValue(), 0.0);
}

// A key command pressed in the middle of a drag ends the drag as its
// release would, before the command runs: the drag's value is in its one
// undo step and the project counts as changed, so a save writes it and
// Undo takes the whole drag back, even as it rebuilds the row under the
// hand; the release then changes nothing.
TEST_F(SettingWindowTest, AKeyInTheMiddleOfADragEndsItWholeBeforeItsCommand) {
  const System::ServiceReference<Window::ShortcutManager> shortcuts;
  const auto object = place(0, 0, 99, {Blur::kName, Glow::kName});
  focus(object);
  auto& x = effectAt<Everything>(*object, 0).x;
  const auto blur = object->effects[2];
  struct Seen {
    bool recording, modified;
    std::size_t steps;
    std::int32_t x;
    std::shared_ptr<Effect::EffectBase> second;
  };
  std::optional<Seen> seen;
  Window::ShortcutManager::Get()->registerCommand(L"test", 'K', [&] {
    seen = Seen{undo().recording, undo().modified, undoCount(), x.values[0], object->effects[2]};
    undo().undo();
  });
  struct Case {
    const char* name;
    std::function<Window::Rect()> grip;
    std::int32_t dx, dy;
  };
  const Case cases[] = {
      {"the X row's slider", [&] { return rowAs<Component::EffectItemNumberControl>(x).startSlider.fullRect; }, 40, 0},
      {"a filter's panel", [&] { return window().panels[1]->header.title.fullRect; }, 0,
       window().panels[2]->fullRect.height / 2 + 6},
  };
  const Platform::Ui::HWND main = service().getWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    undo().modified = false;
    seen.reset();
    const std::size_t before = undoCount();
    const Window::Rect r = c.grip();
    const std::int32_t px = r.x + r.width / 2, py = r.y + r.height / 2;
    S::mouseMove(main, px, py);
    S::mousePress(main, Platform::Ui::WM_LBUTTONDOWN, px, py);
    for (std::int32_t step = 1; step <= 4; ++step)
      S::mouseMove(main, px + c.dx * step / 4, py + c.dy * step / 4, S::None, true);
    S::keyPress(main, 'K');
    S::flushInput();
    ASSERT_TRUE(seen.has_value()) << "the command did not run";
    EXPECT_FALSE(seen->recording);
    EXPECT_TRUE(seen->modified);
    EXPECT_EQ(seen->steps, before + 1);
    EXPECT_TRUE(seen->x != 0 || seen->second != blur) << "the drag changed nothing";
    EXPECT_EQ(x.values[0], 0) << "undo took back part of the drag";
    EXPECT_EQ(object->effects[2], blur);
    S::mouseMove(main, px + c.dx + 30, py + c.dy + 30, S::None, true);
    S::mouseRelease(main, Platform::Ui::WM_LBUTTONDOWN, px + c.dx + 30, py + c.dy + 30);
    S::flushInput();
    EXPECT_EQ(undoCount(), before);
    EXPECT_EQ(x.values[0], 0);
    EXPECT_EQ(object->effects[2], blur);
    EXPECT_FALSE(undo().recording);
  }
}

// A row whose slider the hand holds goes (the panels rebuilt, as for
// another object shown), its window is hidden, a box opens, a project is
// about to be opened or the program ends: the drag ends as its release
// would, its value written in one undo step and the project changed, and
// a command is no longer refused for an open group; the later release
// changes nothing, and Undo takes the whole drag back.
TEST_F(SettingWindowTest, EveryOtherEndOfAPressEndsItsDragWhole) {
  const auto object = place(0, 0, 99);
  focus(object);
  auto& x = effectAt<Everything>(*object, 0).x;
  struct Case {
    const char* name;
    std::function<void()> away, back;
  };
  // What asks of the user interface does it through the program's own.
  const System::Installer ui(Edit::neighbours().ui, Dialog::commandDialogs());
  const Platform::Ui::HWND main = service().getWindow();
  const Case cases[] = {
      {"the panels rebuilt", [&] { window().rebuildPanels(); }, [] {}},
      {"the window hidden", [&] { window().setVisible(false); }, [&] { window().setVisible(true); }},
      {"a box opened", [&] { Platform::Ui::messageBox(main, L"box", L"box", Platform::Ui::MB_OK); }, [] {}},
      {"a project about to be opened", [&] { edit().confirmDiscardProject(); }, [] {}},
      {"the program's end", [&] { edit().onApplicationExit(); }, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    undo().modified = false;
    const std::size_t before = undoCount();
    const Window::Rect r = rowAs<Component::EffectItemNumberControl>(x).startSlider.fullRect;
    const std::int32_t px = r.x + r.width / 2, py = r.y + r.height / 2;
    S::mouseMove(main, px, py);
    S::mousePress(main, Platform::Ui::WM_LBUTTONDOWN, px, py);
    for (std::int32_t step = 1; step <= 4; ++step) S::mouseMove(main, px + 10 * step, py, S::None, true);
    S::flushInput();
    ASSERT_TRUE(undo().recording) << "the drag opened no group";
    const std::int32_t dragged = x.values[0];
    ASSERT_NE(dragged, 0) << "the drag changed nothing";
    c.away();
    EXPECT_FALSE(undo().recording) << "the group stayed open";
    EXPECT_TRUE(undo().modified);
    EXPECT_EQ(undoCount(), before + 1);
    S::mouseMove(main, px + 60, py, S::None, true);
    S::mouseRelease(main, Platform::Ui::WM_LBUTTONDOWN, px + 60, py);
    S::flushInput();
    EXPECT_EQ(x.values[0], dragged) << "a move after the end changed the value";
    EXPECT_EQ(undoCount(), before + 1);
    c.back();
    undo().undo();
    EXPECT_EQ(x.values[0], 0) << "undo did not take back the whole drag";
  }
}

// A section that records while the hand holds a slider (an effect fitting
// its object's length, an object placed as an alias file is loaded) is a
// step of its own: the drag's moves before and after it stay one step,
// which goes back first and comes again last, and the section's change is
// kept apart.
TEST_F(SettingWindowTest, ASectionThatRecordsInTheMiddleOfADragIsAStepApart) {
  const auto object = place(0, 0, 99);
  focus(object);
  auto& x = effectAt<Everything>(*object, 0).x;
  struct Case {
    const char* name;
    std::function<void(Edit::UpdateSection&)> edit;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"the object's length fitted",
       [&](Edit::UpdateSection& section) {
         undo().pushObjectUndoUpdate(object);
         section.getScene().setObjectLength(*object, 50, false);
       },
       [&] { return object->end == 49; }},
      {"an object placed",
       [&](Edit::UpdateSection& section) {
         undo().pushObjectUndoCreate(section.getScene().createObject(Everything::kName, 5, 0, 9));
       },
       [&] { return scene().getLayerObjectList(5).objects.size() == 1; }},
  };
  const Platform::Ui::HWND main = service().getWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = undoCount();
    const std::int32_t start = x.values[0];
    Hand hand(main, rowAs<Component::EffectItemNumberControl>(x).startSlider.fullRect);
    hand.moveTo(20);
    const std::int32_t held = x.values[0];
    ASSERT_NE(held, start) << "the drag changed nothing";
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = true;
      section.recordUndo();
      c.edit(section);
    }
    ASSERT_TRUE(c.done());
    EXPECT_TRUE(undo().recording) << "the section ended the drag's group";
    hand.moveTo(60);
    hand.release();
    const std::int32_t released = x.values[0];
    ASSERT_NE(released, held) << "the moves after the section changed nothing";
    EXPECT_EQ(undoCount(), before + 2);
    undo().undo();
    EXPECT_EQ(x.values[0], start) << "the first undo did not take the whole drag back";
    EXPECT_TRUE(c.done());
    undo().undo();
    EXPECT_EQ(x.values[0], start);
    EXPECT_FALSE(c.done());
    undo().redo();
    EXPECT_EQ(x.values[0], start);
    EXPECT_TRUE(c.done());
    undo().redo();
    EXPECT_EQ(x.values[0], released) << "redo did not bring the whole drag back";
    EXPECT_TRUE(c.done());
  }
}

// A value typed into a slider's box records until the box loses the focus
// (here it never does). A project that takes the place of its own, after
// the question, ends that group with it: the first drag in the new project
// is its one step, with nothing of the old project's.
TEST_F(SettingWindowTest, ATypedValuesGroupEndsWithItsProject) {
  namespace Ui = Platform::Ui;
  const System::Installer ui(Edit::neighbours().ui, Dialog::commandDialogs());
  const TestSupport::TempDir dir;
  const std::wstring saved = (dir.path() / "saved.tvp2").wstring();
  ASSERT_TRUE(edit().saveProject(saved, true));
  struct Case {
    const char* name;
    std::function<bool()> replace;
  };
  const Case cases[] = {
      {"a new project",
       [&] {
         Ui::dialogScript().dialogActions.push_back(
             [](Ui::HDIALOG d) { Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId)); });
         return edit().createProject();
       }},
      {"a project opened", [&] { return edit().loadProject(saved, true, true); }},
  };
  const Ui::HWND main = service().getWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ui::resetDialogScript();
    const auto typedInto = place(0, 0, 99);
    focus(typedInto);
    auto& typed = effectAt<Everything>(*typedInto, 0).x;
    pressAcross(main, rowAs<Component::EffectItemNumberControl>(typed).startSlider.fullRect, 0);
    S::keyPress(main, '5', u"5");
    S::flushInput();
    ASSERT_EQ(typed.values[0], 50) << "the typed value was not written";
    ASSERT_TRUE(undo().recording) << "the box lost the focus";
    Ui::dialogScript().boxAnswers.push_back(Ui::IDOK);
    ASSERT_TRUE(c.replace());
    EXPECT_EQ(Ui::dialogScript().boxes.size(), 1u) << "the typed value was not counted as unsaved work";
    EXPECT_FALSE(undo().recording) << "the group outlived its project";
    const auto dragged = place(0, 0, 99);
    focus(dragged);
    auto& x = effectAt<Everything>(*dragged, 0).x;
    pressAcross(main, rowAs<Component::EffectItemNumberControl>(x).startSlider.fullRect, 40);
    ASSERT_NE(x.values[0], 0) << "the drag changed nothing";
    EXPECT_EQ(undoCount(), 1u) << "the old project's group came into the new one";
    undo().undo();
    EXPECT_EQ(x.values[0], 0);
    EXPECT_FALSE(undo().canUndo());
  }
  Ui::resetDialogScript();
}

TEST_F(SettingWindowTest, PairModeShowsSectionStartAndEnd) {
  const auto object = place(0, 0, 29);
  object->boundaries = {10};
  auto& x = effectAt<Everything>(*object, 0).x;
  x.setMovement(&Effect::findMovement(L"直線移動"));
  x.resizeValues(3);
  x.values = {10, 20, 30};
  window().options.sectionViewMode = 2;
  edit().setCurrentFrame(15);
  focus(object);
  auto& row = rowAs<Component::EffectItemNumberControl>(x);
  EXPECT_TRUE(row.isPairMode());
  EXPECT_EQ(row.sectionIndex, 1);
  EXPECT_DOUBLE_EQ(row.startSlider.getValue(), 2.0);
  EXPECT_DOUBLE_EQ(row.endSlider.getValue(), 3.0);
  EXPECT_TRUE(row.endSlider.visible);
  // The end slider writes the next point, never past the last.
  row.endSlider.onBegin(row.endSlider);
  row.endSlider.setValue(7.5);
  row.endSlider.onChange(row.endSlider);
  row.endSlider.onEnd(row.endSlider);
  EXPECT_EQ(x.values, (std::vector<std::int32_t>{10, 20, 75}));
  // Mode 0 shows the nearest point alone.
  window().options.sectionViewMode = 0;
  window().applyOptions(true);
  auto& single = rowAs<Component::EffectItemNumberControl>(x);
  EXPECT_FALSE(single.isPairMode());
  EXPECT_FALSE(single.endSlider.visible);
}

TEST_F(SettingWindowTest, TheNumberRowsMenuIsTranslatedWordByWord) {
  std::filesystem::create_directories(folders_.appData() / "Language");
  std::ofstream(folders_.appData() / "Language" / "English.tvl2") << "[Menu]\n設定=Setting\n";
  System::ServiceReference<Translate::TranslateService> translation;
  Translate::TranslateService::Get()->language = L"English";
  Translate::TranslateService::Get()->load();
  const auto object = place(0, 0, 29);
  auto& x = effectAt<Everything>(*object, 0).x;
  x.setMovement(&Effect::findMovement(L"ランダム移動"));
  x.resizeValues(2);
  focus(object);
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().menuAnswers.push_back(std::nullopt);
  rowAs<Component::EffectItemNumberControl>(x).showSectionMenu();
  ASSERT_FALSE(Platform::Ui::dialogScript().menus.empty());
  const std::vector<std::wstring> shown = Platform::Ui::dialogScript().menus.back();
  Platform::Ui::resetDialogScript();
  EXPECT_NE(std::find(shown.begin(), shown.end(), L"Setting : 15"), shown.end()) << testing::PrintToString(shown.size());
}

TEST_F(SettingWindowTest, TallContentScrollsToItsEndPlusTheBlankSpace) {
  const auto object = place(0, 0, 99, {Blur::kName, Glow::kName, Blur::kName, Glow::kName, Blur::kName});
  focus(object);
  const std::int32_t height = window().bounds.height;
  window().setScroll(100000);
  const std::int32_t h = Component::rowHeight();
  const std::int32_t extra = 4 * h < height / 8 ? 4 * h : (height / 8 < h ? h : height / 8);
  EXPECT_EQ(window().scrollPosition,
            std::max(0, window().totalHeight + window().headerHeight + extra - height));
  window().setScroll(-5);
  EXPECT_EQ(window().scrollPosition, 0);
}

// Drags the panel of a filter by its title, dy pixels.
void dragPanel(Window::WindowService& service, const Component::EffectSetting& panel, std::int32_t dy) {
  const std::int32_t x = panel.header.title.fullRect.x + 10;
  const std::int32_t y = panel.header.fullRect.y + panel.header.fullRect.height / 2;
  S::mouseMove(service.getWindow(), x, y);
  S::mousePress(service.getWindow(), Platform::Ui::WM_LBUTTONDOWN, x, y);
  for (std::int32_t step = 1; step <= 4; ++step) S::mouseMove(service.getWindow(), x, y + dy * step / 4, S::None, true);
  S::mouseRelease(service.getWindow(), Platform::Ui::WM_LBUTTONDOWN, x, y + dy);
}

TEST_F(SettingWindowTest, FiltersSwapPastHalfTheNeighbourPlusFourInBothDirections) {
  const auto object = place(0, 0, 99, {Blur::kName, Glow::kName});
  focus(object);
  const auto blur = object->effects[2], glow = object->effects[3];
  const std::int32_t glowHeight = window().panels[2]->fullRect.height;
  const std::int32_t blurHeight = window().panels[1]->fullRect.height;
  const std::size_t before = undoCount();
  // Not far enough: nothing moves.
  dragPanel(service(), *window().panels[1], glowHeight / 2 + 3);
  EXPECT_EQ(object->effects[2], blur);
  // Down past half the neighbour plus 4: the filters swap, one undo step.
  dragPanel(service(), *window().panels[1], glowHeight / 2 + 6);
  EXPECT_EQ(object->effects[2], glow);
  EXPECT_EQ(window().panels[2]->effect, blur);
  EXPECT_EQ(undoCount(), before + 1);
  // Up by the same rule measured against the neighbour above.
  dragPanel(service(), *window().panels[2], -(glowHeight / 2 + 6));
  EXPECT_EQ(object->effects[2], blur);
  EXPECT_EQ(undoCount(), before + 2);
  undo().undo();
  EXPECT_EQ(object->effects[2], glow);
  (void)blurHeight;
  EXPECT_EQ(Component::EffectSettingSelect::selected, nullptr);
}

TEST_F(SettingWindowTest, DeletedObjectEmptiesTheWindowAndOthersAreIgnored) {
  const auto object = place(0, 0, 99, {Blur::kName});
  const auto other = place(1, 0, 99);
  focus(object);
  ASSERT_EQ(window().panels.size(), 2u);
  Event::EventService::Get()->onUpdateObject(other);
  EXPECT_EQ(window().panels.size(), 2u);
  Edit::EditCommand::deleteObject();
  EXPECT_EQ(window().object, nullptr);
  EXPECT_TRUE(window().panels.empty());
}

TEST_F(SettingWindowTest, ThePanelWithAnOutputOffersTheInputAndOutputSwitches) {
  const auto object = place(0, 0, 99, {Blur::kName});
  focus(object);
  ASSERT_EQ(window().panels.size(), 2u);
  RecordingMenu first, filter;
  window().panels[0]->addMenuItems(first);
  window().panels[1]->addMenuItems(filter);
  const RecordingMenu::Entry* inputs = first.find(L"オブジェクトの入力切替");
  ASSERT_NE(inputs, nullptr);
  ASSERT_TRUE(inputs->sub);
  const RecordingMenu::Entry* current = inputs->sub->find(object->effects[0]->name);
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->state.checked && current->state.radio);
  EXPECT_NE(first.find(L"オブジェクトの出力切替"), nullptr);
  EXPECT_EQ(filter.find(L"オブジェクトの入力切替"), nullptr);
}

// The tooltips of a panel's header switches, rightmost first.
std::vector<std::wstring> switchTips(const Component::EffectSetting& panel) {
  std::vector<std::wstring> tips;
  for (const auto& control : panel.header.switches) tips.push_back(control->tooltip);
  return tips;
}

TEST_F(SettingWindowTest, HeaderSwitchButtonsOfferTheEffectsOfTheSameLabel) {
  const std::wstring visible = L"オブジェクトの表示・非表示", enable = L"フィルタ効果の有効・無効",
                     lock = L"プレビュー編集の操作をロック",
                     filter = L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます",
                     object = L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます",
                     clipping = L"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする",
                     camera = L"カメラ制御の対象";
  const auto change = [this] {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    return section.getScene().createObject(Change::kName, 1, 0, 99);
  }();
  focus(change);
  ASSERT_EQ(window().panels.size(), 1u);
  EXPECT_EQ(switchTips(*window().panels[0]), (std::vector{visible, lock, object}));

  const auto shown = place(0, 0, 99, {Blur::kName});
  focus(shown);
  ASSERT_EQ(window().panels.size(), 2u);
  EXPECT_EQ(switchTips(*window().panels[0]), (std::vector{visible, lock, object, clipping, camera}));
  EXPECT_EQ(switchTips(*window().panels[1]), (std::vector{enable, lock, filter}));

  // A click on the filter's switch: the video filters of its (empty) label,
  // the audio one left out; the chosen one takes the blur's place in one
  // undo step, and its panel replaces the blur's.
  show();
  const Window::Rect r = *window().panels[1]->header.switches[2]->hitRect;
  const std::int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().menuAnswers.push_back(Glow::kName);
  const std::size_t before = undoCount();
  S::mouseMove(service().getWindow(), x, y);
  S::mousePress(service().getWindow(), Platform::Ui::WM_LBUTTONDOWN, x, y);
  S::mouseRelease(service().getWindow(), Platform::Ui::WM_LBUTTONDOWN, x, y);
  ASSERT_EQ(Platform::Ui::dialogScript().menus.size(), 1u);
  EXPECT_EQ(Platform::Ui::dialogScript().menus[0], (std::vector<std::wstring>{Blur::kName, Glow::kName}));
  ASSERT_EQ(shown->effects.size(), 3u);
  EXPECT_EQ(shown->effects[2]->name, std::wstring(Glow::kName));
  EXPECT_EQ(undoCount(), before + 1);
  ASSERT_EQ(window().panels.size(), 2u);
  EXPECT_EQ(window().panels[1]->effect, shown->effects[2]);
  undo().undo();
  EXPECT_EQ(shown->effects[2]->name, std::wstring(Blur::kName));

  // The input's switch lists the one input; choosing the input it has
  // changes nothing.
  Platform::Ui::resetDialogScript();
  Platform::Ui::dialogScript().menuAnswers.push_back(Everything::kName);
  const std::shared_ptr<Effect::EffectBase> input = shown->effects[0];
  const std::size_t kept = undoCount();
  window().panels[0]->showSameLabelMenu(&Menu::addSameLabelInputMenuItems);
  ASSERT_EQ(Platform::Ui::dialogScript().menus.size(), 1u);
  EXPECT_EQ(Platform::Ui::dialogScript().menus[0], std::vector<std::wstring>{Everything::kName});
  EXPECT_EQ(shown->effects[0], input);
  EXPECT_EQ(undoCount(), kept);
  Platform::Ui::resetDialogScript();
}

}  // namespace
}  // namespace ComponentTest
