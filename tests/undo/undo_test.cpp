// Undo groups, histories per scene and what each kind of item restores.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "edit/fixture.h"
#include "edit/object_undo.h"
#include "support/ui_support.h"
#include "undo/color_setting_undo.h"
#include "undo/effect_undo.h"

namespace EditTest {
namespace {

using Edit::Object;
using Frames = std::vector<std::int32_t>;

class UndoTest : public EditFixture {
 protected:
  // One recorded edit of the current scene.
  void record(const std::function<void(Edit::UpdateSection&, Undo::UndoService&)>& edit) {
    Edit::UpdateSection section = this->edit().beginUpdate();
    section.layersChanged = true;
    section.recordUndo();
    edit(section, undo());
  }
  // A recorded move of the object's start and end by delta frames.
  void shift(const std::shared_ptr<Object>& object, std::int32_t delta) {
    record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
      undo.pushObjectUndoUpdate(object);
      object->start += delta;
      object->end += delta;
      section.getScene().getLayerObjectList(object->layer).markOrderChanged(*object);
    });
  }
  std::size_t groups() { return undo().history->groups.size(); }
  // A recorded delete of an empty layer, as the layer header records it.
  void deleteEmptyLayer(std::int32_t index) {
    record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
      auto item = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>>(
          section.getScene().getLayerObjectList(index).layer);
      item->storeBefore();
      undo.pushUndoItem(std::move(item));
      section.getScene().clearLayer(index);
    });
  }
};

TEST_F(UndoTest, UndoAndRedoAMove) {
  const auto object = place(Figure::kName, 0, 0, 10);
  EXPECT_FALSE(undo().canUndo());
  shift(object, 5);
  EXPECT_TRUE(undo().modified);
  EXPECT_TRUE(undo().canUndo());
  EXPECT_FALSE(undo().canRedo());
  TestSupport::LogCapture log;
  undo().undo();
  EXPECT_EQ(object->start, 0);
  EXPECT_TRUE(undo().canRedo());
  undo().redo();
  EXPECT_EQ(object->start, 5);
  undo().redo();
  const auto info = log.ofType("INFO");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].tag, "Undo::UndoService::undo");
  EXPECT_EQ(info[0].message, "Undo: 1");
  EXPECT_EQ(info[1].message, "Redo: 1");
}

TEST_F(UndoTest, HistoryKeepsAtMostUndoMaxGroups) {
  const auto object = place(Figure::kName, 0, 0, 10);
  for (int i = 0; i < 101; ++i) shift(object, 1);
  EXPECT_EQ(groups(), 100u);
  for (int i = 0; i < 100; ++i) undo().undo();
  EXPECT_EQ(object->start, 1) << "the first move is gone";

  restart("[Undo]\nUndoMax=0\n");
  const auto again = place(Figure::kName, 0, 0, 10);
  undo().modified = false;
  shift(again, 1);
  EXPECT_FALSE(undo().canUndo());
  EXPECT_TRUE(undo().modified);
}

TEST_F(UndoTest, ANewChangeDropsTheRedoGroupsAndNoChangeKeepsThem) {
  const auto object = place(Figure::kName, 0, 0, 10);
  for (int i = 0; i < 3; ++i) shift(object, 1);
  undo().undo();
  undo().undo();
  undo().modified = false;
  shift(object, 0);
  EXPECT_TRUE(undo().canRedo());
  EXPECT_FALSE(undo().modified);
  EXPECT_EQ(groups(), 3u);

  shift(object, 7);
  EXPECT_FALSE(undo().canRedo());
  EXPECT_EQ(groups(), 2u);
  EXPECT_EQ(object->start, 8);
}

// A gesture's group still recording when the next gesture begins (its
// end never came) is committed first, never dropped; a section that
// records while it is open records a group of its own, and the gesture's
// group records on across it.
TEST_F(UndoTest, AGesturesGroupOutlastsASectionAndIsNeverDropped) {
  const auto held = place(Figure::kName, 0, 0, 10);
  const auto other = place(Figure::kName, 1, 0, 10);
  const auto move = [](const std::shared_ptr<Object>& object) {
    ++object->start;
    ++object->end;
  };
  undo().beginUndo();
  undo().pushObjectUndoUpdate(held);
  move(held);
  shift(other, 5);
  EXPECT_TRUE(undo().recording);
  move(held);
  undo().beginUndo();
  undo().pushObjectUndoUpdate(held);
  move(held);
  undo().commitUndo();
  EXPECT_FALSE(undo().recording);
  ASSERT_EQ(groups(), 3u);
  const std::vector<std::pair<std::int32_t, std::int32_t>> starts = {{2, 5}, {0, 5}, {0, 0}};
  for (const auto& [heldStart, otherStart] : starts) {
    undo().undo();
    EXPECT_EQ(held->start, heldStart);
    EXPECT_EQ(other->start, otherStart);
  }
}

TEST_F(UndoTest, MovingThereAndBackRecordsNothing) {
  const auto object = place(Figure::kName, 0, 0, 10);
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    undo.pushObjectUndoUpdate(object);
    section.getScene().insertObject(object, 3);
    section.getScene().insertObject(object, 0);
  });
  EXPECT_EQ(groups(), 0u);
  EXPECT_EQ(object->layer, 0);
}

TEST_F(UndoTest, UndoOfACreationRemovesTheObjectAndRedoPutsItBack) {
  const auto object = placeRecorded(Figure::kName, 2, 0, 10);
  edit().setFocusObject(object);
  undo().undo();
  EXPECT_EQ(object->layer, -1);
  EXPECT_TRUE(scene().getLayerObjectList(2).objects.empty());
  EXPECT_EQ(scene().focusObject, nullptr);
  undo().redo();
  EXPECT_EQ(object->layer, 2);
  EXPECT_EQ(scene().getLayerObjectList(2).objects, (std::vector<std::shared_ptr<Object>>{object}));
}

TEST_F(UndoTest, UndoOfADeletionPlacesTheObjectAgain) {
  const auto object = place(GroupControl::kName, 1, 0, 10);
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    undo.pushObjectUndoDelete(object);
    section.getScene().unplaceObject(*object);
  });
  EXPECT_TRUE(scene().getLayerObjectList(1).controlRanges.empty());
  undo().undo();
  EXPECT_EQ(object->layer, 1);
  EXPECT_EQ(scene().getLayerObjectList(1).controlRanges.size(), 1u);
}

TEST_F(UndoTest, EveryScenesHistoryIsItsOwn) {
  edit().selectScene(1);
  const auto object = place(Figure::kName, 0, 0, 10);
  shift(object, 3);
  edit().selectScene(2);
  undo().undo();
  EXPECT_EQ(object->start, 3);
  edit().selectScene(1);
  undo().undo();
  EXPECT_EQ(object->start, 0);
}

TEST_F(UndoTest, AnExceptionStillCommitsWhatChanged) {
  const auto moved = place(Figure::kName, 0, 0, 10);
  const auto kept = place(Figure::kName, 1, 0, 10);
  EXPECT_THROW(record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
                 undo.pushObjectUndoUpdate(moved);
                 moved->end = 20;
                 undo.pushObjectUndoUpdate(kept);
                 throw std::runtime_error("failed");
               }),
               std::runtime_error);
  ASSERT_EQ(groups(), 1u);
  EXPECT_EQ(undo().history->groups[0].size(), 1u);
  EXPECT_FALSE(undo().recording);

  EXPECT_THROW(record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
                 undo.pushObjectUndoUpdate(kept);
                 throw std::runtime_error("failed");
               }),
               std::runtime_error);
  EXPECT_EQ(groups(), 1u) << "a group without a change is dropped";
}

TEST_F(UndoTest, BoundariesAreKeptOnlyWhileTheyDiffer) {
  const auto object = place(Figure::kName, 0, 0, 99);
  object->boundaries = {50};
  shift(object, 0);
  EXPECT_EQ(groups(), 0u);
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
    undo.pushObjectUndoUpdate(object);
    object->boundaries = {60};
  });
  ASSERT_EQ(groups(), 1u);
  shift(object, 10);
  const auto& item = dynamic_cast<const Undo::UndoItemTemplate<Object, Edit::ObjectUndoUpdate>&>(
      *undo().history->groups[0][0]);
  EXPECT_FALSE(item.before.boundaries.has_value()) << "equal boundaries are dropped at commit";
  undo().undo();
  undo().undo();
  EXPECT_EQ(object->boundaries, (Frames{50}));
  EXPECT_EQ(object->start, 0);
}

TEST_F(UndoTest, SectionItemsRestoreBoundariesAndPointValues) {
  const auto object = place(Figure::kName, 0, 0, 99);
  setMovement(*object, L"直線移動");
  Effect::EffectItemNumber& x = effectAt<Figure>(*object, 0).x;
  x.setValue(10, 1);
  effectAt<VideoOutput>(*object, 1).zoom.setMovement(Effect::defaultNoMove);
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    undo.pushObjectUndoSection(object);
    const auto map = Object::getSectionValueMap(section.scene, object, 40, false);
    object->insertSection(40, &map);
  });
  EXPECT_EQ(object->boundaries, (Frames{40}));
  ASSERT_EQ(x.values.size(), 3u);
  // The section item and the input's items; the output's single value did
  // not change.
  EXPECT_EQ(undo().history->groups[0].size(), 2u);
  undo().undo();
  EXPECT_TRUE(object->boundaries.empty());
  EXPECT_EQ(x.values.size(), 2u);
  EXPECT_DOUBLE_EQ(x.getPointValue(1), 10);
  undo().redo();
  EXPECT_EQ(x.values.size(), 3u);
  EXPECT_DOUBLE_EQ(x.getPointValue(1), 4);
}

TEST_F(UndoTest, EffectChainGroupAndFlagItems) {
  const auto object = place(SceneChange::kName, 0, 0, 10);
  const auto group = std::make_shared<Edit::Group>();
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    undo.pushObjectUndoEffect(object);
    undo.pushObjectUndoGroup(object);
    undo.pushObjectUndoFlag(object);
    object->setEffectByDefine(registry().findEffect(GroupControl::kName));
    section.getScene().getLayerObjectList(0).markControlChanged();
    object->joinGroup(group);
    object->clipping = true;
    object->camera = false;
  });
  EXPECT_EQ(scene().getLayerObjectList(0).controlRanges.size(), 1u);
  undo().undo();
  EXPECT_EQ(chainNames(*object), std::vector<std::wstring>{SceneChange::kName});
  EXPECT_EQ(object->control, 0) << "the restored head decides the scope";
  EXPECT_TRUE(scene().getLayerObjectList(0).controlRanges.empty());
  EXPECT_EQ(object->group, nullptr);
  EXPECT_TRUE(group->members.empty());
  EXPECT_EQ(object->clipping, 0);
  EXPECT_EQ(object->camera, 1);
  undo().redo();
  EXPECT_EQ(object->control, 1);
  EXPECT_EQ(group->members.count(object.get()), 1u);
  EXPECT_EQ(object->clipping, 1);
}

TEST_F(UndoTest, LayerRangeItemRebuildsTheControlRanges) {
  const auto object = place(GroupControl::kName, 0, 0, 10);
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    undo.pushObjectUndoLayerRange(object);
    effectAt<GroupControl>(*object, 0).range.value = 3;
    section.getScene().getLayerObjectList(0).markControlChanged();
  });
  EXPECT_EQ(scene().getLayerObjectList(0).controlRanges[0].layerCount, 3);
  undo().undo();
  EXPECT_EQ(effectAt<GroupControl>(*object, 0).range.value, 0);
  EXPECT_EQ(scene().getLayerObjectList(0).controlRanges[0].layerCount, Edit::kAllLayers);
}

TEST_F(UndoTest, LayerItems) {
  const auto top = place(Figure::kName, 0, 0, 10);
  const auto below = place(Figure::kName, 1, 0, 10);
  const std::shared_ptr<Edit::Layer> settings = scene().getLayerObjectList(0).layer;
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    undo.pushLayerUndoUpdate(settings);
    settings->name = L"Top";
    settings->lock = true;
    auto move = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoMove>>(settings);
    move->storeBefore();
    undo.pushUndoItem(std::move(move));
    section.getScene().moveLayer(0, 1);
  });
  EXPECT_EQ(std::make_pair(top->layer, below->layer), std::make_pair(1, 0));
  undo().undo();
  EXPECT_EQ(std::make_pair(top->layer, below->layer), std::make_pair(0, 1));
  EXPECT_EQ(settings->name, L"");
  EXPECT_EQ(settings->lock, 0);

  // A removed layer comes back with its settings and its objects' places
  // free again.
  const std::shared_ptr<Edit::Layer> removed = scene().getLayerObjectList(0).layer;
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    // Undone in reverse: the layer comes back before its objects.
    undo.pushObjectUndoDelete(top);
    auto remove = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>>(removed);
    remove->storeBefore();
    undo.pushUndoItem(std::move(remove));
    section.getScene().clearLayer(0);
  });
  EXPECT_EQ(std::make_pair(top->layer, below->layer), std::make_pair(-1, 0));
  EXPECT_EQ(removed->layerIndex, -1);
  undo().undo();
  EXPECT_EQ(removed->layerIndex, 0);
  EXPECT_EQ(scene().getLayerObjectList(0).layer, removed);
  EXPECT_EQ(std::make_pair(top->layer, below->layer), std::make_pair(0, 1));
  undo().redo();
  EXPECT_EQ(std::make_pair(top->layer, below->layer), std::make_pair(-1, 0));
}

TEST_F(UndoTest, RedoMovesTheEmptyLayerWhoseSettingsGaveWay) {
  // Deleting layer 0 leaves fresh settings on the empty layer below A; that
  // empty layer is moved above A. Undoing the delete puts layer 0 back into
  // that record, so its settings leave the scene; redo still moves the
  // layer the history means.
  const auto a = place(Figure::kName, 1, 0, 10);
  const std::shared_ptr<Edit::Layer> removed = scene().getLayerObjectList(0).layer;
  deleteEmptyLayer(0);
  record([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
    auto move = std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoMove>>(
        section.getScene().getLayerObjectList(1).layer);
    move->storeBefore();
    undo.pushUndoItem(std::move(move));
    section.getScene().moveLayer(1, 0);
  });
  ASSERT_EQ(a->layer, 1);
  undo().undo();
  undo().undo();
  EXPECT_EQ(a->layer, 1);
  EXPECT_EQ(scene().getLayerObjectList(0).layer, removed);
  undo().redo();
  EXPECT_EQ(a->layer, 0);
  undo().redo();
  EXPECT_EQ(a->layer, 1);
}

TEST_F(UndoTest, RedoOfADeleteGivesTheEmptyLayerItsOwnSettingsBack) {
  // Later groups hold the settings the delete left on the empty record;
  // after undo and redo of the delete they must be that record's again.
  place(Figure::kName, 1, 0, 10);
  deleteEmptyLayer(0);
  const std::shared_ptr<Edit::Layer> emptied = scene().getLayerObjectList(1).layer;
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
    undo.pushLayerUndoUpdate(emptied);
    emptied->hide = true;
  });
  undo().undo();
  undo().undo();
  undo().redo();
  EXPECT_EQ(scene().getLayerObjectList(1).layer, emptied);
  undo().redo();
  EXPECT_TRUE(scene().getLayerObjectList(1).layer->hide);
}

class TextUndoTest : public UndoTest {
 protected:
  void SetUp() override {
    object = place(Figure::kName, 0, 0, 10);
    figure = &effectAt<Figure>(*object, 0);
    figure->text.value = L"abcdef";
  }
  void type(const std::wstring& text) {
    record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
      undo.pushEffectUndoUpdate(object->effects[0]);
      figure->text.value = text;
    });
  }
  std::shared_ptr<Object> object;
  Figure* figure = nullptr;
};

TEST_F(TextUndoTest, OnlyTheChangedMiddleIsKept) {
  type(L"abcXYZdef");
  const auto& item = dynamic_cast<const Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>&>(
      *undo().history->groups[0][0]);
  const auto& before = dynamic_cast<const Effect::EffectItemText&>(*item.before.items[3]);
  const auto& after = dynamic_cast<const Effect::EffectItemText&>(*item.after.items[3]);
  EXPECT_EQ(before.value, L"");
  EXPECT_EQ(after.value, L"XYZ");
  EXPECT_FALSE(item.before.items[0]) << "unchanged items are dropped";
  undo().undoText(figure->text);
  EXPECT_EQ(figure->text.value, L"abcdef");
  undo().redoText(figure->text);
  EXPECT_EQ(figure->text.value, L"abcXYZdef");
}

TEST_F(TextUndoTest, TextUndoIgnoresGroupsOfOtherChanges) {
  type(L"abc");
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
    undo.pushEffectUndoUpdate(object->effects[0]);
    figure->text.value = L"xyz";
    figure->x.setValue(5, 0);
  });
  undo().undoText(figure->text);
  EXPECT_EQ(figure->text.value, L"xyz");
  undo().undoText(figure->x);
  EXPECT_EQ(figure->text.value, L"xyz");
  undo().undo();
  undo().undoText(figure->text);
  EXPECT_EQ(figure->text.value, L"abcdef");
  undo().redo();
  undo().redoText(figure->text);
  EXPECT_EQ(figure->text.value, L"abc") << "the next redo group is not the text's alone";
}

TEST_F(TextUndoTest, SnapshotOfAnEffectWhoseItemsChangedFails) {
  type(L"x");
  figure->items.pop_back();
  const std::string text = TestSupport::exceptionText([&] { undo().undo(); });
  EXPECT_EQ(text.substr(0, text.find('\n')), "different number of items.");
  TestSupport::Deadline deadline(std::chrono::seconds(60), "edit lock after a failed undo");
  Edit::ReadSection read = edit().beginRead();
}

TEST_F(TextUndoTest, CommitOfAMismatchedSnapshotKeepsTheRest) {
  const auto other = place(Figure::kName, 1, 0, 10);
  TestSupport::LogCapture log;
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
    undo.pushEffectUndoUpdate(object->effects[0]);
    undo.pushObjectUndoUpdate(other);
    other->end = 50;
    figure->items.pop_back();
  });
  ASSERT_EQ(groups(), 1u);
  EXPECT_EQ(undo().history->groups[0].size(), 1u);
  const auto errors = log.ofType("ERROR");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().tag, "Edit::UpdateSection::~UpdateSection");
  EXPECT_EQ(errors.back().message.find("different number of items."), 0u);
}

struct ColorWindow : Component::ColorSettingTarget {
  Component::ColorValues getColorValues() const override { return values; }
  void setColorValues(const Component::ColorValues& v) override { values = v; }
  Component::ColorValues values{};
};

TEST_F(UndoTest, ColorWindowItemsCountNaNAsAChange) {
  ColorWindow window;
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) { undo.pushColorSettingUndoUpdate(window); });
  EXPECT_EQ(groups(), 0u);
  window.values[0] = std::nanf("");
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) { undo.pushColorSettingUndoUpdate(window); });
  EXPECT_EQ(groups(), 1u);
  record([&](Edit::UpdateSection&, Undo::UndoService& undo) {
    undo.pushColorSettingUndoUpdate(window);
    window.values[7] = 1;
  });
  undo().undo();
  EXPECT_EQ(window.values[7], 0);
}

}  // namespace
}  // namespace EditTest
