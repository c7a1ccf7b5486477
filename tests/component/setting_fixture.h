#pragma once
// The object settings window on the offscreen main window, with the edit
// model on a registry of effects whose items cover every row kind.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "component/effect_setting.h"
#include "component/item_control.h"
#include "component/setting_component.h"
#include "component/setting_header.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "window/window_fixture.h"

namespace ComponentTest {

// An input with every item kind that has a row.
struct Everything : TestSupport::StandInEffect<Everything> {
  static constexpr const wchar_t* kName = L"全部入り";
  Everything() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber x{items, L"X", 0, -1000, 1000, 0.1};
  Effect::EffectItemNumber size{items, L"サイズ", 100, 0, 500, 1};
  Effect::EffectItemInteger count{items, L"個数", 3, 0, 10};
  Effect::EffectItemCheck check{items, L"反転", false};
  Effect::EffectItemCheckButton left{items, L"左", false, 0.0f, 0.5f};
  Effect::EffectItemCheckButton right{items, L"右", true, 0.5f, 1.0f};
  Effect::EffectItemColor color{items, L"色", 0xffffff};
  Effect::EffectItemColor optional{items, L"影色", 0, Effect::kItemColorOptional, true};
  Effect::EffectItemSelect select{items, L"形", 1, {{L"円", 1}, {L"四角", 2}}};
  Effect::EffectItemFile file{items, L"ファイル", L"All\0*.*\0", L"", L"なし"};
  Effect::EffectItemString string{items, L"名前", L"abc"};
  Effect::EffectItemText text{items, L"テキスト", L"一行目"};
  Effect::EffectItemButton button{items, L"押す", [this](Component::EffectItemBaseControl&) { ++presses; }};
  int presses = 0;
};

struct Output : TestSupport::StandInEffect<Output> {
  static constexpr const wchar_t* kName = L"標準描画";
  Output() : StandInEffect(Effect::kOutput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber zoom{items, L"拡大率", 100, 0, 5000, 0.01};
};

struct Blur : TestSupport::StandInEffect<Blur> {
  static constexpr const wchar_t* kName = L"ぼかし";
  Blur() : StandInEffect(Effect::kFilter, Effect::kVideo, 1) {}
  Effect::EffectItemNumber range{items, L"範囲", 5, 0, 500, 1};
};

struct Glow : TestSupport::StandInEffect<Glow> {
  static constexpr const wchar_t* kName = L"グロー";
  Glow() : StandInEffect(Effect::kFilter, Effect::kVideo, 1) {}
  Effect::EffectItemNumber strength{items, L"強さ", 40, 0, 500, 0.1};
  Effect::EffectItemCheck check{items, L"光成分のみ", false};
};

struct Echo : TestSupport::StandInEffect<Echo> {
  static constexpr const wchar_t* kName = L"エコー";
  Echo() : StandInEffect(Effect::kFilter, Effect::kAudio, 2) {}
  Effect::EffectItemNumber delay{items, L"遅延", 100, 0, 500, 1};
};

// A control whose object type is that of a scene change.
struct Change : TestSupport::StandInEffect<Change> {
  static constexpr const wchar_t* kName = L"シーンチェンジ";
  Change() : StandInEffect(Effect::kControl, Effect::kVideo, 5) {}
  Effect::EffectItemNumber time{items, L"調整", 0, 0, 100, 1};
};

class SettingFixture : public WindowTest::WindowFixture {
 protected:
  SettingFixture();
  // With the registry's built-in list in place of the stand-ins.
  explicit SettingFixture(TestSupport::EditServices::Builtins registry);
  ~SettingFixture() override;

  Edit::EditService& edit() { return *Edit::EditService::Get(); }
  Undo::UndoService& undo() { return *Undo::UndoService::Get(); }
  Edit::Scene& scene() { return *edit().getCurrentScene(); }
  Component::SettingComponent& window() { return *window_; }
  std::size_t undoCount() const;

  // An input with its output and the given filters, placed from start to
  // end on a layer.
  std::shared_ptr<Edit::Object> place(std::int32_t layer, std::int32_t start, std::int32_t end,
                                      std::initializer_list<const wchar_t*> filters = {});
  void focus(const std::shared_ptr<Edit::Object>& object);
  // The row of an item in the shown panels.
  Component::EffectItemBaseControl* row(const Effect::EffectItem& item);
  template <typename T>
  T& rowAs(const Effect::EffectItem& item) {
    auto* found = dynamic_cast<T*>(row(item));
    EXPECT_NE(found, nullptr);
    return *found;
  }
  // Lays the main window out and paints everything.
  void show();
  // The window's surface as a binary PPM file, for looking at a failure.
  void dump(const std::string& path);

  std::optional<TestSupport::EditServices> services_;
  std::unique_ptr<Component::SettingComponent> window_;
};

template <typename T>
T& effectAt(const Edit::Object& object, std::size_t index) {
  return dynamic_cast<T&>(*object.effects.at(index));
}

}  // namespace ComponentTest
