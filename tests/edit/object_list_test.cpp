// Lists of object copies: their extent, the search for a free place and the
// placement of fresh copies with new groups, recorded for undo.
#include "edit/object_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "edit/command_fixture.h"

namespace EditTest {
namespace {

// An effect the registry does not know, so copying it fails.
struct Unregistered : StandIn<Unregistered> {
  static constexpr const wchar_t* kName = L"未登録";
  Unregistered() : StandIn(Effect::kFilter, Effect::kVideo, 1) {}
};

class ObjectListTest : public CommandFixture {
 protected:
  // A list of copies of figures on these layers and frames.
  Edit::ObjectList list(std::initializer_list<std::tuple<std::int32_t, std::int32_t, std::int32_t>> objects) {
    Edit::ObjectList copies;
    for (const auto& [layer, start, end] : objects) {
      auto object = std::make_shared<Edit::Object>(start, end, layer);
      {
        Edit::UpdateSection section = edit().beginUpdate();
        Edit::EffectManager::addEffectByName(*object, Figure::kName, nullptr);
      }
      copies.pushCopy(object);
    }
    return copies;
  }
};

TEST_F(ObjectListTest, RangeCoversLayersFramesAndEachLayersSpan) {
  Edit::ObjectList copies = list({{2, 10, 19}, {4, 30, 34}, {2, 40, 45}});
  Edit::ObjectListRange::calcRange(copies.range, copies);
  EXPECT_EQ(copies.range.minLayer, 2);
  EXPECT_EQ(copies.range.maxLayer, 4);
  EXPECT_EQ(copies.range.startFrame, 10);
  EXPECT_EQ(copies.range.endFrame, 45);
  ASSERT_EQ(copies.range.layers.size(), 2u);
  EXPECT_EQ(copies.range.layers.at(2).start, 10);
  EXPECT_EQ(copies.range.layers.at(2).end, 45);
  EXPECT_EQ(copies.range.layers.at(4).start, 30);

  Edit::ObjectList empty;
  empty.range.minLayer = 7;
  Edit::ObjectListRange::calcRange(empty.range, empty);
  EXPECT_EQ(std::tie(empty.range.minLayer, empty.range.maxLayer, empty.range.startFrame, empty.range.endFrame),
            std::make_tuple(0, 0, 0, 0));
}

TEST_F(ObjectListTest, FitTestGrowsTheLayerOffsetOnOverlap) {
  figure(1, 15, 15);
  Edit::ObjectList copies = list({{0, 10, 19}});
  Edit::ObjectListRange::calcRange(copies.range, copies);
  std::int32_t layerOffset = 1;
  EXPECT_FALSE(copies.fitsAt(scene(), 0, layerOffset));
  EXPECT_EQ(layerOffset, 2);
  EXPECT_TRUE(copies.fitsAt(scene(), 0, layerOffset));
  layerOffset = 1;
  EXPECT_TRUE(copies.fitsAt(scene(), 6, layerOffset));    // 16 .. 25
  EXPECT_FALSE(copies.fitsAt(scene(), -4, layerOffset));  // 6 .. 15
}

TEST_F(ObjectListTest, FreeFrameSearchMovesOnlyTheFrame) {
  figure(0, 105, 150);
  Edit::ObjectList copies = list({{2, 10, 19}, {4, 30, 34}});
  Edit::ObjectList::placeAtFreeFrame(copies, 0, 100, false);
  EXPECT_EQ(describe(), "0:105-150 0:151-160 2:171-175");
  EXPECT_TRUE(copies.range.layers.empty());
  // The list is never placed itself: it can be placed again.
  Edit::ObjectList::placeAtFreeFrame(copies, 0, 100, false);
  EXPECT_EQ(describe(), "0:105-150 0:151-160 0:161-170 2:171-175 2:181-185");
}

TEST_F(ObjectListTest, PlacedCopiesGetNewGroupsAndOptionallyTheFocus) {
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 0, 9);
  const auto c = figure(2, 0, 9);
  group({a, b});
  Edit::ObjectList copies;
  for (const auto& object : {a, b, c}) copies.pushCopy(object);
  EXPECT_EQ(copies.objects[0]->group, a->group);
  EXPECT_EQ(a->group->members.size(), 2u);  // copies are no members
  int focusCalls = 0;
  events().onChangeFocusObject.add([&](Event::ObjectRef) { ++focusCalls; });
  const std::string before = describe();
  Edit::ObjectList::placeCopies(copies, 3, 20, true);
  EXPECT_EQ(scene().focusObject, at(3, 20));
  EXPECT_EQ(focusCalls, 1);
  expectUndoRedo(before, "0:0-9g1 1:0-9g1 2:0-9 3:20-29g2 4:20-29g2 5:20-29");
  EXPECT_EQ(at(3, 20)->group->members.size(), 2u);
}

TEST_F(ObjectListTest, AFailingCopyLeavesTheEarlierCopiesPlacedAndUndoable) {
  Edit::ObjectList copies = list({{0, 0, 9}});
  auto broken = std::make_shared<Edit::Object>(20, 29, 0);
  broken->effects.push_back(std::make_shared<Unregistered>());
  copies.objects.push_back(broken);
  EXPECT_NE(
      TestSupport::exceptionText([&] { Edit::ObjectList::placeCopies(copies, 1, 0, false); }).find("not found effect."),
      std::string::npos);
  // No half-made object stays behind.
  EXPECT_EQ(describe(), "1:0-9");
  undo().undo();
  EXPECT_EQ(describe(), "");
}

TEST_F(ObjectListTest, PlacementOutsideTheLayersOrFramesPlacesNothing) {
  Edit::ObjectList copies = list({{0, 0, 9}, {2, 100, 109}});
  for (const auto& [layerOffset, frameOffset] :
       {std::pair{-1, 0}, {0, std::numeric_limits<std::int32_t>::max() - 50}}) {
    EXPECT_NE(TestSupport::exceptionText([&, l = layerOffset, f = frameOffset] {
                Edit::ObjectList::placeCopies(copies, l, f, false);
              }).find("out of range."),
              std::string::npos);
  }
  EXPECT_EQ(describe(), "");
  EXPECT_FALSE(undo().canUndo());
}

TEST_F(ObjectListTest, GroupMembersAreThePlacedOnes) {
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 0, 9);
  group({a, b});
  EXPECT_EQ(Edit::Group::getObjectList(a->group, scene()).size(), 2u);
  select({a, b});
  Edit::EditCommand::deleteObject();
  EXPECT_TRUE(Edit::Group::getObjectList(a->group, scene()).empty());
  EXPECT_TRUE(Edit::Group::getObjectList(nullptr, scene()).empty());
}

}  // namespace
}  // namespace EditTest
