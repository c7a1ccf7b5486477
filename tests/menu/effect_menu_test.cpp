// The registry's pop-up menus over the real registry: label sub-menus,
// hidden defines, the radio marks and the media rule.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "effect/builtin_names.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "effect/media_fit.h"
#include "menu/effect_menu.h"
#include "menu/menu_fixture.h"
#include "system/text.h"

namespace MenuTest {
namespace {

namespace Names = Effect::BuiltinName;

// Records texts, marks and sub-menus: "text", "(*)text" for a checked radio
// item, "text>" for a sub-menu (its entry marked the same way) with its
// items indented by two spaces.
class Recorder : public Window::MenuBuilder {
 public:
  void insertItem(const std::wstring& text, std::function<void()> command, ItemState state) override {
    entries_.push_back({text, state, nullptr, std::move(command)});
  }
  void insertSeparator() override { entries_.push_back({L"-", {}, nullptr, {}}); }
  Window::MenuBuilder& insertSubMenu(const std::wstring& text) override {
    entries_.push_back({text, {}, std::make_unique<Recorder>(), {}});
    return *entries_.back().sub;
  }
  void checkSubMenuEntry(const Window::MenuBuilder& subMenu) override {
    for (Entry& e : entries_)
      if (e.sub.get() == &subMenu) e.state = {true, true, true};
  }
  std::vector<std::wstring> lines(const std::wstring& indent = L"") const {
    std::vector<std::wstring> out;
    for (const Entry& e : entries_) {
      out.push_back(indent + (e.state.checked ? L"(*)" : L"") + e.text + (e.sub ? L">" : L""));
      if (e.sub)
        for (const std::wstring& inner : e.sub->lines(indent + L"  ")) out.push_back(inner);
    }
    return out;
  }
  // The lines of the top entry with the text (and its sub-menu).
  std::vector<std::wstring> entry(const std::wstring& text) const {
    for (const Entry& e : entries_)
      if (e.text == text) {
        std::vector<std::wstring> out{(e.state.checked ? L"(*)" : L"") + e.text + (e.sub ? L">" : L"")};
        if (e.sub)
          for (const std::wstring& inner : e.sub->lines(L"  ")) out.push_back(inner);
        return out;
      }
    return {};
  }
  bool radioAll() const {
    for (const Entry& e : entries_)
      if (!e.sub && e.text != L"-" && !e.state.radio) return false;
    return true;
  }
  bool choose(const std::wstring& text) const {
    for (const Entry& e : entries_) {
      if (e.text == text && e.command) {
        e.command();
        return true;
      }
      if (e.sub && e.sub->choose(text)) return true;
    }
    return false;
  }

 private:
  struct Entry {
    std::wstring text;
    ItemState state;
    std::unique_ptr<Recorder> sub;
    std::function<void()> command;
  };
  std::vector<Entry> entries_;
};

class EffectMenuTest : public ProgramFixture {
 protected:
  static Effect::EffectDefine& define(const wchar_t* name) { return Effect::EffectService::Get()->findEffect(name); }
  static void relabel(const wchar_t* name, const std::wstring& label, std::int32_t order, std::int32_t hide = 0) {
    Effect::EffectDefine& d = define(name);
    d.label = label;
    d.order = order;
    d.hide = hide;
  }
  static std::shared_ptr<Edit::Object> add(const wchar_t* input, std::int32_t layer = 0) {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = true;
    return section.getScene().createObject(input, layer, 0, 99);
  }
};

TEST_F(EffectMenuTest, LabelsMakeOneSubMenuPerPrefixWhereItsFirstItemWent) {
  Recorder menu;
  runProgram([&] {
    relabel(Names::kBlurFilter, L"TestA\\B", -30);
    relabel(Names::kBokashiFilter, L"TestA", -29);
    relabel(Names::kBlurDirectionFilter, L"TestA\\B", -28);
    relabel(Names::kGlowFilter, L"TestE\\\\X", -27);
    relabel(Names::kBorderFilter, L"TestA", -26, 1);
    Menu::addEffectMenuItems(menu, 0, 0, 201);
  });
  const std::vector<std::wstring> lines = menu.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"TestA>");
  EXPECT_EQ(menu.entry(L"TestA"), (std::vector<std::wstring>{L"TestA>", L"  B>", L"    放射ブラー", L"    方向ブラー",
                                                               L"  ぼかし"}));
  EXPECT_EQ(menu.entry(L"TestE"), (std::vector<std::wstring>{L"TestE>", L"  >", L"    X>", L"      グロー"}));
  for (const std::wstring& line : lines) EXPECT_EQ(line.find(L"縁取り"), std::wstring::npos) << "hidden";
}

TEST_F(EffectMenuTest, TheCurrentInputIsARadioItemAndMarksItsOnePartEntry) {
  std::vector<std::wstring> onePartLines, twoPartsLines, notInputLines;
  bool switched = false;
  runProgram([&] {
    // The recorded commands hold the objects: they go before the services do.
    Recorder onePart, twoParts, notInput;
    const auto object = add(Names::kFigureLoad);
    relabel(Names::kFigureLoad, L"TestIn", -30);
    Menu::addEffectSelectMenuItems(onePart, object, 1, 0, nullptr);
    relabel(Names::kFigureLoad, L"TestIn\\Sub", -30);
    Menu::addEffectSelectMenuItems(twoParts, object, 1, 0, nullptr);
    // Choosing another input switches the object's.
    relabel(Names::kTextInput, L"TestIn\\Sub", -29);
    Recorder again;
    Menu::addEffectSelectMenuItems(again, object, 1, 0, nullptr);
    again.choose(L"テキスト");
    switched = object->effects.front()->name == std::wstring(Names::kTextInput);
    // A group control heads its object: no input, nothing checked.
    const auto control = add(Names::kGroupControl, 1);
    Menu::addEffectSelectMenuItems(notInput, control, 1, 0, nullptr);
    onePartLines = onePart.entry(L"TestIn");
    twoPartsLines = twoParts.entry(L"TestIn");
    notInputLines = notInput.lines();
  });
  EXPECT_EQ(onePartLines, (std::vector<std::wstring>{L"(*)TestIn>", L"  (*)図形"}));
  EXPECT_EQ(twoPartsLines, (std::vector<std::wstring>{L"TestIn>", L"  Sub>", L"    (*)図形"}));
  EXPECT_TRUE(switched);
  for (const std::wstring& line : notInputLines) EXPECT_EQ(line.find(L"(*)"), std::wstring::npos);
}

TEST_F(EffectMenuTest, SameLabelFiltersAreRadioItemsAndReplaceTheEffect) {
  std::vector<std::wstring> lines;
  bool radio = false;
  bool replaced = false;
  std::size_t count = 0;
  runProgram([&] {
    // The menu's commands hold the object, whose effects hold GPU
    // resources: it goes before the program's services do.
    Recorder menu;
    relabel(Names::kBokashiFilter, L"TestSame", -30);
    relabel(Names::kBlurFilter, L"TestSame", -29);
    const auto object = add(Names::kFigureLoad);
    define(Names::kBokashiFilter).addToObject(object, nullptr, false);
    count = object->effects.size();
    Effect::EffectBase& blur = *object->effects.back();
    Menu::addSameLabelFilterMenuItems(menu, object, blur);
    menu.choose(L"放射ブラー");
    replaced = object->effects.size() == count && object->effects.back()->name == std::wstring(Names::kBlurFilter);
    lines = menu.lines();
    radio = menu.radioAll();
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"(*)ぼかし", L"放射ブラー"}));
  EXPECT_TRUE(radio);
  EXPECT_TRUE(replaced);
}

TEST_F(EffectMenuTest, FilterMenusFollowTheMediaRuleThatPasteKeeps) {
  std::vector<std::wstring> wrong;
  std::size_t listed = 0;
  runProgram([&] {
    Effect::EffectService& registry = *Effect::EffectService::Get();
    std::int32_t layer = 0;
    for (const wchar_t* input : {Names::kFigureLoad, Names::kAudioLoad}) {
      const auto object = add(input, layer++);
      const std::uint8_t media = Menu::getObjectMedia(*object);
      Recorder menu;
      Menu::addEffectSelectMenuItems(menu, object, 201, media, nullptr);
      const std::vector<std::wstring> lines = menu.lines();
      for (Effect::EffectMenuDefine* d : registry.getEffectMenuList(201, 0, 0)) {
        if (d->hide != 0) continue;
        const bool inMenu = std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
          return line.substr(line.find_first_not_of(L' ')) == d->getDisplayName();
        });
        listed += inMenu ? 1 : 0;
        if (inMenu != Effect::fitsKeep(d->getMediaType(), media)) wrong.push_back(d->getDisplayName());
      }
    }
  });
  EXPECT_GT(listed, 10u);
  EXPECT_TRUE(wrong.empty()) << System::toUtf8(wrong.front());
}

}  // namespace
}  // namespace MenuTest
