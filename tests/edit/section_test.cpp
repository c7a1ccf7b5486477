// Sections of an object, its three length changes, split and join.
#include <gtest/gtest.h>

#include "edit/fixture.h"

namespace EditTest {
namespace {

using Edit::Object;
using Frames = std::vector<std::int32_t>;

// An input whose first item is a number and second a check box.
struct Odd : StandIn<Odd> {
  static constexpr const wchar_t* kName = L"odd";
  Odd() : StandIn(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber n{items, L"n", 0, -100, 100, 1};
  Effect::EffectItemCheck check{items, L"c", false};
};

class SectionTest : public EditFixture {
 protected:
  // A figure object with these boundaries and its X item moving linearly
  // through the given point values.
  std::shared_ptr<Object> figure(std::int32_t layer, std::int32_t start, std::int32_t end, Frames boundaries = {},
                                 std::vector<double> xs = {}) {
    auto object = place(Figure::kName, layer, start, end);
    object->boundaries = std::move(boundaries);
    setMovement(*object, L"直線移動");
    Figure& effect = effectAt<Figure>(*object, 0);
    for (std::size_t i = 0; i < xs.size(); ++i) effect.x.setValue(xs[i], static_cast<std::int32_t>(i));
    return object;
  }
  static std::vector<double> xs(const Object& object) {
    std::vector<double> values;
    const Figure& effect = effectAt<Figure>(object, 0);
    for (std::size_t i = 0; i < effect.x.values.size(); ++i) values.push_back(effect.x.getPointValue(static_cast<std::int32_t>(i)));
    return values;
  }
  std::shared_ptr<Object> loose() { return std::make_shared<Object>(0, 0, -1); }
};

TEST_F(SectionTest, SectionLookups) {
  const auto plain = figure(0, 100, 199);
  const auto two = figure(1, 100, 199, {50});
  const auto tiny = figure(2, 0, 1);
  struct Case {
    std::shared_ptr<Object> object;
    std::int32_t frame, section;
    bool canCreate, canAdd;
  };
  for (const Case& c : {
           Case{plain, 50, 0, false, true},
           Case{plain, 100, 0, false, true},
           Case{plain, 101, 0, true, true},
           Case{plain, 150, 0, true, true},
           Case{plain, 198, 0, true, true},
           Case{plain, 199, 0, false, true},
           Case{plain, 300, 0, false, true},
           Case{two, 149, 0, true, true},
           Case{two, 150, 1, false, true},
           Case{two, 151, 1, true, true},
           Case{tiny, 0, 0, false, false},
       }) {
    EXPECT_EQ(c.object->findSectionIndex(c.frame), c.section) << c.frame;
    EXPECT_EQ(c.object->canCreateSectionAt(c.frame), c.canCreate) << c.frame;
    EXPECT_EQ(c.object->canAddSection(c.frame), c.canAdd) << c.frame;
  }
}

TEST_F(SectionTest, InsertingABoundaryKeepsItInsideItsSection) {
  const auto object = figure(0, 100, 199, {50}, {0, 10, 20});
  Edit::SectionValueMap map{{&effectAt<Figure>(*object, 0).x, {15, -1}}};
  object->insertSection(150, &map);
  EXPECT_EQ(object->boundaries, (Frames{50, 51}));
  EXPECT_EQ(xs(*object), (std::vector<double>{0, 10, 15, 20}));
  EXPECT_EQ(effectAt<Figure>(*object, 0).y.values.size(), 4u) << "absent items take their default";

  const auto tiny = figure(1, 0, 1, {}, {1, 2});
  tiny->insertSection(0, nullptr);
  EXPECT_TRUE(tiny->boundaries.empty());
  EXPECT_EQ(xs(*tiny), (std::vector<double>{1, 2}));
}

TEST_F(SectionTest, DeletingABoundaryTakesItsPointValue) {
  const auto object = figure(0, 0, 99, {30, 60}, {0, 1, 2, 3});
  effectAt<Figure>(*object, 0).y.setMovement(Effect::defaultNoMove);
  object->deleteSection(0);
  object->deleteSection(3);
  EXPECT_EQ(object->boundaries, (Frames{30, 60}));
  object->deleteSection(1);
  EXPECT_EQ(object->boundaries, (Frames{60}));
  EXPECT_EQ(xs(*object), (std::vector<double>{0, 2, 3}));
  EXPECT_EQ(effectAt<Figure>(*object, 0).y.values.size(), 1u);

  effectAt<Figure>(*object, 0).x.values.clear();
  EXPECT_EQ(TestSupport::exceptionText([&] { object->deleteSection(1); }).find("item value index out of range."), 0u);
}

TEST_F(SectionTest, SplitCarriesTheValuesAtTheCut) {
  const auto object = figure(0, 100, 199, {}, {0, 99});
  const auto left = loose();
  const auto right = loose();
  ASSERT_TRUE(object->splitObject(150, left, right, scenePtr()));
  EXPECT_EQ(std::make_pair(left->start, left->end), std::make_pair(100, 149));
  EXPECT_EQ(std::make_pair(right->start, right->end), std::make_pair(150, 199));
  EXPECT_EQ(left->layer, 0);
  EXPECT_NEAR(xs(*left).back(), 49, 1e-9);
  EXPECT_NEAR(xs(*right).front(), 50, 1e-9);
  EXPECT_EQ(xs(*object), (std::vector<double>{0, 99})) << "the divided object stays as it was";

  // A time-control movement interpolates its stored points at the cut.
  const auto timed = figure(1, 0, 100, {}, {0, 100});
  setMovement(*timed, L"直線移動(時間制御)");
  effectAt<Figure>(*timed, 0).x.setValue(0, 0);
  effectAt<Figure>(*timed, 0).x.setValue(100, 1);
  const auto l = loose();
  const auto r = loose();
  ASSERT_TRUE(timed->splitObject(26, l, r, scenePtr()));
  EXPECT_NEAR(xs(*l).back(), 25, 1e-9);
  EXPECT_NEAR(xs(*r).front(), 26, 1e-9);
}

TEST_F(SectionTest, SplitShareOutTheBoundaries) {
  // Boundaries at 120, 149, 150 and 180.
  const auto object = figure(0, 100, 199, {20, 49, 50, 80}, {0, 10, 20, 30, 40, 50});
  const auto left = loose();
  const auto right = loose();
  ASSERT_TRUE(object->splitObject(150, left, right, scenePtr()));
  EXPECT_EQ(left->boundaries, (Frames{20}));
  EXPECT_EQ(right->boundaries, (Frames{30}));
  EXPECT_EQ(xs(*left), (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(xs(*right), (std::vector<double>{30, 40, 50}));

  EXPECT_FALSE(object->splitObject(100, left, right, scenePtr()));
  EXPECT_FALSE(object->splitObject(200, left, right, scenePtr()));
  EXPECT_TRUE(object->splitObject(199, left, right, scenePtr()));
  EXPECT_EQ(std::make_pair(right->start, right->end), std::make_pair(199, 199));
}

TEST_F(SectionTest, JoinKeepsBothEndValues) {
  const auto earlier = figure(0, 0, 49, {}, {0, 10});
  const auto later = figure(0, 50, 99, {}, {20, 30});
  const auto apart = figure(0, 200, 300, {}, {0, 0});
  const auto below = figure(1, 50, 99, {}, {0, 0});
  EXPECT_FALSE(apart->joinObject(*later));
  EXPECT_FALSE(below->joinObject(*earlier));
  ASSERT_TRUE(later->joinObject(*earlier));
  EXPECT_EQ(earlier->end, 99);
  EXPECT_EQ(earlier->boundaries, (Frames{50}));
  EXPECT_EQ(xs(*earlier), (std::vector<double>{0, 10, 30}));
}

TEST_F(SectionTest, StoredPointValuesOfAnotherObjectsItems) {
  const auto object = figure(0, 0, 99, {50}, {1, 2, 3});
  EXPECT_DOUBLE_EQ(Object::getPointValueMap(*object, 1, nullptr).at(&effectAt<Figure>(*object, 0).x).value, 2);
  EXPECT_DOUBLE_EQ(Object::getPointValueMap(*object, 9, nullptr).at(&effectAt<Figure>(*object, 0).x).value, 3);
  EXPECT_DOUBLE_EQ(Object::getPointValueMap(*object, 0, nullptr).at(&effectAt<Figure>(*object, 0).x).value, 1);

  // X keys the other object's number; the counterpart of Y is a check box,
  // so Y is left out, and the effect the other object lacks as well.
  const auto other = std::make_shared<Object>(0, 0, -1);
  other->effects = {std::make_shared<Odd>()};
  object->effects.push_back(std::make_shared<Odd>());
  const Edit::SectionValueMap map = Object::getPointValueMap(*object, 0, other.get());
  ASSERT_EQ(map.size(), 1u);
  EXPECT_DOUBLE_EQ(map.at(&effectAt<Odd>(*other, 0).n).value, 1);
}

TEST_F(SectionTest, TimeControlValuesWithoutInterpolationNameTheirSection) {
  const auto object = figure(0, 0, 100, {}, {0, 100});
  setMovement(*object, L"直線移動(時間制御)");
  Effect::EffectItemNumber& x = effectAt<Figure>(*object, 0).x;
  x.setValue(0, 0);
  x.setValue(100, 1);
  const Edit::SectionValueMap map = Object::getSectionValueMap(scenePtr(), object, 40, false);
  EXPECT_NEAR(map.at(&x).value, 40, 1e-9);
  EXPECT_EQ(map.at(&x).sectionIndex, 0);
}

TEST_F(SectionTest, PlainLengthChange) {
  const auto previous = figure(0, 0, 9);
  const auto object = figure(0, 20, 29);
  const auto next = figure(0, 40, 49);
  const auto sectioned = figure(1, 0, 99, {50});
  const auto first = figure(2, 5, 9);
  Edit::UpdateSection section = edit().beginUpdate();
  Edit::Scene& s = section.getScene();
  s.setObjectLength(*sectioned, 10, false);
  EXPECT_EQ(sectioned->end, 99);
  s.setObjectLength(*object, 100, false);
  EXPECT_EQ(object->end, 39);
  s.setObjectLength(*object, 100, true);
  EXPECT_EQ(object->start, 10);
  s.setObjectLength(*object, 5, true);
  EXPECT_EQ(std::make_pair(object->start, object->end), std::make_pair(35, 39));
  s.setObjectLength(*object, 0, false);
  EXPECT_EQ(std::make_pair(object->start, object->end), std::make_pair(35, 35));
  s.setObjectLength(*first, 100, true);
  EXPECT_EQ(first->start, 0) << "never before frame 0";
}

TEST_F(SectionTest, ScaledLengthChange) {
  const auto object = figure(0, 0, 99, {50});
  const auto blocked = figure(1, 0, 99, {50});
  figure(1, 150, 160);
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  Edit::Scene& s = section.getScene();
  s.scaleObjectLength(*object, 50);
  EXPECT_EQ(object->end, 49);
  EXPECT_EQ(object->boundaries, (Frames{24}));
  s.scaleObjectLength(*object, 1);
  EXPECT_EQ(object->end, 2);
  EXPECT_EQ(object->boundaries, (Frames{1}));
  s.scaleObjectLength(*blocked, 1000);
  EXPECT_EQ(blocked->end, 149);
  EXPECT_EQ(blocked->boundaries, (Frames{75}));
}

TEST_F(SectionTest, SectionLengthChange) {
  const auto object = figure(0, 0, 99, {50});
  const auto blocked = figure(1, 0, 99, {50});
  figure(1, 120, 130);
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  Edit::Scene& s = section.getScene();
  s.changeSectionLength(*object, 0, 30);
  EXPECT_EQ(object->boundaries, (Frames{30}));
  EXPECT_EQ(object->end, 79);
  s.changeSectionLength(*object, 1, 10);
  EXPECT_EQ(object->end, 40);
  s.changeSectionLength(*object, 2, 10);
  s.changeSectionLength(*object, 0, 0);
  EXPECT_EQ(std::make_pair(object->boundaries, object->end), std::make_pair(Frames{30}, 40));
  s.changeSectionLength(*blocked, 0, 100);
  EXPECT_EQ(blocked->end, 119);
  EXPECT_EQ(blocked->boundaries, (Frames{70}));
}

}  // namespace
}  // namespace EditTest
