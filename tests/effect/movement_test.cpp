#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effect/effect_items.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "stand_ins.h"
#include "support/test_support.h"
#include "system/installer.h"

using namespace Effect;
using ::testing::HasSubstr;

namespace {

class MovementTest : public ::testing::Test {
 protected:
  // An item on the object (start, end, boundaries) holding text.
  EffectItemNumber& item(const std::string& text, double step = 1, const wchar_t* name = L"X") {
    owned.push_back(std::make_unique<EffectItemNumber>(items, name, 0, -100000, 100000, step));
    owned.back()->fromString(text);
    return *owned.back();
  }
  struct Row {
    double frame;
    double value;
  };
  void expectValues(const EffectItemNumber& number, StandIn::Context& object, const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      EXPECT_NEAR(number.getValue(object.at(row.frame)), row.value, 1e-9) << "frame " << row.frame;
    }
  }
  StandIn::Movements& m = StandIn::movements();
  std::vector<EffectItem*> items;
  std::vector<std::unique_ptr<EffectItemNumber>> owned;
};

}  // namespace

TEST_F(MovementTest, TheBuiltInMovementsCarryTheirSettings) {
  struct Case {
    const MovementBase& movement;
    const wchar_t* name;
    std::int32_t count, start, end, twoPoint;
    int freeAnchor, inMenu, timeControl;
    std::size_t params;
  };
  const Case cases[] = {
      {m.noMove, L"移動無し", 1, -1, -1, 0, 1, 1, 0, 0},
      {m.movieRange, L"再生範囲", 2, -1, -1, 0, 1, 0, 0, 0},
      {m.linear, L"直線移動", -1, 0, 0, 0, 1, 1, 0, 0},
      {m.linearSpeed, L"直線移動(時間制御)", -1, 0, 0, -1, 0, 1, 1, 0},
      {m.interpolation, L"補間移動", -1, 1, 1, -1, 1, 1, 0, 0},
      {m.interpolationSpeed, L"補間移動(時間制御)", -1, -1, -1, -1, 0, 1, 1, 0},
      {m.random, L"ランダム移動", -1, -1, -1, 2, 1, 1, 0, 1},
      {m.teleport, L"瞬間移動", -1, -1, -1, -1, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    EXPECT_STREQ(c.movement.name, c.name);
    EXPECT_EQ(c.movement.valueCount, c.count);
    EXPECT_EQ(c.movement.startFlag, c.start);
    EXPECT_EQ(c.movement.endFlag, c.end);
    EXPECT_EQ(c.movement.twoPoint, c.twoPoint);
    EXPECT_EQ(c.movement.freeAnchor, c.freeAnchor);
    EXPECT_EQ(c.movement.inMenu, c.inMenu);
    EXPECT_EQ(c.movement.timeControl, c.timeControl);
    EXPECT_EQ(c.movement.defaultParams.size(), c.params);
    EXPECT_EQ(c.movement.hasTrack(), &c.movement != &m.random);
  }
  EXPECT_EQ(m.random.defaultParams[0], 15.0);
}

TEST_F(MovementTest, TheBaseHasNoValue) {
  MovementBase bare(L"bare", -1, -1, -1, 0, 1, 1, 0);
  EffectItemNumber& number = item("0,1,直線移動,0");
  StandIn::Context object(0, 10);
  EXPECT_THAT([&] { bare.getValue(number, object.context.section, object.context); },
              testing::ThrowsMessage<std::runtime_error>(HasSubstr("not implement.")));
  EXPECT_EQ(bare.getSectionIndex(number, object.context.section), -1);
  EXPECT_TRUE(bare.isPointValueUsed(number, 1));
  const ObjectTiming timing{100, 140, {10, 30}};
  EXPECT_EQ(bare.getPointPositions(number, timing), (std::vector<double>{0.25, 0.75}));
}

TEST_F(MovementTest, FixedMovementsGiveTheFirstValue) {
  StandIn::Context object(0, 30, {10});
  EffectItemNumber& still = item("-3.5", 0.1);
  EffectItemNumber& range = item("2.0,9.0,再生範囲,0", 0.1);
  expectValues(still, object, {{0, -3.5}, {17, -3.5}, {30, -3.5}});
  expectValues(range, object, {{0, 2}, {30, 2}});
}

TEST_F(MovementTest, LinearInterpolatesEachSectionAndEasesFlaggedEnds) {
  StandIn::Context object(0, 30, {10});
  expectValues(item("0,100,40,直線移動,0"), object,
               {{0, 0}, {5, 50}, {9, 90}, {9.5, 95}, {10, 100}, {20, 70}, {30, 40}});
  expectValues(item("0,100,40,直線移動,1"), object, {{5, 31.25}, {10, 100}, {20, 70}});
  expectValues(item("0,100,40,直線移動,2"), object, {{5, 50}, {20, 58.75}, {30, 40}});
  expectValues(item("7,直線移動,0"), object, {{0, 7}, {15, 7}, {30, 7}});

  StandIn::Context single(0, 10);
  for (const auto& text : {"0,100,直線移動,0", "0,100,直線移動,3"}) {
    EXPECT_DOUBLE_EQ(item(text).getValue(single.at(5)), 50) << text;
  }
  EXPECT_DOUBLE_EQ(item("0,100,直線移動,1").getValue(single.at(5)), 31.25);
}

TEST_F(MovementTest, TeleportHoldsEachSectionsStartValue) {
  StandIn::Context object(0, 30, {10, 20});
  EffectItemNumber& number = item("0,100,40,-5,瞬間移動,0");
  expectValues(number, object, {{0, 0}, {9, 0}, {10, 100}, {19, 100}, {20, 40}, {30, 40}});
  EXPECT_TRUE(m.teleport.isPointValueUsed(number, 2));
  EXPECT_FALSE(m.teleport.isPointValueUsed(number, 3));
}

TEST_F(MovementTest, InterpolationPassesThroughThePointsOnASmoothCurve) {
  StandIn::Context object(0, 30, {10});
  expectValues(item("0,100,40,補間移動,0"), object,
               {{0, 0}, {5, 67.43717193603516}, {10, 100}, {15, 90.4066342562437}, {25, 58.18850077688694}, {30, 40}});
  expectValues(item("0,100,40,補間移動,3"), object, {{5, 57.010650634765625}, {25, 48.98260623216629}});

  // Three equally spaced points in equal sections stay on their line,
  // rising steadily from point to point.
  StandIn::Context even(0, 20, {10});
  expectValues(item("0,10,20,補間移動,0"), even,
               {{0, 0}, {2, 1.4617993600000005}, {4, 3.3437429200000004}, {6, 5.45043708}, {8, 7.70292064},
                {10, 10}, {12, 12.297079360000001}, {14, 14.549562919999996}, {16, 16.65625708},
                {18, 18.53820064}, {20, 20}});
}

TEST_F(MovementTest, LinearSpeedMovesAtConstantSpeedAlongThePath) {
  StandIn::Context object(0, 30, {20});
  EffectItemNumber& number = item("0,10,30,直線移動(時間制御),0");
  expectValues(number, object, {{0, 0}, {5, 5}, {10, 10}, {15, 15}, {30, 30}});
  EXPECT_EQ(m.linearSpeed.getSectionIndex(number, object.at(9).section), 0);
  EXPECT_EQ(m.linearSpeed.getSectionIndex(number, object.at(11).section), 1);
  const auto positions = m.linearSpeed.getPointPositions(number, *object.context.object);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_DOUBLE_EQ(positions[0], 1.0 / 3.0);

  expectValues(item("0,10,30,直線移動(時間制御),1"), object,
               {{0, 0}, {5, 1.4814814814814814}, {10, 5.185185185185185}, {15, 10}, {20, 16.666666666666664},
                {30, 30}});
  EXPECT_TRUE(m.linearSpeed.getPointPositions(item("5,5,5,直線移動(時間制御),0"), *object.context.object).empty());
}

TEST_F(MovementTest, InterpolationSpeedFollowsTheSmoothPathAtConstantSpeed) {
  StandIn::Context object(0, 30, {10});
  EffectItemNumber& number = item("0,100,40,補間移動(時間制御),0");
  expectValues(number, object,
               {{0, 0},
                {5, 30.4915329554798},
                {10, 62.674402502057625},
                {15, 90.3681054493961},
                {20, 99.11095309935455},
                {25, 75.12108762012326},
                {30, 40}});
  EXPECT_EQ(m.interpolationSpeed.getSectionIndex(number, object.at(20).section), 1);
  EXPECT_DOUBLE_EQ(item("4,補間移動(時間制御),0").getValue(object.at(12)), 4);
}

TEST_F(MovementTest, RandomMovementIsARepeatableSmoothSequence) {
  EXPECT_DOUBLE_EQ(RandomMove::unitRandom(0x12345678, -1), 0.7411906123161316);
  EXPECT_DOUBLE_EQ(RandomMove::unitRandom(0x12345678, 0), 0.25465473532676697);
  EXPECT_DOUBLE_EQ(RandomMove::unitRandom(0x12345678, 2), 0.6572920680046082);
  EXPECT_DOUBLE_EQ(RandomMove::unitRandom(static_cast<std::int32_t>(0x87654321), 7), 0.105589859187603);

  StandIn::Context object(5, 300);
  object.context.layer = 2;
  EffectItemNumber& number = item("0.0,100.0,ランダム移動,4", 0.1, L"ランダム");
  const std::vector<Row> sequence = {{5, 39.85731303691864},  {6, 39.40801746482276},   {12, 44.99559870151974},
                                     {20, 49.246156215667725}, {35, 20.317168533802032}, {50, 27.04852819442749},
                                     {299, 74.43405342499602}};
  expectValues(number, object, sequence);
  object.context.index = 1;
  expectValues(number, object, {{5, 64.4045352935791}, {20, 81.17506504058838}});

  // Every input of the seed changes the sequence.
  object.context.index = 0;
  const double reference = number.getValue(object.at(20));
  object.context.layer = 3;
  EXPECT_NE(number.getValue(object.at(20)), reference);
  object.context.layer = 2;
  EXPECT_NE(item("0.0,100.0,ランダム移動,4", 0.1, L"ランダム2").getValue(object.at(20)), reference);
  EXPECT_NE(item("0.0,100.0,ランダム移動,4", 0.01, L"ランダム").getValue(object.at(20)), reference);
  StandIn::Context moved(6, 300);
  moved.context.layer = 2;
  EXPECT_NE(number.getValue(moved.at(21)), reference);

  EffectItemNumber& flat = item("42.0,42.0,ランダム移動,4", 0.1);
  expectValues(flat, object, {{5, 42}, {77, 42}});
}

TEST_F(MovementTest, ScriptMovementHeadersAreReadInOrder) {
  struct Case {
    std::string source;
    std::int32_t start, end, twoPoint;
    std::vector<double> params;
    int timeControl;
  };
  const Case cases[] = {
      {"--param:15\n--param:\nreturn 0", -1, -1, 0, {15, 0}, 0},
      {"--speed:1,0\r\n", 1, 0, 0, {}, 0},
      {"--speed\n", 0, 0, 0, {}, 0},
      {"--speed: 2 , 3 \n--twopoint\n--timecontrol", 1, 1, 2, {}, 1},
      {"--[[\n--speed:1,1\n]]--param:2.5,9\n", -1, -1, 0, {2.5}, 0},
      {"  --param:1\n-- param:1\n", -1, -1, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ScriptMovement movement(L"揺れ");
    movement.script.source = c.source;
    movement.makeScriptParams(nullptr, nullptr);
    EXPECT_EQ(movement.startFlag, c.start);
    EXPECT_EQ(movement.endFlag, c.end);
    EXPECT_EQ(movement.twoPoint, c.twoPoint);
    EXPECT_EQ(movement.defaultParams, c.params);
    EXPECT_EQ(movement.timeControl, c.timeControl);
    EXPECT_EQ(movement.freeAnchor, c.timeControl ? 0 : 1);
  }
}

namespace {

class ScriptInstance : public MovementScriptInstance {
 public:
  explicit ScriptInstance(double offset) : offset_(offset) {}
  double executeMovement(const std::string& source) override {
    if (source == "error") throw std::runtime_error("bad script");
    return offset_ + static_cast<double>(source.size());
  }

 private:
  double offset_;
};

class ScriptPlugin : public MovementScriptPlugin {
 public:
  explicit ScriptPlugin(std::string language) : language(std::move(language)) {}
  std::unique_ptr<MovementScriptInstance> createMovementInstance(const ScriptMovement&, const EffectItemNumber& item,
                                                                 const Render::SectionTime& position,
                                                                 const Render::RenderObject&) override {
    return std::make_unique<ScriptInstance>(item.getPointValue(0) + position.offset);
  }
  std::string language;
};

class Scripts : public ScriptServices {
 public:
  std::shared_ptr<MovementScriptPlugin> findScriptPlugin(const char* language) override {
    const std::string name = language == nullptr ? "luaJIT" : language;
    if (name != "lua" && name != "luaJIT") throw std::runtime_error("not found script plugin.");
    return std::make_shared<ScriptPlugin>(name);
  }
  void makeScriptParams(Effect::ScriptEffect&, std::wstring*, const char*) override {}
};

}  // namespace

TEST_F(MovementTest, ScriptMovementsRunThroughTheirPluginAndGiveZeroOnErrors) {
  Scripts scripts;
  System::Installer plugins(Effect::neighbours().scripts, &scripts);
  ScriptMovement movement(L"揺れ");
  EXPECT_STREQ(movement.name, L"揺れ");
  std::wstring label;
  movement.script.source = "--script:lua\n--label:動き\n--information:説明 text\nreturn 1";
  movement.makeScriptParams(&label, "luaJIT");
  EXPECT_EQ(label, L"動き");
  EXPECT_EQ(movement.script.information, L"説明 text");
  ASSERT_NE(movement.script.plugin, nullptr);
  EXPECT_EQ(static_cast<ScriptPlugin&>(*movement.script.plugin).language, "lua");

  StandIn::Context object(0, 30);
  EffectItemNumber& number = item("4");
  const double sourceLength = static_cast<double>(movement.script.source.size());
  EXPECT_DOUBLE_EQ(movement.getValue(number, object.at(3).section, object.context), 4 + 3 + sourceLength);

  TestSupport::LogCapture log;
  movement.script.source = "error";
  EXPECT_EQ(movement.getValue(number, object.context.section, object.context), 0.0);
  ASSERT_EQ(log.ofType("WARN").size(), 1u);
  EXPECT_EQ(log.ofType("WARN")[0].tag, "Effect::ScriptMovement::getValue");
  EXPECT_THAT(log.ofType("WARN")[0].message, HasSubstr("script exception: bad script"));

  // An unknown language stops the header and the default plugin is taken.
  log.clear();
  ScriptMovement other(L"他");
  other.script.source = "--script:python\n--param:3\n";
  other.makeScriptParams(nullptr, "luaJIT");
  EXPECT_TRUE(other.defaultParams.empty());
  ASSERT_NE(other.script.plugin, nullptr);
  EXPECT_EQ(static_cast<ScriptPlugin&>(*other.script.plugin).language, "luaJIT");
  ASSERT_EQ(log.ofType("WARN").size(), 1u);
  EXPECT_THAT(log.ofType("WARN")[0].message, HasSubstr("script params load faild"));
  plugins.remove();
}
