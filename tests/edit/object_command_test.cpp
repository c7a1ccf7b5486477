// Commands that delete, divide, cut, trim, copy, paste, duplicate, create
// and change whole objects, each with its undo and redo.
#include <gtest/gtest.h>

#include "edit/command_fixture.h"
#include "effect/effect_define.h"
#include "system/event_service.h"

namespace EditTest {
namespace {

using namespace Edit::EditCommand;

class ObjectCommandTest : public CommandFixture {};

TEST_F(ObjectCommandTest, DeleteRemovesTheTargetsAndClearsSelectionAndFocus) {
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 5, 20);
  const auto kept = figure(2, 0, 9);
  select({a, b});
  focus(a);
  const std::string before = describe();
  deleteObject();
  EXPECT_EQ(infoLines("Edit::EditCommand::deleteObject"), (std::vector<std::wstring>{L"delete object num=2"}));
  EXPECT_TRUE(scene().selection.objects.empty());
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(scene().focusObject, nullptr);
  expectUndoRedo(before, "2:0-9");
  EXPECT_EQ(kept->layer, 2);
}

TEST_F(ObjectCommandTest, WithoutTargetsCommandsDoNothingAndLogNothing) {
  figure(0, 0, 9);
  scene().selectStartFrame = 2;
  scene().selectEndFrame = 4;
  for (const auto& command : std::vector<std::function<void()>>{
           [] { deleteObject(); }, [] { splitObject(5); }, [] { cutObject(true); }, [] { trimObject(); },
           [] { copyObject(); }, [] { duplicateObject(); }, [] { separateAudioObject(); }, [] { pasteObject(); },
           [] { pasteObject(0, 0); }}) {
    command();
  }
  EXPECT_TRUE(log->ofType("INFO").empty());
  EXPECT_EQ(describe(), "0:0-9");
  EXPECT_FALSE(undo().canUndo());
}

TEST_F(ObjectCommandTest, AnUnplacedFocusObjectIsNoTarget) {
  const auto object = figure(0, 0, 9);
  focus(object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.getScene().unplaceObject(*object);
  }
  EXPECT_TRUE(scene().getTargetObjects().empty());
  deleteObject();
  EXPECT_TRUE(log->ofType("INFO").empty());
}

TEST_F(ObjectCommandTest, SplitDividesOnlyTargetsThatCoverTheFrame) {
  const auto object = figure(0, 100, 199);
  const auto outside = figure(1, 0, 50);
  select({object, outside});
  splitObject(100);  // at the start: nothing to divide
  EXPECT_EQ(describe(), "0:100-199 1:0-50");
  splitObject(199);  // at the end: a right piece of one frame
  EXPECT_EQ(describe(), "0:100-198 0:199-199 1:0-50");
  EXPECT_EQ(object->layer, -1);
  EXPECT_EQ(infoLines("Edit::EditCommand::splitObject"),
            (std::vector<std::wstring>{L"split object num=2 frame=100", L"split object num=2 frame=199"}));
}

TEST_F(ObjectCommandTest, SplitGivesLeftAndRightPiecesTheirOwnGroupsAndPassesTheFocus) {
  const auto a = figure(0, 0, 99);
  const auto b = figure(1, 0, 99);
  const auto loner = figure(2, 0, 99);
  group({a, b});
  select({a, b, loner});
  focus(a);
  const std::string before = describe();
  splitObject(40);
  EXPECT_EQ(scene().focusObject, at(0, 40));
  expectUndoRedo(before, "0:0-39g1 0:40-99g2 1:0-39g1 1:40-99g2 2:0-39 2:40-99");
  EXPECT_NE(at(0, 0)->group, a->group);
  // The inputs of both pieces hear that their timing was replaced.
  for (const auto& piece : {at(0, 0), at(0, 40)}) {
    const auto& notices = effectAt<Figure>(*piece, 0).notices;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, Effect::kNotifyTimingReplaced);
    EXPECT_EQ(notices[0].timing, a.get());
  }
}

TEST_F(ObjectCommandTest, CutCopiesDeletesAndClosesTheGap) {
  const auto a = figure(0, 0, 9);
  const auto cut = figure(0, 10, 19);
  figure(0, 30, 39);
  figure(1, 15, 25);
  select({cut});
  const std::string before = describe();
  cutObject(true);
  EXPECT_EQ(infoLines("Edit::EditCommand::cutObject"), (std::vector<std::wstring>{L"cut object num=1"}));
  EXPECT_EQ(infoLines("Edit::EditCommand::copyObject"), (std::vector<std::wstring>{L"copy object num=1"}));
  expectUndoRedo(before, "0:0-9 0:20-29 1:15-25");
  ASSERT_EQ(edit().clipboard.objects.size(), 1u);
  EXPECT_EQ(edit().clipboard.objects[0]->start, 10);
  EXPECT_EQ(edit().clipboard.objects[0]->layer, 0);
  EXPECT_TRUE(scene().selection.objects.empty());
  EXPECT_EQ(a->start, 0);
}

// Range cuts with the selected range 10 .. 19.
TEST_F(ObjectCommandTest, RangeCutTakesTheRangeOutOfEachTarget) {
  const auto whole = figure(0, 0, 29);
  const auto left = figure(1, 5, 14);
  const auto right = figure(2, 15, 25);
  const auto inside = figure(3, 12, 18);
  const auto apart = figure(4, 30, 40);
  group({whole, left});
  select({whole, left, right, inside, apart});
  focus(whole);
  scene().selectStartFrame = 10;
  scene().selectEndFrame = 19;
  const std::string before = describe();
  cutObject(false);
  EXPECT_EQ(infoLines("Edit::EditCommand::cutObject"), (std::vector<std::wstring>{L"cut range object num=5"}));
  EXPECT_EQ(scene().focusObject, at(0, 20));
  expectUndoRedo(before, "0:0-9g1 0:20-29g1 1:5-9g1 2:20-25 4:30-40");
  EXPECT_EQ(at(0, 0)->group, whole->group);
  // Without closing the range stays selected.
  EXPECT_EQ(scene().selectStartFrame, 10);
  std::vector<std::string> copies;
  for (const auto& copy : edit().clipboard.objects) {
    copies.push_back(std::to_string(copy->layer) + ":" + std::to_string(copy->start) + "-" + std::to_string(copy->end));
  }
  EXPECT_EQ(copies, (std::vector<std::string>{"0:10-19", "1:10-14", "2:15-19", "3:12-18"}));
}

TEST_F(ObjectCommandTest, RangeCutWithClosingMovesTheRestAndTheCurrentFrameBack) {
  struct Case {
    std::int32_t current;
    std::int32_t expected;
  };
  for (const Case& c : {Case{25, 15}, Case{15, 10}, Case{5, 5}}) {
    SCOPED_TRACE(c.current);
    restart("");
    const auto object = figure(0, 0, 29);
    focus(object);
    scene().selectStartFrame = 10;
    scene().selectEndFrame = 19;
    scene().currentFrame = c.current;
    std::vector<std::pair<int, int>> selectFrames;
    events().onChangeSelectFrame.add([&](int start, int end) { selectFrames.emplace_back(start, end); });
    ui.calls.clear();
    cutObject(true);
    EXPECT_EQ(describe(), "0:0-9 0:10-19");
    EXPECT_EQ(scene().currentFrame, c.expected);
    EXPECT_EQ(scene().selectStartFrame, -1);
    EXPECT_EQ(scene().selectEndFrame, -1);
    EXPECT_EQ(selectFrames, (std::vector<std::pair<int, int>>{{-1, -1}}));
    EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"repaint"});
    undo().undo();
    EXPECT_EQ(describe(), "0:0-29");
  }
}

TEST_F(ObjectCommandTest, TrimKeepsTheRangeAndMovesLeftRemaindersBack) {
  const auto whole = figure(0, 0, 29);
  const auto tail = figure(1, 15, 40);
  const auto head = figure(2, 5, 12);
  const auto inside = figure(3, 12, 18);
  select({whole, tail, head, inside});
  scene().selectStartFrame = 10;
  scene().selectEndFrame = 19;
  const std::string before = describe();
  trimObject();
  EXPECT_EQ(infoLines("Edit::EditCommand::trimObject"), (std::vector<std::wstring>{L"clip object num=4"}));
  expectUndoRedo(before, "0:0-9 1:15-19 2:5-7 3:12-18");
  EXPECT_EQ(scene().selectStartFrame, -1);
  EXPECT_EQ(edit().clipboard.objects.size(), 4u);
  // Nothing happens without a complete range.
  scene().selectEndFrame = 19;
  select({at(0, 0)});
  trimObject();
  EXPECT_EQ(describe(), "0:0-9 1:15-19 2:5-7 3:12-18");
}

TEST_F(ObjectCommandTest, SelectionListAndMarksStayInStepSoDeleteStillActs) {
  struct Case {
    const char* name;
    std::function<void()> command;
    const char* afterCommand;
    const char* afterDelete;  // Delete acts on what is still selected
  };
  const Case cases[] = {
      {"split", [] { splitObject(5); }, "0:0-4 0:5-9 1:0-4 1:5-9 2:0-9", "2:0-9"},
      {"range cut", [] { cutObject(false); }, "0:0-2 0:7-9 1:0-2 1:7-9 2:0-9", "0:0-2 0:7-9 1:0-2 1:7-9 2:0-9"},
      {"trim", [] { trimObject(); }, "0:0-3 1:0-3 2:0-9", "0:0-3 1:0-3 2:0-9"},
      {"paste", [] {
         copyObject();
         pasteObject(4, 0);
       }, "0:0-9 1:0-9 2:0-9 4:0-9 5:0-9", "2:0-9 4:0-9 5:0-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene().selection.clear();
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      section.getScene().clearAll();
    }
    select({figure(0, 0, 9), figure(1, 0, 9)});
    figure(2, 0, 9);
    scene().selectStartFrame = 3;
    scene().selectEndFrame = 6;
    c.command();
    EXPECT_EQ(describe(), c.afterCommand);
    for (std::int32_t layer = 0; layer <= scene().lastLayer; ++layer) {
      for (const auto& object : scene().getLayerObjectList(layer).objects) {
        EXPECT_EQ(object->selected != 0, scene().selection.contains(object.get())) << layer << ":" << object->start;
      }
    }
    for (const auto& object : scene().selection.objects) EXPECT_NE(object->layer, -1) << "selected but gone";
    deleteObject();
    EXPECT_EQ(describe(), c.afterDelete);
  }
}

TEST_F(ObjectCommandTest, CopiesAreDeepAndPastedCopiesAreFreshUnselectedObjects) {
  const auto a = figure(0, 10, 19);
  const auto b = figure(2, 30, 34);
  group({a, b});
  effectAt<Figure>(*a, 0).x.setValue(12.5, 0);
  select({a, b});
  copyObject();
  effectAt<Figure>(*a, 0).x.setValue(0, 0);
  // Pasting at layer 0, frame 100 when something lies at 105 .. 150 moves
  // the paste behind it; the layers keep their distance.
  figure(0, 105, 150);
  const std::string before = describe();
  pasteObject(0, 100);
  EXPECT_EQ(infoLines("Edit::EditCommand::pasteObject"), (std::vector<std::wstring>{L"paste object num=2"}));
  expectUndoRedo(before, "0:10-19g1 0:105-150 0:151-160g2 2:30-34g1 2:171-175g2");
  const auto pasted = at(0, 151);
  EXPECT_EQ(effectAt<Figure>(*pasted, 0).x.getPointValue(0), 12.5);
  EXPECT_EQ(pasted->selected, 0);
  EXPECT_EQ(pasted->group, at(2, 171)->group);
  // A second paste makes yet another group.
  pasteObject(5, 0);
  EXPECT_NE(at(5, 0)->group, pasted->group);
  EXPECT_EQ(at(5, 0)->group, at(7, 20)->group);
}

TEST_F(ObjectCommandTest, PasteFromTheMenuUsesThePointerOrTheCurrentFrame) {
  const auto object = figure(0, 100, 109);
  select({object});
  copyObject();
  // Pointer inside the object area: layer 2 row, frame 10 + 40 px at zoom
  // 20000 (two pixels per frame).
  scene().displayLayer = 1;
  scene().displayFrame = 10;
  scene().zoom.value = 20000;
  ui.pointer = Edit::TimelinePointer{140, 75, 100, 25, 25};
  pasteObject();
  EXPECT_EQ(describe(), "0:100-109 3:30-39");
  // Without a pointer and the current frame inside the copies' range: the
  // copies' own frames, on the first layer offset where they fit.
  ui.pointer.reset();
  scene().currentFrame = 105;
  pasteObject();
  EXPECT_EQ(describe(), "0:100-109 1:100-109 3:30-39");
  // With the current frame outside the range the copies start there.
  scene().currentFrame = 300;
  pasteObject();
  EXPECT_EQ(describe(), "0:100-109 0:300-309 1:100-109 3:30-39");
  EXPECT_EQ(infoLines("Edit::EditCommand::pasteObject").size(), 3u);
}

TEST_F(ObjectCommandTest, DuplicateLandsOnTheFirstFreeLayersBelow) {
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 0, 9);
  figure(3, 5, 6);
  select({a, b});
  const std::string before = describe();
  duplicateObject();
  // Offsets 1 to 3 each overlap b or the object on layer 3.
  expectUndoRedo(before, "0:0-9 1:0-9 3:5-6 4:0-9 5:0-9");
  EXPECT_EQ(infoLines("Edit::EditCommand::duplicateObject"), (std::vector<std::wstring>{L"duplicate object num=2"}));
}

TEST_F(ObjectCommandTest, SeparateAudioMakesOneAudioObjectPerTrack) {
  MovieFile::videoTracks = 1;
  MovieFile::audioTracks = 3;
  const auto movie = place(MovieFile::kName, 0, 10, 49);
  figure(1, 0, 20);
  figure(3, 40, 60);
  place(Blur::kName, 0, 60, 70);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    Edit::EffectManager::addEffectByName(*movie, Blur::kName, nullptr);
    Edit::EffectManager::addEffectByName(*movie, Fade::kName, nullptr);
  }
  focus(movie);
  ASSERT_TRUE(canSeparateAudioObject());
  const std::string before = describe();
  separateAudioObject();
  EXPECT_EQ(infoLines("Edit::EditCommand::separateAudioObject"),
            (std::vector<std::wstring>{L"separate audio layer=0"}));
  expectUndoRedo(before, "0:10-49 0:60-70 1:0-20 2:10-49 3:40-60 4:10-49 5:10-49");
  EXPECT_EQ(chainNames(*movie),
            (std::vector<std::wstring>{MovieFile::kName, VideoOutput::kName, Blur::kName, Fade::kName}));
  std::int32_t track = 0;
  for (const std::int32_t layer : {2, 4, 5}) {
    const auto audio = at(layer, 10);
    EXPECT_EQ(chainNames(*audio), (std::vector<std::wstring>{MovieFile::kName, AudioOutput::kName, Fade::kName}));
    const auto& notices = effectAt<MovieFile>(*audio, 0).notices;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, Effect::kNotifyAudioSeparated);
    EXPECT_EQ(notices[0].value, track++);
  }
  undo().undo();
  EXPECT_EQ(chainNames(*movie),
            (std::vector<std::wstring>{MovieFile::kName, MovieOutput::kName, Blur::kName, Fade::kName}));
}

TEST_F(ObjectCommandTest, SeparateAudioNeedsOneMovieWithTracks) {
  const auto movie = place(MovieFile::kName, 0, 0, 9);
  focus(movie);
  EXPECT_FALSE(canSeparateAudioObject());  // no video track
  MovieFile::videoTracks = 1;
  EXPECT_TRUE(canSeparateAudioObject());
  select({movie, figure(1, 0, 9)});
  EXPECT_FALSE(canSeparateAudioObject());
  separateAudioObject();
  EXPECT_TRUE(log->ofType("INFO").empty());
}

TEST_F(ObjectCommandTest, CreatePlacesAfterCoveringObjectsAndBeforeTheNextOne) {
  figure(0, 0, 49);
  figure(0, 80, 200);
  std::shared_ptr<Edit::Object> initialized;
  createObject(Figure::kName, 0, 20, [&](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection& section) {
    EXPECT_EQ(&section.getScene(), &scene());
    initialized = object;
  });
  EXPECT_EQ(infoLines("Edit::EditCommand::createObject"),
            (std::vector<std::wstring>{L"create object [図形] layer=0 frame=20"}));
  const auto created = at(0, 50);
  ASSERT_TRUE(created);
  EXPECT_EQ(created, initialized);
  EXPECT_EQ(created->end, 79);  // 81 frames at zoom 10000, stopped by the next object
  EXPECT_EQ(scene().focusObject, created);
  EXPECT_EQ(chainNames(*created), (std::vector<std::wstring>{Figure::kName, VideoOutput::kName}));
  // On a new layer, at zoom 20000: 41 frames.
  scene().zoom.value = 20000;
  createObject(Figure::kName, 4, 0, {});
  EXPECT_EQ(describe(), "0:0-49 0:50-79 0:80-200 4:0-40");
  undo().undo();
  undo().undo();
  EXPECT_EQ(describe(), "0:0-49 0:80-200");
  EXPECT_EQ(scene().focusObject, nullptr);
  undo().redo();
  EXPECT_EQ(describe(), "0:0-49 0:50-79 0:80-200");
}

TEST_F(ObjectCommandTest, CreateWithAnUnknownEffectLeavesNothing) {
  EXPECT_NE(TestSupport::exceptionText([] { createObject(L"無いもの", 0, 0, {}); }).find("not found effect."),
            std::string::npos);
  EXPECT_EQ(describe(), "");
  EXPECT_FALSE(undo().canUndo());
  EXPECT_EQ(scene().focusObject, nullptr);
}

TEST_F(ObjectCommandTest, TheEffectMenuEntriesCreateObjectsAndAddEffects) {
  const auto object = figure(0, 0, 9);
  registry().findEffect(Figure::kName).createObject(1, 5);
  EXPECT_EQ(describe(), "0:0-9 1:5-85");
  Effect::EffectBase* output = object->effects[1].get();
  registry().findEffect(Blur::kName).addToObject(object, output, false);
  registry().findEffect(Glow::kName).addToObject(object, output, false);
  EXPECT_EQ(chainNames(*object),
            (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Glow::kName, Blur::kName}));
  EXPECT_EQ(
      infoLines("Edit::EditCommand::setEffect"),
      (std::vector<std::wstring>{L"set effect [ぼかし] layer=0 frame=0", L"set effect [グロー] layer=0 frame=0"}));
  // Replacing the glow by an echo is refused for a video object.
  Effect::EffectBase* glow = object->effects[2].get();
  EXPECT_NE(TestSupport::exceptionText([&] {
              registry().findEffect(Echo::kName).addToObject(object, glow, true);
            }).find("different effect type."),
            std::string::npos);
  registry().findEffect(Fade::kName).addToObject(object, glow, true);
  EXPECT_EQ(chainNames(*object),
            (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Fade::kName, Blur::kName}));
  undo().undo();
  EXPECT_EQ(chainNames(*object),
            (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Glow::kName, Blur::kName}));
  EXPECT_EQ(object->effects[2].get(), glow);
  undo().redo();
  EXPECT_EQ(object->effects[2]->name, std::wstring(Fade::kName));
}

TEST_F(ObjectCommandTest, SettingAScopeControlRebuildsTheLayersControlRanges) {
  const auto change = place(SceneChange::kName, 2, 10, 20);
  EXPECT_TRUE(scene().getLayerObjectList(2).controlRanges.empty());
  registry().findEffect(GroupControl::kName).addToObject(change, nullptr, false);
  EXPECT_EQ(change->control, 1);
  ASSERT_EQ(scene().getLayerObjectList(2).controlRanges.size(), 1u);
  EXPECT_EQ(scene().getLayerObjectList(2).controlRanges[0].layerCount, Edit::kAllLayers);
  undo().undo();
  EXPECT_EQ(change->control, 0);
  EXPECT_TRUE(scene().getLayerObjectList(2).controlRanges.empty());
}

TEST_F(ObjectCommandTest, GapClosingMovesEachObjectByTheEmptiedFramesBeforeIt) {
  for (const auto& [start, end] : {std::pair{0, 9}, {30, 39}, {60, 69}, {100, 109}}) figure(0, start, end);
  figure(1, 50, 59);
  const std::string before = describe();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.recordUndo();
    Edit::RemovedRangeMap map{{0, {{70, 89}, {10, 19}}}};
    closeGaps(section, map);
  }
  expectUndoRedo(before, "0:0-9 0:20-29 0:50-59 0:70-79 1:50-59");
}

TEST_F(ObjectCommandTest, ContextMenusGreyWhatCannotRun) {
  TestMenu edit1;
  edit().insertObjectEditMenu(edit1);
  EXPECT_EQ(edit1.texts(),
            (std::vector<std::wstring>{L"(切り取り)", L"(コピー)", L"(貼り付け)", L"(削除)", L"(複製)"}));
  const auto a = figure(0, 0, 9);
  const auto b = figure(1, 0, 9);
  focus(a);
  TestMenu edit2;
  edit().insertObjectEditMenu(edit2);
  edit2.find(L"コピー").command();
  TestMenu edit3;
  edit().insertObjectEditMenu(edit3);
  EXPECT_EQ(edit3.texts(), (std::vector<std::wstring>{L"切り取り", L"コピー", L"貼り付け", L"削除", L"複製"}));

  TestMenu group1;
  edit().insertObjectGroupMenu(group1);
  EXPECT_EQ(group1.texts(), (std::vector<std::wstring>{L"(グループ化)", L"(グループ解除)"}));
  select({a, b});
  TestMenu group2;
  edit().insertObjectGroupMenu(group2);
  group2.find(L"グループ化").command();
  TestMenu group3;
  edit().insertObjectGroupMenu(group3);
  EXPECT_EQ(group3.texts(), (std::vector<std::wstring>{L"グループ化", L"グループ解除"}));
  EXPECT_EQ(a->group, b->group);
}

}  // namespace
}  // namespace EditTest
