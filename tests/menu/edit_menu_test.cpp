// The Edit menu: its items and keys, when they are greyed, and what the
// commands whose logic lives in the menu do to the scene.
#include <memory>
#include <vector>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "effect/builtin_names.h"
#include "menu/menu_fixture.h"
#include "system/event_service.h"
#include "system/text.h"
#include "undo/undo_service.h"

namespace MenuTest {
namespace {

constexpr int kEdit = 1;

class EditMenuTest : public ProgramFixture {
 protected:
  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Edit::Scene& scene() { return *edit().getCurrentScene(); }
  // A figure object on the layer over [start, end], placed with undo.
  static std::shared_ptr<Edit::Object> add(std::int32_t layer, std::int32_t start, std::int32_t end) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.recordUndo();
    section.layersChanged = true;
    return section.getScene().createObject(Effect::BuiltinName::kFigureLoad, layer, start, end);
  }
};

TEST_F(EditMenuTest, ItemsAndDefaultKeys) {
  std::vector<std::wstring> items;
  std::vector<int> keys;
  runProgram([&] {
    items = texts(topMenu(kEdit));
    for (const wchar_t* item :
         {L"次のフレームに移動", L"最後のフレームに移動", L"選択開始フレームに移動", L"カスタムフレーム次移動A",
          L"カスタムフレーム前移動A", L"カスタムフレーム次移動D", L"オブジェクトを切り取り", L"オブジェクトを分割",
          L"オブジェクトを切り取りして詰める", L"オブジェクトの中間点を追加", L"オブジェクトの中間点を削除",
          L"オブジェクトのグループ解除", L"現在のフレームを選択開始フレームにする", L"現在のフレームのオブジェクトを選択",
          L"次のオブジェクトを選択", L"やり直し", L"キャッシュを破棄"})
      keys.push_back(defaultKey(std::wstring(L"編集:") + item));
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(items.size(), 57u);
  EXPECT_EQ(items[0], L"移動>");
  EXPECT_EQ(items[1], L"  次のフレームに移動");
  EXPECT_EQ(items[19], L"  指定時間に移動");
  EXPECT_EQ(items[20], L"-");
  EXPECT_EQ(items[21], L"オブジェクトを切り取り");
  EXPECT_EQ(items.back(), L"キャッシュを破棄");
  EXPECT_EQ(keys, (std::vector<int>{0x27, 0x23, 0, 0x22, 0x21, 0, 0x4058, 0x53, 0x6058, 0x50, 0, 0x6047, 0xDB, 0x09,
                                    0xBE, 0x605A, 0x74}));
}

TEST_F(EditMenuTest, ItemsAreGreyedByTheirConditions) {
  struct Case {
    const wchar_t* item;
    bool before, after;
  };
  std::vector<Case> seen;
  runProgram([&] {
    const std::vector<const wchar_t*> items = {L"オブジェクトをコピー", L"オブジェクトを貼り付け", L"オブジェクトを分割",
                                               L"オブジェクトを切り出し", L"オブジェクトの中間点を追加",
                                               L"オブジェクトの中間点を削除", L"オブジェクトのグループ化",
                                               L"元に戻す", L"やり直し", L"フレーム範囲選択を解除"};
    std::vector<bool> before;
    for (const wchar_t* item : items) before.push_back(isEnabled(kEdit, item));
    const std::shared_ptr<Edit::Object> object = add(0, 10, 59);
    edit().setFocusObject(object);
    edit().setCurrentFrame(10);  // the object's first frame: no split, no boundary
    const bool splitAtStart = isEnabled(kEdit, L"オブジェクトを分割");
    const bool deleteAtStart = isEnabled(kEdit, L"オブジェクトの中間点を削除");
    edit().setCurrentFrame(30);
    choose(kEdit, L"オブジェクトの中間点を追加");
    choose(kEdit, L"オブジェクトをコピー");
    choose(kEdit, L"現在のフレームを選択開始フレームにする");
    for (std::size_t i = 0; i < items.size(); ++i) seen.push_back({items[i], before[i], isEnabled(kEdit, items[i])});
    seen.push_back({L"split at the first frame", false, splitAtStart});
    seen.push_back({L"delete point at the first frame", false, deleteAtStart});
  });
  const std::vector<bool> expectedAfter = {true, true, true, true, false, true, false, true, false, true, false, false};
  ASSERT_EQ(seen.size(), expectedAfter.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(System::toUtf8(seen[i].item));
    EXPECT_FALSE(seen[i].before);
    EXPECT_EQ(seen[i].after, expectedAfter[i]);
  }
}

TEST_F(EditMenuTest, FrameRangeItemsSetTheSelectionAndTellTheListeners) {
  std::vector<std::pair<int, int>> ranges, heard;
  runProgram([&] {
    Event::EventService::Get()->onChangeSelectFrame.add([&heard](int start, int end) { heard.emplace_back(start, end); });
    add(0, 0, 50);
    const auto pick = [&](int frame, const wchar_t* item) {
      scene().currentFrame = frame;
      choose(kEdit, item);
      ranges.emplace_back(scene().selectStartFrame, scene().selectEndFrame);
    };
    pick(100, L"現在のフレームを選択開始フレームにする");  // past the last frame: exchanged
    pick(100, L"現在のフレームを選択終了フレームにする");  // unchanged: no listener
    choose(kEdit, L"フレーム範囲選択を解除");
    pick(20, L"現在のフレームを選択終了フレームにする");
    pick(30, L"現在のフレームを選択開始フレームにする");
    pick(10, L"現在のフレームを選択終了フレームにする");   // start after the frame
  });
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{50, 100}, {50, 100}, {0, 20}, {30, 50}, {0, 10}}));
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{50, 100}, {-1, -1}, {0, 20}, {30, 50}, {0, 10}}));
}

TEST_F(EditMenuTest, FocusWalksAndUndoRedo) {
  std::vector<std::int32_t> layers, frames;
  std::size_t undone = 0, redone = 0;
  bool hiddenBoth = false, shownBoth = false;
  runProgram([&] {
    const auto a = add(0, 0, 20), b = add(2, 10, 30), c = add(2, 40, 60);
    scene().currentFrame = 15;
    for (int i = 0; i < 3; ++i) {
      choose(kEdit, L"現在のフレームのオブジェクトを選択");
      layers.push_back(scene().focusObject ? scene().focusObject->layer : -1);
    }
    edit().setFocusObject(b);
    choose(kEdit, L"次のオブジェクトを選択");  // focus b: c comes, the frame moves to it
    frames.push_back(scene().focusObject == c ? scene().currentFrame : -1);
    choose(kEdit, L"前のオブジェクトを選択");
    frames.push_back(scene().focusObject == b ? scene().currentFrame : -1);
    // Show or hide follows the first target.
    edit().addSelectObject(a, false);
    edit().addSelectObject(b, false);
    choose(kEdit, L"オブジェクトの表示・非表示");
    hiddenBoth = a->effects.front()->disable && b->effects.front()->disable;
    choose(kEdit, L"オブジェクトの表示・非表示");
    shownBoth = !a->effects.front()->disable && !b->effects.front()->disable;
    const std::size_t groups = scene().undoHistory.groups.size();
    choose(kEdit, L"元に戻す");
    undone = scene().undoHistory.undoneCount;
    choose(kEdit, L"やり直し");
    choose(kEdit, L"やり直し");  // nothing left to redo
    redone = scene().undoHistory.undoneCount;
    EXPECT_EQ(scene().undoHistory.groups.size(), groups);
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(layers, (std::vector<std::int32_t>{0, 2, 0}));
  EXPECT_EQ(frames, (std::vector<std::int32_t>{40, 10}));
  EXPECT_TRUE(hiddenBoth);
  EXPECT_TRUE(shownBoth);
  EXPECT_EQ(undone, 1u);
  EXPECT_EQ(redone, 0u);
}

TEST_F(EditMenuTest, DialogItemsOpenTheirDialogs) {
  runProgram([&] {
    add(0, 0, 50);
    choose(kEdit, L"指定時間に移動");
    edit().setFocusObject(scene().getLayerObjectList(0).objects.front());
    choose(kEdit, L"オブジェクトの長さを変更");
    choose(kEdit, L"キャッシュを破棄");
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(script().dialogTitles.size(), 2u);
}

}  // namespace
}  // namespace MenuTest
