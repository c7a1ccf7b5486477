#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "effect/effect_items.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "stand_ins.h"
#include "system/installer.h"

using namespace Effect;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

class NumberTest : public ::testing::Test {
 protected:
  StandIn::Movements& m = StandIn::movements();
  std::vector<EffectItem*> items;
};

using Values = std::vector<std::int32_t>;

}  // namespace

TEST_F(NumberTest, ConstructionStoresStepUnitsAndStartsWithoutMovement) {
  EffectItemNumber item(items, L"透明度", 1.5, -100, 100, 0.01);
  EXPECT_EQ(item.values, Values{150});
  EXPECT_EQ(item.denominator, 100);
  EXPECT_EQ(item.minimum, -10000);
  EXPECT_EQ(item.maximum, 10000);
  EXPECT_EQ(item.movement, &m.noMove);
  EXPECT_TRUE(item.hasRow);
  EXPECT_EQ(item.toString(), "1.50");
  EXPECT_EQ(roundToInt32(2.5), 3);
  EXPECT_EQ(roundToInt32(-2.5), -3);
  EXPECT_EQ(roundToInt32(3e10), 0);
}

TEST_F(NumberTest, ValuesAreWrittenInFixedPointWithTheStepsDecimals) {
  struct Case {
    double step;
    std::int32_t stored;
    std::string text;
  };
  const Case cases[] = {
      {0.01, 150, "1.50"}, {0.01, 5, "0.05"}, {0.01, -5, "-0.05"},   {1, -3, "-3"},
      {0.001, 5, "0.005"}, {0.1, 0, "0.0"},   {0.1, -123, "-12.3"}, {1, 2147483647, "2147483647"},
  };
  for (const auto& c : cases) {
    EffectItemNumber item(items, L"n", 0, -1e12, 1e12, c.step);
    EXPECT_EQ(item.formatValue(c.stored), c.text) << c.stored;
  }
}

TEST_F(NumberTest, TextFormsAreByteExactAndReadBack) {
  struct Case {
    double step;
    std::string text;
    Values values;
    MovementBase* movement;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {0.01, "0.00,12.50,100.00,直線移動,0", {0, 1250, 10000}, &m.linear, 0},
      {1, "-3", {-3}, &m.noMove, 0},
      {0.1, "1.0,2.0,補間移動,3", {10, 20}, &m.interpolation, 3},
      {0.1, "0.0,100.0,ランダム移動,4|30", {0, 1000}, &m.random, 4},
      {0.1, "0.0,50.0,100.0,直線移動(時間制御),0|0.25,0.1,0.25,0.1", {0, 500, 1000}, &m.linearSpeed, 0},
      {1, "5,9,再生範囲,0", {5, 9}, &m.movieRange, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EffectItemNumber item(items, L"n", 0, -1000, 1000, c.step);
    item.fromString(c.text);
    EXPECT_EQ(item.values, c.values);
    EXPECT_EQ(item.movement, c.movement);
    EXPECT_EQ(item.flags, c.flags);
    EXPECT_EQ(item.toString(), c.text);
  }
}

TEST_F(NumberTest, ReadingSingleNumbersRoundsAndLimits) {
  EffectItemNumber item(items, L"n", 0, -100, 100, 0.01);
  item.fromString("1,2,直線移動,0");
  item.fromString("12.345");
  EXPECT_EQ(item.values, Values{1235});
  EXPECT_EQ(item.movement, &m.noMove);
  item.fromString("-12.345");
  EXPECT_EQ(item.values, Values{-1235});
  item.fromString("500");
  EXPECT_EQ(item.values, Values{10000});
}

TEST_F(NumberTest, BadTextFormsThrowTheirTexts) {
  EffectItemNumber item(items, L"n", 0, -100, 100, 1);
  EXPECT_THAT([&] { item.fromString("直線移動,0"); },
              ThrowsMessage<std::runtime_error>(HasSubstr("invalid effect parameter.")));
  EXPECT_THAT([&] { item.fromString("1,2,無い移動,0"); },
              ThrowsMessage<std::runtime_error>(HasSubstr("not found movement.")));
  EXPECT_THROW(item.fromString("x"), std::invalid_argument);
  EXPECT_THROW(item.fromString("0,100,ランダム移動,4|"), std::invalid_argument);
}

TEST_F(NumberTest, LegacyValuesAreConvertedUnlessAlreadyCurrent) {
  EffectItemNumber item(items, L"n", 0, -100, 100, 1);
  System::Installer editModel(Effect::neighbours().convertTrackValue,
                              [](const std::string& legacy) { return legacy + ",直線移動,0"; });
  item.setMtoValue("1,2", L"n", L"e", false);
  EXPECT_EQ(item.toString(), "1,2,直線移動,0");
  item.setMtoValue("7", L"n", L"e", true);
  EXPECT_EQ(item.toString(), "7");
}

TEST_F(NumberTest, SettingAndAddingLimitsToTheRangeAndIgnoresOtherIndices) {
  EffectItemNumber item(items, L"n", 0, -10, 10, 0.1);
  item.setMovement(&m.movieRange);
  item.setValue(2.25, 1);
  EXPECT_EQ(item.values, (Values{0, 23}));
  item.setValue(50, 0);
  item.setValue(5, 2);
  item.setValue(5, -1);
  EXPECT_EQ(item.values, (Values{100, 23}));
  EXPECT_FALSE(item.addValue(1, 0));
  EXPECT_TRUE(item.addValue(-30, 1));
  EXPECT_EQ(item.values, (Values{100, -100}));
  EXPECT_FALSE(item.addValue(1, 5));
  EXPECT_EQ(item.clampValueIndex(-4), 0);
  EXPECT_EQ(item.clampValueIndex(9), 1);
  item.values.clear();
  EXPECT_THAT([&] { item.clampValueIndex(0); },
              ThrowsMessage<std::runtime_error>(HasSubstr("item value index out of range.")));
}

TEST_F(NumberTest, ResizingKeepsTheEndValueLast) {
  EffectItemNumber item(items, L"n", 0, -1000, 1000, 1);
  item.fromString("1,2,3,4,直線移動,0");
  EXPECT_EQ(item.resizeValues(3), 3);
  EXPECT_EQ(item.values, (Values{1, 2, 4}));
  EXPECT_EQ(item.resizeValues(5), 5);
  EXPECT_EQ(item.values, (Values{1, 2, 4, 4, 4}));
  item.flags |= EffectItemNumber::kTwoPoint;
  EXPECT_EQ(item.resizeValues(7), 2);
  EXPECT_EQ(item.values, (Values{1, 4}));
  item.setMovement(&m.noMove);
  EXPECT_EQ(item.resizeValues(4), 1);
}

TEST_F(NumberTest, PointsAreInsertedBeforeTheEndValueFromTheValueMap) {
  EffectItemNumber item(items, L"n", 7, -1000, 1000, 0.1);
  EffectItemNumber other(items, L"o", 0, -1000, 1000, 0.1);
  item.fromString("1.0,2.0,3.0,直線移動,0");
  item.insertPoint(5, nullptr);
  EXPECT_EQ(item.values, (Values{10, 20, 70, 30}));
  SectionValueMap map{{&item, {2000.25, -1}}, {&other, {1, -1}}};
  item.insertPoint(-3, &map);
  EXPECT_EQ(item.values, (Values{20003, 10, 20, 70, 30}));  // not limited to the range
  map[&item] = {4.0, 0};
  item.insertPoint(3, &map);
  EXPECT_EQ(item.values, (Values{20003, 40, 10, 20, 70, 30}));
  item.setPointValue(99, &map);
  EXPECT_EQ(item.values.back(), 40);
  item.setPointValue(0, nullptr);
  EXPECT_EQ(item.values.front(), 70);

  // Fixed counts and two-point items have no points to insert.
  EffectItemNumber fixed(items, L"f", 0, -1, 1, 1);
  fixed.insertPoint(0, nullptr);
  fixed.setPointValue(0, &map);
  EXPECT_EQ(fixed.values, Values{0});
}

TEST_F(NumberTest, AnchorsChangeThePointsTheyStandFor) {
  const ObjectTiming object{0, 30, {10, 20}};
  EffectItemNumber item(items, L"n", 0, -1000, 1000, 1);
  item.fromString("0,10,20,30,直線移動,0");
  EXPECT_TRUE(item.addValueAtAnchor(object, kWholeObjectAnchor, 5));
  EXPECT_EQ(item.values, (Values{5, 15, 25, 35}));
  EXPECT_TRUE(item.setValueAtAnchor(object, 2, -1));
  EXPECT_TRUE(item.setValueAtAnchor(object, 9, 99));
  EXPECT_EQ(item.values, (Values{5, 15, -1, 99}));
  item.resizeValues(2);
  EXPECT_FALSE(item.addValueAtAnchor(object, 1, 3));  // inner point of an item without per-point values
  EXPECT_TRUE(item.addValueAtAnchor(object, 0, 3));
  EXPECT_EQ(item.values, (Values{8, 99}));
  EXPECT_TRUE(item.setValueAtAnchor(object, kWholeObjectAnchor, 1));
  EXPECT_EQ(item.values, (Values{1, 1}));
  EffectItemNumber constant(items, L"c", 0, -1000, 1000, 1);
  EXPECT_TRUE(constant.addValueAtAnchor(object, 2, 4));
  EXPECT_EQ(constant.values, Values{4});
}

TEST_F(NumberTest, OnlyPointsAndConstantsAreEditable) {
  StandIn::Context object(0, 30, {10});
  EffectItemNumber constant(items, L"c", 0, -1, 1, 1);
  EffectItemNumber perPoint(items, L"p", 0, -10, 10, 1);
  perPoint.fromString("0,1,2,直線移動,0");
  EffectItemNumber twoValues(items, L"t", 0, -10, 10, 1);
  twoValues.fromString("0,1,直線移動,0");
  EffectItemNumberGroup group(items, L"Group", {&constant, &twoValues});
  struct Case {
    double frame;
    bool constant, perPoint, twoValues, group;
  };
  const Case cases[] = {
      {0, true, true, true, true},      // the start point
      {5, true, false, false, false},   // between points
      {10, true, true, false, false},   // an inner point
      {30, true, true, true, true},     // the end frame
  };
  for (const auto& c : cases) {
    const auto& context = object.at(c.frame);
    EXPECT_EQ(constant.isEditableAtFrame(context), c.constant) << c.frame;
    EXPECT_EQ(perPoint.isEditableAtFrame(context), c.perPoint) << c.frame;
    EXPECT_EQ(twoValues.isEditableAtFrame(context), c.twoValues) << c.frame;
    EXPECT_EQ(group.isEditableAtFrame(context), c.group) << c.frame;
  }
}

TEST_F(NumberTest, MovementSettingsFollowTheMovement) {
  const ObjectTiming object{0, 30, {10, 20}};
  EffectItemNumber item(items, L"n", 0, -100, 100, 1);
  item.fromString("0,1,2,3,直線移動,0");
  item.movement = &m.interpolation;
  item.applyMovementSetting(object);
  EXPECT_EQ(item.flags, 3u);
  item.movement = &m.random;
  item.applyMovementSetting(object);
  EXPECT_EQ(item.flags, 4u);
  EXPECT_EQ(item.values, (Values{0, 3}));
  EXPECT_EQ(item.params, std::vector<double>{15.0});
  item.movement = &m.linear;
  item.applyMovementSetting(object);
  EXPECT_EQ(item.flags, 0u);
  EXPECT_EQ(item.values, (Values{0, 3, 3, 3}));
  EXPECT_TRUE(item.params.empty());
  item.movement = &m.random;
  EXPECT_EQ(item.getMovementParam(0), 15.0);
  EXPECT_TRUE(item.params.empty());
  EXPECT_EQ(item.getMovementParams(), std::vector<double>{15.0});
}

TEST_F(NumberTest, GroupPartnersShareMovementAndFlags) {
  EffectItemNumber x(items, L"X", 0, -1, 1, 1);
  EffectItemNumber y(items, L"Y", 0, -1, 1, 1);
  EffectItemNumber z(items, L"Z", 0, -1, 1, 1);
  EffectItemNumberGroup group(items, L"Group", {&x, &y, &z});
  EXPECT_EQ(&x.getGroupItem(1), &x);  // not linked
  group.linked = true;
  EXPECT_EQ(&x.getGroupItem(1), &y);
  EXPECT_EQ(&y.getGroupItem(2), &x);
  EXPECT_EQ(&z.getGroupItem(-1), &y);
  z.flags = 1;
  EXPECT_EQ(&x.getGroupItem(2), &x);
}

TEST_F(NumberTest, PositionsAndCopies) {
  StandIn::Context object(10, 40, {10});
  EffectItemNumber item(items, L"n", 0, -1000, 1000, 1);
  item.fromString("0,10,20,直線移動,0");
  EXPECT_DOUBLE_EQ(item.getPointPosition(object.context, 15), 0.5);
  EXPECT_DOUBLE_EQ(item.getPointPosition(object.context, 30), 1.5);
  EXPECT_DOUBLE_EQ(item.getValueAtFrame(object.context, 30), 15);
  EXPECT_DOUBLE_EQ(item.getValueAtTime(object.context, 14.5), 4.5);
  item.flags |= EffectItemNumber::kTwoPoint;
  EXPECT_DOUBLE_EQ(item.getPointPosition(object.context, 25), 0.5);

  EffectItemNumber copy(items, L"n", 0, -1, 1, 0.1);
  EXPECT_FALSE(copy.equals(item));
  copy.copyValue(item);
  EXPECT_TRUE(copy.equals(item));
  EXPECT_EQ(copy.denominator, 1);
  auto clone = item.clone();
  EXPECT_TRUE(clone->equals(item));
}

TEST_F(NumberTest, ATwoPointItemOfOneFrameStartsAtProgressZero) {
  StandIn::Context object(5, 5);
  EffectItemNumber item(items, L"n", 0, -1000, 1000, 1);
  item.fromString("10,20,直線移動,4");
  EXPECT_DOUBLE_EQ(item.getValue(object.at(5)), 10);
}

TEST_F(NumberTest, TimeCurvesBendProgress) {
  EffectItemNumber item(items, L"n", 0, -1, 1, 1);
  item.movement = &m.linearSpeed;
  struct Case {
    std::vector<double> curve;
    double x, expected;
  };
  const std::vector<double> threePoints{0, 0, 0.1, 0.2, 0.5, 0.8, 0.1, 0, 1, 1, 0.2, 0.1};
  const Case cases[] = {
      {{0, 0, 0, 0}, 0.3, 0.3},
      {{0, 0, 0, 0}, 0.77, 0.77},
      {{0.5, 0, 0.5, 0}, 0.1, 0.014621628347726257},
      {{0.5, 0, 0.5, 0}, 0.25, 0.10589254301520351},
      {{0.5, 0, 0.5, 0}, 0.9, 0.9853783716522737},
      {threePoints, 0.2, 0.3855731261080764},
      {threePoints, 0.5, 0.8},
      {threePoints, 0.7, 0.8571929191246617},
      {threePoints, 1.2, 1.0},
      {{0.5, 0, 0.5}, 0.25, 0.25},  // not a multiple of 4
  };
  for (const auto& c : cases) {
    item.curve = c.curve;
    EXPECT_NEAR(item.applyTimeCurve(c.x), c.expected, 1e-6) << c.x;
  }
  item.movement = &m.linear;  // no time control
  EXPECT_EQ(item.applyTimeCurve(0.25), 0.25);
}

TEST_F(NumberTest, RandomSeedHashesTheNameAndRange) {
  EffectItemNumber x(items, L"X", 0, -0.05, 700, 0.01);
  EXPECT_EQ(x.getRandomSeed(), 0x423e91f9u);
  EffectItemNumber named(items, L"ランダム", 0, -1000, 1000, 0.1);
  EXPECT_EQ(named.getRandomSeed(), 0xd9fa638eu);
}
