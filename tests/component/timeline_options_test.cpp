// The timeline's BPM grid dialog, answered through its controls, and the
// scene button's menus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "recording_menu.h"
#include "system/setting_service.h"
#include "timeline_fixture.h"

namespace {

namespace Ui = Platform::Ui;
using TimelineTest::TimelineFixture;

class TimelineOptionsTest : public TimelineFixture {
 protected:
  TimelineOptionsTest() { Ui::resetDialogScript(); }
  ~TimelineOptionsTest() override { Ui::resetDialogScript(); }
  Setting::SettingService& settings() { return *Setting::SettingService::Get(); }
  // Opens the BPM dialog from the option menu; the action fills its three
  // fields (tempo, beats, offset; empty leaves one as it is) and presses OK.
  void answerTempo(const std::vector<std::wstring>& typed) {
    Ui::dialogScript().dialogActions.push_back([typed](Ui::HDIALOG d) {
      std::size_t i = 0;
      for (Ui::HCONTROL c : Ui::dialogControls(d)) {
        if (Ui::getControlClass(c) != L"Edit") continue;
        if (i < typed.size() && !typed[i].empty()) Ui::typeText(c, typed[i]);
        ++i;
      }
      Ui::clickControl(Ui::findControl(d, 6));
    });
    RecordingMenu menu;
    timeline().addMenuItems(menu);
    menu.find(L"グリッド(BPM)の設定")->command();
  }
};

TEST_F(TimelineOptionsTest, TheBpmDialogStoresTheGridInTheSceneAndForNewScenes) {
  scene().tempoBeatPerMinute = 90;
  scene().tempoBeatTime = 3;
  scene().tempoOffsetTime = 0.5f;
  settings().tempoBeatPerMinute = 120;
  const std::size_t steps = undoSteps();
  // Unchanged values still become the defaults of new scenes.
  answerTempo({});
  EXPECT_EQ(settings().tempoBeatPerMinute, 90.0f);
  EXPECT_EQ(settings().tempoBeatTime, 3);
  EXPECT_EQ(settings().tempoOffsetTime, 0.5f);

  answerTempo({L"150.5", L"7", L"-2.25"});
  EXPECT_EQ(scene().tempoBeatPerMinute, 150.5f);
  EXPECT_EQ(scene().tempoBeatTime, 7);
  EXPECT_EQ(scene().tempoOffsetTime, -2.25f);
  EXPECT_EQ(settings().tempoBeatPerMinute, 150.5f);
  EXPECT_EQ(settings().tempoBeatTime, 7);
  EXPECT_EQ(settings().tempoOffsetTime, -2.25f);
  EXPECT_EQ(undoSteps(), steps) << "the grid records no undo";

  // A value out of range keeps the dialog open; closed unconfirmed, it changes nothing.
  for (const auto& typed : std::vector<std::vector<std::wstring>>{{L"1001"}, {L"", L"101"}, {L"", L"", L"3601"}}) {
    SCOPED_TRACE(testing::PrintToString(typed.size()));
    answerTempo(typed);
    EXPECT_EQ(scene().tempoBeatPerMinute, 150.5f);
    EXPECT_EQ(scene().tempoBeatTime, 7);
    EXPECT_EQ(scene().tempoOffsetTime, -2.25f);
  }
}

TEST_F(TimelineOptionsTest, TheSceneButtonListsTheScenesWithTheCurrentOneChecked) {
  for (const wchar_t* name : {L"Second", L"Third"})
    edit().project.getOrCreateScene(edit().project.getFreeSceneId())->name = name;
  const auto scenes = edit().project.getSceneList();
  ASSERT_EQ(scenes.size(), 3u);
  for (const auto& current : scenes) {
    SCOPED_TRACE(testing::PrintToString(current->id));
    edit().updateScene(current->id);
    EXPECT_EQ(timeline().sceneButton.text, current->name);
    RecordingMenu menu;
    timeline().sceneButton.fillSceneMenu(menu);
    std::vector<std::wstring> names, checked;
    for (const auto& scene : scenes) names.push_back(scene->name);
    EXPECT_EQ(menu.texts(), names);
    EXPECT_EQ(menu.checked(), std::vector<std::wstring>{current->name});
  }
  // Choosing an item makes its scene current.
  RecordingMenu menu;
  timeline().sceneButton.fillSceneMenu(menu);
  ASSERT_TRUE(menu.choose(scenes.front()->name));
  EXPECT_EQ(edit().project.currentSceneId, scenes.front()->id);
  EXPECT_EQ(timeline().sceneButton.text, scenes.front()->name);
  // Its context menu holds the scene commands of the edit model.
  RecordingMenu context;
  timeline().sceneButton.fillContextMenu(context);
  EXPECT_FALSE(context.entries.empty());
}

}  // namespace
