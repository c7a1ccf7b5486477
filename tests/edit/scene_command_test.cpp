// Scene operations, the scene menu and tooltip, the selection rules and the
// moves of the current frame.
#include <gtest/gtest.h>

#include <tuple>

#include "edit/command_fixture.h"
#include "system/text.h"

namespace EditTest {
namespace {

class SceneCommandTest : public CommandFixture {
 protected:
  SceneCommandTest() {
    events().onChangeScene.add([this](int id) { sceneCalls.push_back(id); });
    events().onChangeSelectObject.add([this] { ++selectCalls; });
    events().onChangeFrame.add([this](int frame) { frameCalls.push_back(frame); });
    events().onChangeFocusObject.add([this](Event::ObjectRef object) { focusCalls.push_back(object); });
  }
  Edit::SceneSetting setting(std::wstring name, std::int32_t width = 640) {
    return {std::move(name), width, 360, 24, 1, 22050};
  }
  std::vector<std::int32_t> orders() {
    std::vector<std::int32_t> list;
    for (std::int32_t id = 0; id < 10; ++id) {
      if (auto s = edit().project.getScene(id)) list.push_back(s->displayOrder);
    }
    return list;
  }

  std::vector<int> sceneCalls;
  int selectCalls = 0;
  std::vector<int> frameCalls;
  std::vector<std::shared_ptr<Edit::Object>> focusCalls;
};

TEST_F(SceneCommandTest, RenameAndSettingsChangeAnExistingSceneOnOk) {
  ui.stringAnswer = L"Main";
  edit().renameScene(0);
  EXPECT_EQ(scene().name, L"Main");
  EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"シーン名を変更|Root"});
  EXPECT_EQ(sceneCalls, std::vector<int>{0});
  EXPECT_EQ(infoLines("Edit::EditService::renameScene"), std::vector<std::wstring>{L"update scene name [Main](0)"});

  ui.sceneAnswer = setting(L"Other");
  edit().settingScene(0);
  EXPECT_EQ(ui.offeredScene.name, L"Main");
  EXPECT_EQ(std::tie(scene().name, scene().width, scene().height, scene().rate, scene().scale, scene().audioRate),
            std::make_tuple(std::wstring(L"Other"), 640, 360, 24, 1, 22050));
  EXPECT_EQ(infoLines("Edit::EditService::settingScene"),
            std::vector<std::wstring>{L"update scene setting [Other](0)"});

  // Cancel, and scenes that do not exist, change nothing.
  ui.stringAnswer.reset();
  ui.sceneAnswer.reset();
  ui.calls.clear();
  edit().renameScene(0);
  edit().settingScene(0);
  edit().renameScene(5);
  edit().settingScene(5);
  EXPECT_EQ(ui.calls.size(), 2u);
  EXPECT_EQ(scene().name, L"Other");
  EXPECT_EQ(sceneCalls.size(), 2u);
}

TEST_F(SceneCommandTest, EverySceneChangeIsUnsavedWork) {
  ui.stringAnswer = L"Named";
  ui.sceneAnswer = setting(L"Set");
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"create", [&] { edit().createSceneLikeCurrent(); }},
      {"rename", [&] { edit().renameScene(1); }},
      {"setting", [&] { edit().settingScene(1); }},
      {"duplicate", [&] { edit().duplicateScene(1); }},
      {"delete", [&] { edit().deleteScene(2); }},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    undo().modified = false;
    command();
    EXPECT_TRUE(undo().modified);
  }
  EXPECT_EQ(edit().project.scenes.size(), 2u) << "created, duplicated, deleted";
  EXPECT_EQ(edit().project.getScene(1)->name, L"Set");
}

TEST_F(SceneCommandTest, CreatedScenesTakeTheLowestFreeIdAndBecomeCurrent) {
  edit().project.getOrCreateScene(2);
  ui.sceneAnswer.reset();
  EXPECT_FALSE(edit().createSceneLikeCurrent());
  EXPECT_EQ(ui.offeredScene.name, L"Scene1");
  EXPECT_EQ(ui.offeredScene.width, scene().width);
  EXPECT_EQ(edit().project.scenes.size(), 2u);

  ui.sceneAnswer = setting(L"New");
  EXPECT_TRUE(edit().createSceneLikeCurrent());
  EXPECT_EQ(edit().project.currentSceneId, 1);
  EXPECT_EQ(scene().name, L"New");
  EXPECT_EQ(scene().width, 640);
  EXPECT_EQ(scene().displayOrder, 2);
  EXPECT_EQ(undo().history, &scene().undoHistory);
  EXPECT_EQ(sceneCalls, std::vector<int>{1});
  EXPECT_EQ(infoLines("Edit::EditService::createScene"),
            std::vector<std::wstring>{L"set current scene (create) [New](1)"});
  EXPECT_TRUE(edit().createScene(L"x", 32, 32, 1, 1, 8000));
  EXPECT_EQ(edit().project.currentSceneId, 3);
}

TEST_F(SceneCommandTest, DuplicateStandsRightAfterTheSource) {
  for (std::int32_t id = 1; id <= 3; ++id) edit().project.getOrCreateScene(id);
  const auto source = edit().project.getScene(2);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    source->createObject(Figure::kName, 1, 5, 9);
    source->extendLayer(4);
    source->updateLayers();
  }
  source->getLayerObjectList(1).layer->name = L"Fore";
  source->getLayerObjectList(4).layer->lock = 1;
  source->getLayerObjectList(4).layer->hide = 1;
  ui.stringAnswer = L"Copy";
  edit().duplicateScene(2);
  EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"シーンを複製|"});
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 1, 2, 4, 3}));
  const auto copy = edit().project.getScene(4);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, L"Copy");
  EXPECT_EQ(copy->getLayerObjectList(1).objects.size(), 1u);
  // Layer settings come along, also those of an empty layer, as records of
  // the copy's own.
  const auto& copiedName = copy->getLayerObjectList(1).layer;
  EXPECT_EQ(copiedName->name, L"Fore");
  EXPECT_NE(copiedName, source->getLayerObjectList(1).layer);
  EXPECT_EQ(copiedName->layerIndex, 1);
  const auto& copiedFlags = copy->getLayerObjectList(4).layer;
  EXPECT_EQ(copiedFlags->lock, 1);
  EXPECT_EQ(copiedFlags->hide, 1);
  EXPECT_EQ(edit().project.currentSceneId, 0);
  EXPECT_EQ(infoLines("Edit::EditService::duplicateScene"), std::vector<std::wstring>{L"duplicate scene [Copy]"});
  ui.stringAnswer.reset();
  edit().duplicateScene(2);
  edit().duplicateScene(9);
  EXPECT_EQ(edit().project.scenes.size(), 5u);
}

TEST_F(SceneCommandTest, DeletingTheCurrentSceneReturnsToTheRoot) {
  ui.sceneAnswer = setting(L"Three");
  for (int i = 0; i < 3; ++i) edit().createSceneLikeCurrent();
  ASSERT_EQ(edit().project.currentSceneId, 3);
  figure(0, 0, 9);
  sceneCalls.clear();
  ui.confirmAnswers = {false, true};
  ui.calls.clear();
  edit().deleteScene(3);
  EXPECT_TRUE(edit().project.getScene(3));
  edit().deleteScene(3);
  EXPECT_EQ(ui.calls, (std::vector<std::wstring>(2, L"confirm|現在のシーンを削除しますか？")));
  EXPECT_FALSE(edit().project.getScene(3));
  EXPECT_EQ(edit().project.currentSceneId, 0);
  EXPECT_EQ(sceneCalls, std::vector<int>{0});
  EXPECT_EQ(undo().history, &scene().undoHistory);
  EXPECT_EQ(infoLines("Edit::EditService::deleteScene"), std::vector<std::wstring>{L"delete scene (3)"});
  EXPECT_EQ(infoLines("Edit::EditService::updateScene"), std::vector<std::wstring>{L"set current scene [Root](0)"});

  // An empty scene goes without asking, the root never.
  edit().deleteScene(2);
  EXPECT_FALSE(edit().project.getScene(2));
  EXPECT_EQ(sceneCalls.back(), 0);
  edit().deleteScene(0);
  EXPECT_TRUE(edit().project.getScene(0));
  EXPECT_EQ(ui.calls.size(), 2u);
}

TEST_F(SceneCommandTest, DeletingASceneWithObjectsAsksEvenWhenTheCurrentOneIsEmpty) {
  const auto other = edit().project.getOrCreateScene(1);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    other->createObject(Figure::kName, 0, 0, 0);
    other->updateLayers();
  }
  edit().deleteScene(1);
  EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"confirm|シーンを削除しますか？"});
  EXPECT_TRUE(edit().project.getScene(1));
}

TEST_F(SceneCommandTest, UndoStaysWithItsScene) {
  const auto object = figure(0, 0, 9);
  focus(object);
  Edit::EditCommand::deleteObject();
  edit().updateScene(1);
  EXPECT_EQ(infoLines("Edit::EditService::updateScene"), std::vector<std::wstring>{L"set current scene [Scene1](1)"});
  EXPECT_FALSE(undo().canUndo());
  undo().undo();
  edit().updateScene(0);
  EXPECT_EQ(sceneCalls, (std::vector<int>{1, 0}));
  undo().undo();
  EXPECT_EQ(object->layer, 0);
}

TEST_F(SceneCommandTest, SceneMenuGreysDeleteAndDuplicateForTheRoot) {
  for (const std::int32_t id : {0, 1}) {
    TestMenu menu;
    Edit::Scene::insertSceneMenu(edit().project.getOrCreateScene(id), menu);
    const std::wstring greyed = id == 0 ? L"(" : L"";
    const std::wstring closing = id == 0 ? L")" : L"";
    EXPECT_EQ(menu.texts(), (std::vector<std::wstring>{L"シーンを新規作成", greyed + L"シーンを削除" + closing,
                                                       greyed + L"シーンを複製" + closing, L"-", L"シーン名を変更",
                                                       L"シーンの設定"}));
  }
  TestMenu menu;
  Edit::Scene::insertSceneMenu(edit().project.getScene(1), menu);
  ui.stringAnswer = L"Renamed";
  menu.find(L"シーン名を変更").command();
  EXPECT_EQ(edit().project.getScene(1)->name, L"Renamed");
}

TEST_F(SceneCommandTest, SceneInfoShowsTimeAndFormats) {
  figure(0, 0, 299);
  scene().name = L"Main";
  scene().width = 1280;
  scene().height = 720;
  scene().audioRate = 44100;
  scene().showSceneInfo();
  EXPECT_EQ(ui.toolTip, L"Main\nTotalTime: 00:00:10\nVideo: 1280 x 720 / 30fps\nAudio: 44.1khz\n");
  scene().rate = 30000;
  scene().scale = 1001;
  EXPECT_NE(scene().getSceneInfo().find(L"/ 29.97003fps"), std::wstring::npos);
}

TEST_F(SceneCommandTest, SceneChoiceLeavesOutTheRootAndTheCurrentScene) {
  const auto one = edit().project.getOrCreateScene(1);
  const auto two = edit().project.getOrCreateScene(2);
  edit().selectScene(1);
  EXPECT_FALSE(Edit::isSceneChoice(edit().project.getScene(0)));
  EXPECT_FALSE(Edit::isSceneChoice(one));
  EXPECT_TRUE(Edit::isSceneChoice(two));
}

// Selection.

TEST_F(SceneCommandTest, SelectionSkipsLockedLayersAndRemembersRepeats) {
  const auto a = figure(0, 0, 9);
  const auto locked = figure(1, 0, 9);
  const auto control = place(GroupControl::kName, 3, 0, 9);
  scene().getLayerObjectList(1).layer->lock = true;
  EXPECT_TRUE(edit().addSelectObject(locked, true));
  EXPECT_TRUE(scene().selection.objects.empty());
  EXPECT_TRUE(edit().addSelectObject(a, false));
  EXPECT_TRUE(edit().addSelectObject(control, true));
  EXPECT_EQ(selectCalls, 2);
  EXPECT_EQ(scene().selection.maxLayer, 3);
  EXPECT_EQ(scene().selection.controlSelected, 1);
  EXPECT_EQ(a->selected, 1);
  EXPECT_FALSE(edit().addSelectObject(a, true));
  EXPECT_EQ(scene().selection.lastAlreadySelected, nullptr);
  scene().selection.add(a, scene());
  EXPECT_EQ(scene().selection.lastAlreadySelected, a.get());
  scene().selection.clear();
  EXPECT_EQ(std::tie(scene().selection.controlSelected, scene().selection.maxLayer, a->selected),
            std::make_tuple(std::uint8_t{0}, 0, std::uint8_t{0}));
}

TEST_F(SceneCommandTest, GroupSelectionAddsThePlacedUnlockedMembers) {
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 0, 9);
  const auto locked = figure(2, 0, 9);
  const auto gone = figure(4, 0, 9);
  group({a, b, locked, gone});
  scene().getLayerObjectList(2).layer->lock = true;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().unplaceObject(*gone);
  }
  scene().selection.add(b, scene());
  TestControl control;
  edit().selectObject(control, a, true);
  EXPECT_EQ(scene().selection.objects.size(), 2u);
  EXPECT_TRUE(scene().selection.contains(a.get()));
  EXPECT_EQ(selectCalls, 1);
  EXPECT_EQ(control.watch, Edit::kWatchControlKey);
  // An already selected object adds nothing and arms nothing.
  TestControl other;
  edit().selectObject(other, a, true);
  edit().selectObject(other, a, false);
  EXPECT_EQ(other.watch, 0);
  EXPECT_EQ(selectCalls, 1);
}

TEST_F(SceneCommandTest, ClearingWaitsForTheReleaseOfCtrlOrTheMouse) {
  const auto a = figure(0, 0, 9);
  scene().selection.add(a, scene());
  TestControl control;
  ui.controlDown = true;
  edit().clearSelectObject(control);
  EXPECT_EQ(control.watch, Edit::kWatchControlKey);
  edit().clearSelectObject(control);
  EXPECT_EQ(scene().selection.objects.size(), 1u);
  ui.controlDown = false;
  ui.mouseCaptured = true;
  control.watch = 0;
  edit().clearSelectObject(control);
  EXPECT_EQ(control.watch, Edit::kWatchMouseRelease);
  EXPECT_EQ(scene().selection.objects.size(), 1u);
  ui.mouseCaptured = false;
  edit().clearSelectObject(control);
  EXPECT_TRUE(scene().selection.objects.empty());
  EXPECT_EQ(selectCalls, 1);
  edit().clearSelectObject(control);
  EXPECT_EQ(selectCalls, 1);
}

// The current frame.

TEST_F(SceneCommandTest, CurrentFrameStaysWithinTheScene) {
  edit().setCurrentFrame(5);
  EXPECT_EQ(scene().currentFrame, 0);  // an empty scene has frame 0 only
  figure(0, 0, 99);
  edit().setCurrentFrame(-10);
  EXPECT_EQ(scene().currentFrame, 0);
  edit().setCurrentFrame(500);
  EXPECT_EQ(scene().currentFrame, 99);
  EXPECT_EQ(frameCalls, (std::vector<int>{0, 0, 99}));
}

TEST_F(SceneCommandTest, CurrentFrameCanTakeTheFocusAlong) {
  const auto first = figure(0, 0, 49);
  const auto second = figure(0, 60, 99);
  figure(1, 0, 200);
  focus(first);
  edit().setCurrentFrame(70);
  EXPECT_EQ(scene().focusObject, first);
  restart("[Edit]\nMoveFrameFollowFocusObject=1\n");
  const auto a = figure(0, 0, 49);
  const auto b = figure(0, 60, 99);
  figure(1, 0, 200);
  focus(a);
  std::vector<std::shared_ptr<Edit::Object>> focused;
  events().onChangeFocusObject.add([&](Event::ObjectRef object) { focused.push_back(object); });
  edit().setCurrentFrame(55);  // empty stretch: the focus stays
  EXPECT_EQ(scene().focusObject, a);
  edit().setCurrentFrame(70);
  EXPECT_EQ(scene().focusObject, b);
  EXPECT_EQ(focused, std::vector<std::shared_ptr<Edit::Object>>{b});
}

TEST_F(SceneCommandTest, CustomStepsInFramesOrSeconds) {
  figure(0, 0, 5000);
  struct Case {
    const wchar_t* text;
    std::int32_t rate;
    std::int32_t scale;
    std::int32_t direction;
    std::int32_t moved;
  };
  for (const Case& c :
       {Case{L"5f", 30, 1, 1, 5}, Case{L"30", 30, 1, 1, 900}, Case{L"0.5", 30000, 1001, 1, 15},
        Case{L"1.5", 24, 1, -1, -36}, Case{L"abc", 30, 1, 1, 0}, Case{L"5 f", 30, 1, 1, 0}, Case{L"", 30, 1, 1, 0},
        Case{L"99999999999f", 30, 1, 1, 0}, Case{L"99999999999", 30, 1, 1, 0}, Case{L"2", 30, 0, 1, 0},
        Case{L"1.", 30, 1, 1, 0}, Case{L".5", 30, 1, 1, 0}, Case{L"5f1", 30, 1, 1, 0}, Case{L"-5f", 30, 1, 1, 0}}) {
    SCOPED_TRACE(System::toUtf8(c.text));
    scene().rate = c.rate;
    scene().scale = c.scale;
    scene().currentFrame = 1000;
    edit().moveFrameByText(c.text, c.direction);
    EXPECT_EQ(scene().currentFrame, 1000 + c.moved);
  }
}

}  // namespace
}  // namespace EditTest
