// obj.setanchor and the script effect's side of its anchors: the values the
// points show and the drags that move the tracks and table variables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "edit/object.h"
#include "effect/anchor_list.h"
#include "effect/neighbours.h"
#include "script_fixture.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

// Anchors as a preview of the focus object asks for them. The view flattens
// depth so that every point is in front, and x and y project onto
// themselves.
class PreviewAnchors : public Effect::AnchorServices {
 public:
  PreviewAnchors() { Effect::neighbours().anchors = this; }
  ~PreviewAnchors() override { Effect::neighbours().anchors = nullptr; }

  const Effect::ObjectTiming& getTiming(const Edit::Object& object) override { return object; }
  const std::vector<std::shared_ptr<Effect::EffectBase>>& getEffects(const Edit::Object& object) override {
    return object.effects;
  }
  bool isClippingObject(const Edit::Object&) override { return false; }
  bool isSelected(const Edit::Object&) override { return false; }
  bool isLayerLocked(const Render::RenderObject&) override { return layerLocked; }
  bool isFocusObject(const Render::RenderObject& context) override { return context.currentObject.get() == focus; }
  Settings getSettings() override { return {}; }
  Effect::OutputView getOutputView(Render::RenderObject& context) override { return context.getPlacementView(); }
  Scope getScope(const Render::RenderObject&) override { return {}; }
  Matrices getMatrices(const Render::RenderObject&, const Effect::OutputView&) override {
    Matrices m;
    m.view = Effect::Matrix4::scaling(1, 1, 0);
    return m;
  }
  void setCameraTarget(const Render::RenderObject&, const std::array<float, 3>&) override {}
  const Anchor::AnchorIcon* getClippingIcon(bool) override { return nullptr; }
  std::array<float, 2> getFrameSize() override { return {1920, 1080}; }
  void setCurrentFrame(std::int32_t) override {}
  void setVisibleClippingObjectView(bool) override {}
  const Edit::Object* getSettingObject() override { return nullptr; }
  std::int32_t getSettingSection() override { return 0; }
  void updateSettingSection(std::int32_t) override {}
  void notifySettingSection(std::int32_t) override {}

  const Edit::Object* focus = nullptr;
  bool layerLocked = false;
};

class AnchorTest : public LanguageTest {
 protected:
  // The script as the object's only effect, the focus of a preview.
  void useScript(const std::string& header) {
    effect_ = prototype(header, GetParam());
    object_ = std::make_shared<Edit::Object>(0, 99, 0);
    object_->boundaries = {50};
    object_->effects = {effect_};
    context.currentObject = object_;
    context.object = object_;
    context.anchors = &anchors_;
    preview_.focus = object_.get();
  }
  std::wstring run(const std::string& code) { return runEffect(*effect_, &code); }

  std::vector<const Anchor::AnchorItem*> itemsOf(Anchor::AnchorShape shape) const {
    std::vector<const Anchor::AnchorItem*> out;
    for (const auto& item : anchors_.items) {
      if (item->shape == shape) out.push_back(item.get());
    }
    return out;
  }
  std::size_t lines() const {
    return itemsOf(Anchor::AnchorShape::ColorPath).size() + itemsOf(Anchor::AnchorShape::Path).size();
  }

  std::shared_ptr<Effect::ScriptEffect> effect_;
  std::shared_ptr<Edit::Object> object_;
  Anchor::AnchorList anchors_;
  PreviewAnchors preview_;
};

// The flags the script gave, without those of the anchor list.
std::uint32_t scriptFlags(const Anchor::AnchorItem& item) {
  return item.flags & (Effect::ScriptEffect::kAnchorIn | Effect::ScriptEffect::kAnchorOut |
                       Effect::ScriptEffect::kAnchorTwoCoordinates | Effect::ScriptEffect::kAnchorThreeCoordinates);
}

const char kTracks[] = "--track0:X,-1000,1000,0,1\n--track1:Y,-1000,1000,0,1\n--track2:Z,-1000,1000,0,1\n";

TEST_P(AnchorTest, OnlyAnEditablePreviewOfTheFocusObjectGetsAnchors) {
  useScript(kTracks);
  const struct {
    const char* why;
    std::function<void()> set;
  } cases[] = {
      {"not a preview", [&] { context.anchors = nullptr; }},
      {"not the focus", [&] { preview_.focus = nullptr; }},
      {"layer locked", [&] { preview_.layerLocked = true; }},
      {"effect locked", [&] { effect_->lock = 1; }},
  };
  for (const auto& c : cases) {
    useScript(kTracks);
    c.set();
    EXPECT_EQ(run("mes(obj.setanchor('pts', 5, 'line'))"), L"5") << c.why;
    EXPECT_TRUE(anchors_.items.empty()) << c.why;
  }
  useScript(kTracks);
  context.currentObject = std::make_shared<Edit::Object>(0, 99, 0);
  EXPECT_EQ(run("mes(select('#', obj.setanchor('pts', 5)))"), L"0") << "an effect outside the chain";
}

TEST_P(AnchorTest, TrackAnchorsStandForTheSectionPoints) {
  useScript(kTracks);
  effect_->getTrackItem(0)->values = {1, 2, 3};
  effect_->getTrackItem(1)->values = {7};
  effect_->getTrackItem(2)->values = {4, 5};
  EXPECT_EQ(run("mes(obj.setanchor('track', 0, 'line'))"), L"3");
  const auto points = itemsOf(Anchor::AnchorShape::CircleMedium);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(lines(), 2u);
  const Anchor::Vector4 expected[3] = {{1, 7, 0, 1}, {2, 7, 0, 1}, {3, 7, 0, 1}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(points[k]->id, static_cast<std::int32_t>(k));
    EXPECT_EQ(scriptFlags(*points[k]), Effect::ScriptEffect::kAnchorTwoCoordinates);
    EXPECT_EQ(points[k]->position, expected[k]);
    EXPECT_EQ(points[k]->name, "track");
    EXPECT_EQ(points[k]->index, 6);
  }
  effect_->getTrackItem(0)->values = {1};
  anchors_.clear();
  EXPECT_EQ(run("mes(obj.setanchor('track', 0) .. ',' .. obj.setanchor('track', 0, 'xyz'))"), L"1,2");
  EXPECT_EQ(itemsOf(Anchor::AnchorShape::CircleMedium).back()->position, (Anchor::Vector4{1, 7, 4, 1}));
}

TEST_P(AnchorTest, ATableVariableIsExtendedWithZeros) {
  useScript("--param:pts={1,2,3}");
  EXPECT_EQ(run("local n = obj.setanchor('pts', 2) mes(n .. ',' .. #pts .. ',' .. pts[4])"), L"2,4,0");
  const auto points = itemsOf(Anchor::AnchorShape::CircleMedium);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1]->position, (Anchor::Vector4{3, 0, 0, 1}));
  EXPECT_EQ(points[1]->name, "pts");
  EXPECT_EQ(points[1]->index, 4);
  anchors_.clear();
  EXPECT_EQ(run("local n = obj.setanchor('pts', 400, 'xyz') mes(n .. ',' .. #pts .. ',' .. pts[1200])"), L"400,1200,0");
  EXPECT_EQ(itemsOf(Anchor::AnchorShape::CircleMedium).size(), 400u);
  anchors_.clear();
  EXPECT_EQ(run("mes(obj.setanchor({10, 20, 30, 40}, 2, 'line'))"), L"2");
  EXPECT_TRUE(itemsOf(Anchor::AnchorShape::CircleMedium).empty()) << "a table argument gives lines only";
  EXPECT_EQ(lines(), 1u);
}

TEST_P(AnchorTest, GroupsAndLinePatterns) {
  useScript("--param:pts={0,0,10,0,20,0,30,0}");
  run("obj.setanchor('pts', 4, 'inout', 'line')");
  const auto points = itemsOf(Anchor::AnchorShape::CircleMedium);
  ASSERT_EQ(points.size(), 4u);
  const std::uint32_t two = Effect::ScriptEffect::kAnchorTwoCoordinates;
  EXPECT_EQ(scriptFlags(*points[1]), two | Effect::ScriptEffect::kAnchorIn);
  EXPECT_EQ(scriptFlags(*points[2]), two | Effect::ScriptEffect::kAnchorOut);
  EXPECT_EQ(lines(), 2u) << "one line within each pair";
  const struct {
    const char* call;
    std::size_t lines;
  } patterns[] = {
      {"obj.setanchor('pts', 1, 'loop')", 1},  {"obj.setanchor('pts', 3, 'star')", 3},
      {"obj.setanchor('pts', 3, 'arm')", 3},   {"obj.setanchor('pts', 3, 'loop')", 3},
      {"obj.setanchor('pts', 3)", 0},          {"obj.setanchor('pts', 3, 'line', 'color')", 2},
  };
  for (const auto& c : patterns) {
    anchors_.clear();
    run(c.call);
    EXPECT_EQ(lines(), c.lines) << c.call;
  }
  anchors_.clear();
  run("obj.setanchor('pts', 2, 'color', 0xff0000, 'line')");
  ASSERT_EQ(itemsOf(Anchor::AnchorShape::ColorPath).size(), 1u);
  EXPECT_EQ(itemsOf(Anchor::AnchorShape::ColorPath)[0]->color, (System::RGBA{1, 0, 0, 1}));
}

// A drag of the anchor by whole pixels on a canvas of 2 x 2 pixels, which
// moves the point by the same amount.
Anchor::AnchorEvent drag(const Anchor::AnchorItem& item, Anchor::AnchorCanvas& canvas, std::int32_t x,
                         std::int32_t y) {
  canvas.frame = {0, 0, 2, 2};
  Anchor::AnchorEvent event(item, Anchor::AnchorEventKind::Drag, &canvas);
  event.x = x;
  event.y = -y;
  return event;
}

TEST_P(AnchorTest, DragsMoveTheTableEntriesAndTracks) {
  useScript(std::string(kTracks) + "--param:pts={0,0,100,100}");
  run("obj.setanchor('pts', 2) obj.setanchor('track', 0, 'xyz')");
  const auto points = itemsOf(Anchor::AnchorShape::CircleMedium);
  ASSERT_EQ(points.size(), 3u);
  Anchor::AnchorCanvas canvas;
  Anchor::AnchorEvent moved = drag(*points[1], canvas, 5, 5);
  EXPECT_TRUE(effect_->anchorEvent(moved, 0));
  auto* table = dynamic_cast<Effect::EffectItemString*>(effect_->findVariable("pts"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->value, L"0.00,0.00,105.00,105.00");
  moved.x = 7;  // the next step of the same drag moves by the difference only
  effect_->anchorEvent(moved, 0);
  EXPECT_EQ(table->value, L"0.00,0.00,107.00,105.00");

  table->value = L"1,abc,3";
  Anchor::AnchorEvent second = drag(*points[1], canvas, 2, 0);
  second.position = second.startPosition = {0, 0, 0, 1};
  effect_->anchorEvent(second, 0);
  EXPECT_EQ(table->value, L"1.00,0.00,2.00,0.00");

  Anchor::AnchorEvent track = drag(*points[2], canvas, 3, -4);
  effect_->anchorEvent(track, 0);
  EXPECT_EQ(effect_->getTrackItem(0)->getPointValue(0), 3);
  EXPECT_EQ(effect_->getTrackItem(1)->getPointValue(0), -4);
  EXPECT_EQ(effect_->getTrackItem(2)->getPointValue(0), 0);
  Anchor::AnchorEvent click(*points[0], Anchor::AnchorEventKind::Click, &canvas);
  EXPECT_FALSE(effect_->anchorEvent(click, 0));
}

TEST_P(AnchorTest, TrackValuesFollowTheSectionPoints) {
  useScript(kTracks);
  Effect::EffectItemNumber& x = *effect_->getTrackItem(0);
  const struct {
    std::vector<std::int32_t> stored;
    std::vector<float> expected;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}},  // one value per point
      {{7}, {7, 7, 7}},        // a constant
      {{4, 9}, {4, 4, 9}},     // two values on two sections: the movement's value at the boundary
  };
  for (const auto& c : cases) {
    x.values = c.stored;
    std::vector<float> firsts;
    const std::vector<float> values = effect_->getTrackAnchorValues(context, 2, 3);
    for (std::size_t k = 0; k < values.size(); k += 2) firsts.push_back(values[k]);
    EXPECT_EQ(firsts, c.expected);
  }
  EXPECT_TRUE(effect_->getTableValues("none").empty());
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, AnchorTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
