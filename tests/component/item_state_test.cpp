// Items that their effect's updateItemState turned off: number and check
// items have no row once the panel rebuilds; every other row, and any row
// until the rebuild, is greyed and no press on it changes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "component/basic_rows.h"
#include "effects/text_input.h"
#include "platform/ui/synthetic_input.h"
#include "setting_fixture.h"
#include "system/text.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;

// The stand-ins with the real text object.
std::span<const Effect::BuiltinEffect> effects() {
  static constexpr std::array kEffects{TestSupport::builtinRow<Everything>(), TestSupport::builtinRow<Output>(),
                                       TestSupport::builtinRow<Effect::TextInput>()};
  return kEffects;
}

class ItemStateTest : public SettingFixture {
 protected:
  ItemStateTest() : SettingFixture(&effects) {}
  void click(const Window::WindowControl& control) {
    const std::int32_t x = control.fullRect.x + control.fullRect.width / 2;
    const std::int32_t y = control.fullRect.y + control.fullRect.height / 2;
    S::mouseMove(service().getWindow(), x, y);
    S::mousePress(service().getWindow(), Platform::Ui::WM_LBUTTONDOWN, x, y);
    S::mouseRelease(service().getWindow(), Platform::Ui::WM_LBUTTONDOWN, x, y);
  }
  // The brightest red level drawn in the control: its text.
  std::uint32_t brightest(const Window::WindowControl& control) {
    std::uint32_t most = 0;
    const Window::Rect& r = control.visibleRect;
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
      for (std::int32_t x = r.x; x < r.x + r.width; ++x) most = std::max(most, pixel(x, y) >> 16 & 0xff);
    return most;
  }
  void rebuild(const std::shared_ptr<Edit::Object>& object) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.settingsRebuild = true;
    section.objectListeners = true;
    section.target = object;
  }
};

TEST_F(ItemStateTest, TheTextObjectsPathCheckHasARowOnlyForSeparateCharacters) {
  std::shared_ptr<Edit::Object> object;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    object = section.getScene().createObject(Effect::TextInput::kName, 0, 0, 99);
  }
  focus(object);
  show();
  auto& text = effectAt<Effect::TextInput>(*object, 0);
  EXPECT_EQ(row(text.alongPath), nullptr);
  const std::size_t before = undoCount();

  // Separate characters rebuild the rows; the path check is there and toggles.
  click(rowAs<Component::EffectItemCheckControl>(text.perCharacter).label);
  ASSERT_TRUE(text.perCharacter.value);
  show();
  auto& along = rowAs<Component::EffectItemCheckControl>(text.alongPath);
  EXPECT_TRUE(along.enabled);
  EXPECT_GE(brightest(along.label), 0xc0u) << "the label in Text";
  click(along.label);
  EXPECT_TRUE(text.alongPath.value);
  EXPECT_EQ(undoCount(), before + 2);

  // Back to whole text: the row goes again.
  click(rowAs<Component::EffectItemCheckControl>(text.perCharacter).label);
  show();
  EXPECT_EQ(row(text.alongPath), nullptr);
}

TEST_F(ItemStateTest, RowsOfItemsTurnedOffTakeNoPressUntilTheRebuildDropsThem) {
  const auto object = place(0, 0, 99);
  focus(object);
  auto& input = effectAt<Everything>(*object, 0);
  show();
  // Turned off without a rebuild: every row kind greyed, no press counts.
  for (Effect::EffectItem* item : input.items) item->enabled = false;
  window().refreshRows();
  show();
  const auto values = [&input] {
    std::vector<std::string> all;
    for (const Effect::EffectItem* item : input.items) all.push_back(item->toString());
    return all;
  };
  const std::vector<std::string> before = values();
  const std::size_t steps = undoCount();
  for (const Effect::EffectItem* item : input.items) {
    Component::EffectItemBaseControl* shown = row(*item);
    if (shown == nullptr) continue;  // items that never have a row
    SCOPED_TRACE(System::toUtf8(item->name));
    EXPECT_FALSE(shown->enabled);
    click(*shown);
    for (const Window::WindowControl* child : shown->children.children) {
      EXPECT_FALSE(child->enabled);
      click(*child);
    }
  }
  EXPECT_EQ(values(), before);
  EXPECT_EQ(input.presses, 0);
  EXPECT_EQ(undoCount(), steps);
  EXPECT_LE(brightest(rowAs<Component::EffectItemCheckControl>(input.check).label), 0x90u) << "the label in TextDisable";

  // The rebuild drops the number and check rows and keeps the others
  // greyed; on again, they come back and take input.
  rebuild(object);
  show();
  for (const Effect::EffectItem* item : {&input.x, &input.size}) EXPECT_EQ(row(*item), nullptr);
  EXPECT_EQ(row(input.check), nullptr);
  ASSERT_NE(row(input.count), nullptr);
  EXPECT_FALSE(row(input.count)->enabled);
  for (Effect::EffectItem* item : input.items) item->enabled = true;
  rebuild(object);
  show();
  ASSERT_NE(row(input.check), nullptr);
  EXPECT_TRUE(row(input.count)->enabled);
  click(rowAs<Component::EffectItemCheckControl>(input.check).label);
  EXPECT_TRUE(input.check.value);
}

}  // namespace
}  // namespace ComponentTest
