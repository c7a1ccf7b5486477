// Commands on section points, timing, groups, effect flags and movements;
// current-frame moves, scenes from dropped files, display aids and layer
// ranges.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "edit/command_fixture.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "system/text.h"

namespace EditTest {
namespace {

using namespace Edit::EditCommand;

// A filter with a group of two number items, not in the registry.
struct Mover : StandIn<Mover> {
  static constexpr const wchar_t* kName = L"移動テスト";
  Mover() : StandIn(Effect::kFilter, Effect::kVideo, 1) {}
  Effect::EffectItemNumber x{items, L"X", 0, -1000, 1000, 0.1};
  Effect::EffectItemNumber y{items, L"Y", 0, -1000, 1000, 0.1};
  Effect::EffectItemNumberGroup xy{items, L"XY", {&x, &y}, false};
};

// Media files as the input service would describe them.
struct MediaFiles : Effect::MediaFileServices {
  bool canLoadSvg(const std::wstring&) override { return true; }
  bool canLoadModel(const std::wstring&) override { return false; }
  bool isVideoExtension(const std::wstring&) override { return true; }
  bool isAudioExtension(const std::wstring&) override { return true; }
  std::optional<InputFileInfo> openAnyType(const std::wstring& path) override {
    if (path.find(L"movie") != std::wstring::npos) return InputFileInfo{3, 120, 640, 480, 24000, 1001, 48000};
    if (path.find(L"sound") != std::wstring::npos) return InputFileInfo{2, 0, 0, 0, 0, 1, 22050};
    return std::nullopt;
  }
};

class TimingCommandTest : public CommandFixture {
 protected:
  std::shared_ptr<Edit::Object> mover(std::int32_t layer, std::int32_t start, std::int32_t end) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    const auto object = section.getScene().createEmptyObject(layer, start, end);
    object->effects.push_back(std::make_shared<Mover>());
    return object;
  }
  static Mover& moverOf(const Edit::Object& object) { return effectAt<Mover>(object, 0); }
  static void give(Edit::Object& object, Effect::EffectItemNumber& item, const wchar_t* movement) {
    item.setMovement(&Effect::findMovement(movement));
    item.resizeValues(static_cast<std::int32_t>(object.boundaries.size()) + 2);
  }

  MediaFiles files;
  System::Installer installed_{Effect::neighbours().files, &files};
};

// Section points.

TEST_F(TimingCommandTest, CreatedSectionPointsTakeTheValuesAtTheirFrame) {
  const auto object = figure(0, 0, 100);
  setMovement(*object, L"直線移動");
  Effect::EffectItemNumber& x = effectAt<Figure>(*object, 0).x;
  x.setValue(100, 1);
  const auto other = figure(1, 50, 60);
  select({object, other});
  const std::string before = describe();
  createSection(50);
  EXPECT_EQ(infoLines("Edit::EditCommand::createSection"), std::vector<std::wstring>{L"create section frame=50 num=2"});
  EXPECT_EQ(x.values.size(), 3u);
  EXPECT_EQ(x.getPointValue(1), 50);
  expectUndoRedo(before, "0:0-100/50 1:50-60");
  undo().undo();
  EXPECT_EQ(x.values.size(), 2u);
  EXPECT_EQ(x.getPointValue(1), 100);
}

TEST_F(TimingCommandTest, DeletingSectionPointsAtAFrameRemovesOnlyExactBoundaries) {
  const auto object = figure(0, 100, 199);
  createSection(object, 130);
  createSection(object, 160);
  EXPECT_EQ(infoLines("Edit::EditCommand::createSection"),
            (std::vector<std::wstring>{L"create section layer=0 frame=130", L"create section layer=0 frame=160"}));
  focus(object);
  EXPECT_TRUE(isSectionPoint(*object, 160));
  EXPECT_FALSE(isSectionPoint(*object, 161));
  const std::string before = describe();
  deleteSection(100);  // the start is no boundary
  deleteSection(145);
  EXPECT_EQ(describe(), before);
  EXPECT_EQ(undoGroups(), 2u);
  deleteSection(160);
  expectUndoRedo(before, "0:100-199/30");
  deleteSection(object, 1);
  EXPECT_EQ(infoLines("Edit::EditCommand::deleteSection").back(), L"delete section layer=0 frame=100 section=1");
  EXPECT_EQ(describe(), "0:100-199");
}

// Timing.

TEST_F(TimingCommandTest, LeftGapRemovalClosesTheGapBeforeEachTarget) {
  const auto first = figure(0, 100, 149);
  figure(0, 200, 220);
  const auto touching = figure(1, 0, 9);
  const auto next = figure(1, 10, 19);
  select({next});
  removeObjectLeftGap();
  EXPECT_EQ(undoGroups(), 0u);  // nothing changed, nothing recorded
  EXPECT_TRUE(scene().selection.objects.empty());
  select({first, next});
  const std::string before = describe();
  removeObjectLeftGap();
  EXPECT_EQ(infoLines("Edit::EditCommand::removeObjectLeftGap").back(), L"remove left gap num=2");
  expectUndoRedo(before, "0:0-49 0:100-120 1:0-9 1:10-19");
  EXPECT_EQ(touching->start, 0);
}

TEST_F(TimingCommandTest, InsertedEmptyFramesPushLaterObjects) {
  figure(0, 40, 60);
  figure(1, 50, 70);
  figure(2, 10, 20);
  ui.frameAnswer = 0;
  insertNullFrame(50);
  EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"空のフレームを挿入|0"});
  ui.frameAnswer.reset();
  insertNullFrame(50);
  EXPECT_TRUE(infoLines("Edit::EditCommand::insertNullFrame").empty());
  ui.frameAnswer = 10;
  const std::string before = describe();
  insertNullFrame(50);
  EXPECT_EQ(infoLines("Edit::EditCommand::insertNullFrame"), std::vector<std::wstring>{L"insert null frame length=10"});
  expectUndoRedo(before, "0:40-60 1:60-80 2:10-20");
}

TEST_F(TimingCommandTest, InsertedEmptyFramesNeverPushPastTheLastFrame) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  figure(0, 0, 9);
  figure(0, kMax - 100, kMax - 5);
  ui.frameAnswer = 2000000000;
  insertNullFrame(10);
  EXPECT_EQ(describe(), "0:0-9 0:" + std::to_string(kMax - 95) + "-" + std::to_string(kMax));
}

TEST_F(TimingCommandTest, ObjectLengthScalesEachTarget) {
  const auto object = figure(0, 0, 99);
  createSection(object, 50);
  const auto plain = figure(1, 0, 9);
  figure(1, 20, 30);
  select({object, plain});
  ui.frameAnswer = 50;
  const std::string before = describe();
  changeObjectLength();
  EXPECT_EQ(ui.calls.back(), L"オブジェクトの長さを変更|100");
  EXPECT_EQ(infoLines("Edit::EditCommand::changeObjectLength"),
            std::vector<std::wstring>{L"change object length num=2 length=50"});
  // The plain object stops before its neighbour.
  expectUndoRedo(before, "0:0-49/24 1:0-19 1:20-30");
  // Zero and less give one frame.
  scene().selection.clear();
  focus(plain);
  ui.frameAnswer = 0;
  changeObjectLength();
  EXPECT_EQ(plain->end, 0);
}

TEST_F(TimingCommandTest, SectionLengthKeepsTheLaterSections) {
  const auto object = figure(0, 0, 99);
  createSection(object, 50);
  ui.frameAnswer = 30;
  const std::string before = describe();
  changeSectionLength(object, 0);
  EXPECT_EQ(ui.calls.back(), L"区間の長さを変更|50");
  EXPECT_EQ(infoLines("Edit::EditCommand::changeSectionLength"),
            std::vector<std::wstring>{L"change section length section=0 length=30"});
  expectUndoRedo(before, "0:0-79/30");
  // The last section offers one less than its frame count.
  changeSectionLength(object, 1);
  EXPECT_EQ(ui.calls.back(), L"区間の長さを変更|49");
  ui.calls.clear();
  changeSectionLength(object, 2);
  changeSectionLength(object, -1);
  EXPECT_TRUE(ui.calls.empty());
}

// Groups.

TEST_F(TimingCommandTest, GroupingNeedsTwoSelectedObjects) {
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 0, 9);
  select({a});
  focus(b);
  setGroup();
  EXPECT_EQ(a->group, nullptr);
  select({b});
  const std::string before = describe();
  setGroup();
  EXPECT_EQ(infoLines("Edit::EditCommand::setGroup"), std::vector<std::wstring>{L"set group object num=2"});
  expectUndoRedo(before, "0:0-9g1 1:0-9g1");
  scene().selection.clear();
  focus(a);
  clearGroup();
  EXPECT_EQ(describe(), "0:0-9 1:0-9g1");
  focus(nullptr);
  clearGroup();
  EXPECT_EQ(infoLines("Edit::EditCommand::clearGroup").size(), 2u);
  undo().undo();
  EXPECT_EQ(describe(), "0:0-9g1 1:0-9g1");
}

// Enable and lock.

TEST_F(TimingCommandTest, EnableSwitchesTheHeadOrAWholeFilterObject) {
  const auto input = figure(0, 0, 9);
  const auto filters = place(Blur::kName, 1, 0, 9);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    Edit::EffectManager::addEffectByName(*filters, Glow::kName, nullptr);
  }
  select({input, filters});
  ui.controlDown = true;
  setEnableObjectTarget(filters, false);
  EXPECT_EQ(infoLines("Edit::EditCommand::setEnableObject"),
            std::vector<std::wstring>{L"set enable effect num=2 enable=0"});
  EXPECT_EQ(input->effects[0]->disable, 1);
  EXPECT_EQ(input->effects[1]->disable, 0);
  EXPECT_EQ(filters->effects[0]->disable, 1);
  EXPECT_EQ(filters->effects[1]->disable, 1);
  undo().undo();
  EXPECT_EQ(input->effects[0]->disable, 0);
  EXPECT_EQ(filters->effects[1]->disable, 0);
  // Without Ctrl only the clicked object.
  ui.controlDown = false;
  setEnableObjectTarget(filters, false);
  EXPECT_EQ(input->effects[0]->disable, 0);
  EXPECT_EQ(filters->effects[0]->disable, 1);
  setLockObjectTarget(input, true);
  EXPECT_EQ(infoLines("Edit::EditCommand::setLockObject"), std::vector<std::wstring>{L"set lock effect num=1 lock=1"});
  EXPECT_EQ(input->effects[0]->lock, 1);
  EXPECT_EQ(input->effects[1]->lock, 1);
  undo().undo();
  EXPECT_EQ(input->effects[1]->lock, 0);
  setEnableObject({}, true);
  EXPECT_EQ(infoLines("Edit::EditCommand::setEnableObject").size(), 2u);
}

// Movements.

TEST_F(TimingCommandTest, SetMovementGivesTheLinkedGroupTheMovement) {
  const auto object = mover(0, 0, 99);
  createSection(object, 50);
  Mover& effect = moverOf(*object);
  effect.xy.linked = true;
  const std::size_t groups = undoGroups();
  Edit::EditCommand::setMovement(object, effect.x, L"直線移動");
  EXPECT_EQ(infoLines("Edit::EditCommand::setMovement"),
            std::vector<std::wstring>{L"set move type [直線移動] layer=0 frame=0"});
  EXPECT_EQ(effect.y.movement, &Effect::findMovement(L"直線移動"));
  EXPECT_EQ(effect.x.values.size(), 3u);
  EXPECT_EQ(effect.y.values.size(), 3u);
  Edit::EditCommand::setMovement(object, effect.x, L"直線移動");  // already: nothing
  EXPECT_EQ(undoGroups(), groups + 1);
  EXPECT_NE(TestSupport::exceptionText([&] {
              Edit::EditCommand::setMovement(object, effect.x, L"無い移動");
            }).find("not found movement."),
            std::string::npos);
  EXPECT_EQ(undoGroups(), groups + 1);
  undo().undo();
  EXPECT_EQ(effect.x.movement, Effect::defaultNoMove);
  EXPECT_EQ(effect.y.values.size(), 1u);
  // A time-control movement makes the item the time window's target.
  ui.timeFollows = true;
  Edit::EditCommand::setMovement(object, effect.x, L"直線移動(時間制御)");
  EXPECT_EQ(ui.timeObject, object);
  EXPECT_EQ(ui.timeItem, &effect.x);
}

TEST_F(TimingCommandTest, ToggledFlagsLeaveALinkedGroupAgreeing) {
  const auto object = mover(0, 0, 99);
  Mover& effect = moverOf(*object);
  give(*object, effect.x, L"直線移動");
  give(*object, effect.y, L"直線移動");
  effect.x.flags = Effect::EffectItemNumber::kStartFlag;
  effect.xy.linked = true;
  toggleMovementFlag(object, effect.x, 0);
  EXPECT_EQ(infoLines("Edit::EditCommand::toggleMovementFlag"),
            std::vector<std::wstring>{L"toggle move flag [0] layer=0 frame=0"});
  EXPECT_EQ(effect.x.flags, 0u);
  EXPECT_EQ(effect.y.flags, 0u);
  toggleMovementFlag(object, effect.y, 2);
  EXPECT_EQ(effect.x.flags, Effect::EffectItemNumber::kTwoPoint);
  EXPECT_EQ(effect.y.flags, Effect::EffectItemNumber::kTwoPoint);
  undo().undo();
  EXPECT_EQ(effect.x.flags, 0u);
  effect.xy.linked = false;
  toggleMovementFlag(object, effect.y, 1);
  EXPECT_EQ(effect.x.flags, 0u);
  EXPECT_EQ(effect.y.flags, Effect::EffectItemNumber::kEndFlag);
  const std::size_t groups = undoGroups();
  toggleMovementFlag(object, effect.y, 40);
  EXPECT_EQ(undoGroups(), groups);
}

TEST_F(TimingCommandTest, MovementParametersGoToTheGroupAndThroughTheDialog) {
  const auto object = mover(0, 0, 99);
  Mover& effect = moverOf(*object);
  give(*object, effect.x, L"ランダム移動");
  give(*object, effect.y, L"ランダム移動");
  effect.xy.linked = true;
  effect.x.params = {7};
  setMovementSettings(object, effect.x, effect.x.params);
  EXPECT_EQ(effect.y.params, std::vector<double>{7});
  ui.numberAnswer = 3;
  showMovementSettingDialog(object, effect.y);
  EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"ランダム移動|設定値|7"});
  EXPECT_EQ(effect.x.params, std::vector<double>{3});
  EXPECT_EQ(effect.y.params, std::vector<double>{3});
  EXPECT_EQ(infoLines("Edit::EditCommand::setMovementSettings").size(), 2u);
  undo().undo();
  EXPECT_EQ(effect.x.params, std::vector<double>{7});
  // No parameters, no dialog.
  ui.calls.clear();
  give(*object, effect.x, L"直線移動");
  showMovementSettingDialog(object, effect.x);
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(TimingCommandTest, LinkingAGroupGivesTheOthersTheClickedItemsMovement) {
  const auto object = mover(0, 0, 99);
  createSection(object, 40);
  Mover& effect = moverOf(*object);
  give(*object, effect.x, L"補間移動");
  effect.x.flags = Effect::EffectItemNumber::kEndFlag;
  toggleMovementGroup(object, effect.xy, effect.x);
  EXPECT_EQ(infoLines("Edit::EditCommand::toggleMovementGroup"),
            std::vector<std::wstring>{L"toggle move group layer=0 frame=0"});
  EXPECT_TRUE(effect.xy.linked);
  EXPECT_EQ(effect.y.movement, effect.x.movement);
  EXPECT_EQ(effect.y.flags, Effect::EffectItemNumber::kEndFlag);
  EXPECT_EQ(effect.y.values.size(), 3u);
  undo().undo();
  EXPECT_FALSE(effect.xy.linked);
  EXPECT_EQ(effect.y.movement, Effect::defaultNoMove);
  undo().redo();
  toggleMovementGroup(object, effect.xy, effect.y);
  EXPECT_FALSE(effect.xy.linked);
  EXPECT_EQ(effect.y.movement, effect.x.movement);
}

// The current frame.

TEST_F(TimingCommandTest, SectionStepsFollowTheFocusObjectsPoints) {
  figure(1, 0, 300);
  moveNextSection();
  EXPECT_EQ(scene().currentFrame, 0);
  const auto object = figure(0, 100, 199);
  createSection(object, 150);
  focus(object);
  struct Case {
    bool next;
    std::int32_t from;
    std::int32_t to;
  };
  for (const Case& c : {Case{true, 50, 100}, Case{true, 100, 150}, Case{true, 150, 199}, Case{true, 199, 199},
                        Case{false, 250, 199}, Case{false, 199, 150}, Case{false, 150, 100}, Case{false, 120, 100},
                        Case{false, 100, 100}, Case{false, 50, 50}}) {
    SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " prev"));
    scene().currentFrame = c.from;
    c.next ? moveNextSection() : movePrevSection();
    EXPECT_EQ(scene().currentFrame, c.to);
  }
  ui.frameAnswer = 77;
  moveToSpecifiedTime();
  EXPECT_EQ(ui.calls.back(), L"指定時間に移動|50");
  EXPECT_EQ(scene().currentFrame, 77);
}

// Scenes from dropped files.

TEST_F(TimingCommandTest, DroppedFilesShapeTheNewScene) {
  scene().audioRate = 48000;
  struct Case {
    const wchar_t* path;
    Edit::SceneSetting offered;
  };
  for (const Case& c : {Case{L"/media/sound.wav", {L"sound", 32, 32, 1, 1, 22050}},
                        Case{L"/media/my.movie.avi", {L"my.movie", 640, 480, 24000, 1001, 48000}},
                        Case{L"/media/figure.svg", {L"figure", 256, 256, 1, 1, 48000}}}) {
    SCOPED_TRACE(System::toUtf8(c.path));
    ui.sceneAnswer.reset();
    EXPECT_FALSE(createSceneFromFile(c.path));
    EXPECT_EQ(std::tie(ui.offeredScene.name, ui.offeredScene.width, ui.offeredScene.height, ui.offeredScene.rate,
                       ui.offeredScene.scale, ui.offeredScene.audioRate),
              std::tie(c.offered.name, c.offered.width, c.offered.height, c.offered.rate, c.offered.scale,
                       c.offered.audioRate));
  }
  EXPECT_EQ(edit().project.scenes.size(), 1u);
}

TEST_F(TimingCommandTest, AConfirmedDropMakesTheSceneAndItsObject) {
  ui.sceneAnswer = Edit::SceneSetting{L"clip", 640, 480, 30, 1, 48000};
  ASSERT_TRUE(createSceneFromFile(L"/media/movie.avi"));
  EXPECT_EQ(edit().project.currentSceneId, 1);
  const auto object = at(0, 0);
  ASSERT_TRUE(object);
  EXPECT_EQ(chainNames(*object)[0], MovieFile::kName);
  const auto& notices = effectAt<MovieFile>(*object, 0).notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, Effect::kNotifyFileDropped);
  EXPECT_EQ(notices[0].path, L"/media/movie.avi");
  // A file nothing reads makes no scene and asks nothing.
  ui.calls.clear();
  EXPECT_FALSE(createSceneFromFile(L"/media/notes.xyz"));
  EXPECT_TRUE(ui.calls.empty());
  // The box names the file.
  EXPECT_EQ(FileFixture::errors(), std::vector<std::wstring>{L"このファイルには対応していません\n/media/notes.xyz"});
  EXPECT_EQ(edit().project.scenes.size(), 2u);
}

// Display aids and layer ranges.

TEST_F(TimingCommandTest, DisplayAidsReachTheRenderService) {
  setGridXY(true);
  setCameraGrid(true);
  setCameraFreeView(false);
  setVisibleClippingObjectView(true);
  EXPECT_EQ(ui.displayAids, (std::map<Edit::DisplayAid, bool>{{Edit::DisplayAid::GridXY, true},
                                                              {Edit::DisplayAid::CameraGrid, true},
                                                              {Edit::DisplayAid::CameraFreeView, false},
                                                              {Edit::DisplayAid::ClippingObject, true}}));
  EXPECT_EQ(infoLines("Edit::EditCommand::setGridXY"), std::vector<std::wstring>{L"set xy grid enable=1"});
  EXPECT_FALSE(undo().canUndo());
}

TEST_F(TimingCommandTest, LayerRangesOfSelectedControlsReachTheLowestSelectedLayer) {
  const auto control = place(GroupControl::kName, 1, 0, 9);
  const auto lowest = place(GroupControl::kName, 4, 0, 9);
  const auto object = figure(4, 20, 29);
  select({control});
  adjustTargetLayerRange();
  EXPECT_EQ(control->getLayerRange()->value, 0);
  select({lowest, object});
  adjustTargetLayerRange();
  EXPECT_EQ(control->getLayerRange()->value, 3);
  EXPECT_EQ(lowest->getLayerRange()->value, 0);
  EXPECT_EQ(scene().getLayerObjectList(1).controlRanges.at(0).layerCount, 3);
  undo().undo();
  EXPECT_EQ(control->getLayerRange()->value, 0);
  EXPECT_EQ(scene().getLayerObjectList(1).controlRanges.at(0).layerCount, Edit::kAllLayers);
}

}  // namespace
}  // namespace EditTest
