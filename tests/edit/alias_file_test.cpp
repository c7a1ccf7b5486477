// Alias files: saving objects and effects under a name and putting them
// back onto the timeline.
#include <gtest/gtest.h>

#include <filesystem>

#include "edit/alias_file.h"
#include "edit/file_fixture.h"
#include "system/text.h"

namespace EditTest {
namespace {

namespace fs = std::filesystem;
using Edit::Object;
using Frames = std::vector<std::pair<std::int32_t, std::int32_t>>;

constexpr const wchar_t* kLoadFailed = L"エイリアスの読み込みに失敗しました";

class AliasTest : public FileFixture {
 protected:
  // The posted refusal of an alias file: the file and the reason.
  std::wstring refusal(const std::string& file, const wchar_t* reason) const {
    return std::wstring(kLoadFailed) + L"\n" + aliasPath(file) + L"\n" + reason;
  }
  fs::path aliasFolder() const { return appData() / "Alias"; }
  std::wstring aliasPath(const std::string& file) const { return System::toWide((aliasFolder() / file).string()); }
  std::string aliasText(const std::string& file) const { return TestSupport::readFile(aliasFolder() / file); }
  Frames framesOn(std::int32_t layer) {
    Frames frames;
    for (const auto& object : scene().getLayerObjectList(layer).objects) frames.emplace_back(object->start, object->end);
    return frames;
  }
  // Saves the object as a one-object alias under the name.
  void saveAsAlias(const std::shared_ptr<Object>& object, const std::wstring& name) {
    scene().selection.clear();
    scene().focusObject = object;
    dialogs.aliasAnswers = {{name, L""}};
    Edit::EditCommand::saveObjectAlias();
  }
  void removeAll() {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    scene().clearAll();
    scene().focusObject.reset();
  }
};

TEST_F(AliasTest, OneObjectComesBackAtTheDropWithItsSections) {
  const auto object = place(Figure::kName, 4, 10, 40);
  object->insertSection(20, nullptr);
  object->camera = false;
  setMovement(*object, L"直線移動");
  effectAt<Figure>(*object, 0).x.values = {1, 2, 3};
  saveAsAlias(object, L"clip");
  EXPECT_EQ(linesOf(aliasText("clip.object"))[0], "[Object]");
  EXPECT_EQ(linesOf(aliasText("clip.object"))[1], "frame=10,20,40");
  EXPECT_EQ(linesOf(aliasText("clip.object"))[2], "camera=0");
  EXPECT_EQ(linesOf(aliasText("clip.object"))[3], "[Object.0]");

  removeAll();
  Edit::EditCommand::loadObjectAlias(aliasPath("clip.object"), 1, 100);
  ASSERT_EQ(framesOn(1), (Frames{{100, 130}}));
  const auto loaded = scene().getLayerObjectList(1).objects[0];
  EXPECT_EQ(loaded->boundaries, std::vector<std::int32_t>{10});
  EXPECT_EQ(loaded->camera, 0);
  EXPECT_EQ(effectAt<Figure>(*loaded, 0).x.values, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(scene().focusObject, loaded);
  undo().undo();
  EXPECT_TRUE(framesOn(1).empty()) << "one undo step takes it away";
  EXPECT_TRUE(errors().empty());
}

TEST_F(AliasTest, AOneFrameObjectComesBackTwoFramesLong) {
  saveAsAlias(place(Figure::kName, 0, 10, 10), L"short");
  Edit::EditCommand::loadObjectAlias(aliasPath("short.object"), 2, 100);
  EXPECT_EQ(framesOn(2), (Frames{{100, 101}}));
}

TEST_F(AliasTest, TheObjectMovesIntoTheNextGapAndIsCutShortThere) {
  const auto source = place(Figure::kName, 0, 10, 40);
  saveAsAlias(source, L"gap");
  source->insertSection(36, nullptr);
  saveAsAlias(source, L"late");

  place(Figure::kName, 1, 90, 120);
  Edit::EditCommand::loadObjectAlias(aliasPath("gap.object"), 1, 100);
  EXPECT_EQ(framesOn(1), (Frames{{90, 120}, {121, 151}}));

  place(Figure::kName, 2, 90, 120);
  place(Figure::kName, 2, 140, 150);
  Edit::EditCommand::loadObjectAlias(aliasPath("gap.object"), 2, 100);
  EXPECT_EQ(framesOn(2), (Frames{{90, 120}, {121, 139}, {140, 150}}));

  place(Figure::kName, 3, 90, 120);
  place(Figure::kName, 3, 140, 150);
  Edit::EditCommand::loadObjectAlias(aliasPath("late.object"), 3, 100);
  EXPECT_EQ(framesOn(3), (Frames{{90, 120}, {140, 150}})) << "its boundary would lie past the cut end";
  EXPECT_EQ(errors(), std::vector<std::wstring>{refusal("late.object", L"invalid frame number list.")});
}

TEST_F(AliasTest, TheSettingsWindowsAliasTakesItsLengthFromTheZoom) {
  const auto object = place(Figure::kName, 0, 10, 40);
  dialogs.aliasAnswers = {{L"whole", L""}};
  Edit::EditCommand::saveSettingObjectAlias(object);
  EXPECT_EQ(aliasText("whole.object").find("frame="), std::string::npos);

  Edit::EditCommand::loadObjectAlias(aliasPath("whole.object"), 1, 0);
  EXPECT_EQ(framesOn(1), (Frames{{0, 80}}));

  {
    System::Installer timeline(Edit::neighbours().isZoomStep,
                               [](std::int32_t value) { return value == 10000 || value == 20000; });
    scene().zoom = Edit::FrameZoom();
    scene().zoom.set(20000);
    Edit::EditCommand::loadObjectAlias(aliasPath("whole.object"), 2, 0);
  }
  EXPECT_EQ(framesOn(2), (Frames{{0, 40}}));
}

TEST_F(AliasTest, SeveralObjectsKeepTheirDistancesAndGroup) {
  const auto a = place(Figure::kName, 3, 10, 19);
  const auto b = place(Figure::kName, 5, 30, 34);
  const auto group = std::make_shared<Edit::Group>();
  a->joinGroup(group);
  b->joinGroup(group);
  edit().addSelectObject(a, false);
  edit().addSelectObject(b, false);
  dialogs.aliasAnswers = {{L"pair", L""}};
  Edit::EditCommand::saveObjectAlias();
  const auto lines = linesOf(aliasText("pair.object"));
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"[0]", "layer=3", "frame=10,19", "group=1"}));

  removeAll();
  Edit::EditCommand::loadObjectAlias(aliasPath("pair.object"), 0, 100);
  ASSERT_EQ(framesOn(0), (Frames{{100, 109}}));
  ASSERT_EQ(framesOn(2), (Frames{{120, 124}}));
  const auto first = scene().getLayerObjectList(0).objects[0];
  const auto second = scene().getLayerObjectList(2).objects[0];
  ASSERT_TRUE(first->group);
  EXPECT_EQ(first->group, second->group);
  EXPECT_NE(first->group, group);
  EXPECT_EQ(scene().focusObject, first);
}

TEST_F(AliasTest, AFaultySectionPlacesNoneOfSeveralObjects) {
  write(aliasFolder() / "broken.object",
        "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\n[1]\r\nlayer=1\r\nframe=9\r\n[1.0]\r\n"
        "effect.name=図形\r\n");
  write(aliasFolder() / "overlapping.object",
        "[0]\r\nlayer=6\r\nframe=10,99\r\n[0.0]\r\neffect.name=図形\r\n[1]\r\nlayer=6\r\nframe=30,34\r\n[1.0]\r\n"
        "effect.name=図形\r\n");
  for (const auto& [file, reason] : {std::pair{"broken.object", L"not enough frame number list."},
                                      std::pair{"overlapping.object", L"invalid frame number list."}}) {
    SCOPED_TRACE(file);
    errors().clear();
    Edit::EditCommand::loadObjectAlias(aliasPath(file), 0, 0);
    EXPECT_EQ(scene().lastFrame, 0);
    EXPECT_TRUE(framesOn(0).empty());
    EXPECT_EQ(errors(), std::vector<std::wstring>{refusal(file, reason)});
  }
}

TEST_F(AliasTest, EffectsGoOntoTheTimelineOrIntoAnObject) {
  const auto source = place(Figure::kName, 0, 0, 9);
  source->setEffectByDefine(registry().findEffect(Blur::kName));
  const auto blurEffect = source->effects.back();
  dynamic_cast<Blur&>(*blurEffect).range.values = {7};
  dialogs.aliasAnswers = {{L"soft", L""}};
  Edit::EditCommand::saveEffectAlias(blurEffect);
  EXPECT_EQ(linesOf(aliasText("soft.effect"))[0], "[Effect.0]");

  Edit::EditCommand::loadObjectAlias(aliasPath("soft.effect"), 1, 0);
  ASSERT_EQ(framesOn(1), (Frames{{0, 80}}));
  EXPECT_EQ(chainNames(*scene().getLayerObjectList(1).objects[0]), std::vector<std::wstring>{Blur::kName});

  const auto target = place(Figure::kName, 2, 0, 9);
  target->setEffectByDefine(registry().findEffect(Glow::kName));
  Effect::EffectBase* output = target->effects[1].get();
  Edit::EditCommand::loadEffectAlias(target, aliasPath("soft.effect"), output, false);
  EXPECT_EQ(chainNames(*target),
            (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Blur::kName, Glow::kName}));
  EXPECT_EQ(dynamic_cast<Blur&>(*target->effects[2]).range.values, std::vector<std::int32_t>{7});

  Effect::EffectBase* glow = target->effects[3].get();
  Edit::EditCommand::loadEffectAlias(target, aliasPath("soft.effect"), glow, true);
  EXPECT_EQ(chainNames(*target),
            (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Blur::kName, Blur::kName}));
  undo().undo();
  EXPECT_EQ(target->effects[3].get(), glow) << "one undo step brings the replaced effect back";
  EXPECT_TRUE(errors().empty());
}

TEST_F(AliasTest, SeveralFiltersOfOneEffectAliasKeepTheirOrder) {
  write(aliasFolder() / "chain.effect",
        "[Effect.0]\r\neffect.name=ぼかし\r\n[Effect.1]\r\neffect.name=グロー\r\n[Effect.2]\r\neffect.name=ぼかし\r\n"
        "範囲=7\r\n");
  const auto target = place(Figure::kName, 0, 0, 9);
  target->setEffectByDefine(registry().findEffect(Glow::kName));
  Edit::EditCommand::loadEffectAlias(target, aliasPath("chain.effect"), target->effects[1].get(), false);
  EXPECT_EQ(chainNames(*target), (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Blur::kName,
                                                            Glow::kName, Blur::kName, Glow::kName}));
  EXPECT_EQ(dynamic_cast<Blur&>(*target->effects[4]).range.values, std::vector<std::int32_t>{7});
  EXPECT_TRUE(errors().empty());
}

TEST_F(AliasTest, AnExistingNameIsOverwrittenOnlyWithConsent) {
  const auto object = place(Figure::kName, 0, 10, 40);
  saveAsAlias(object, L"same");
  const std::string before = aliasText("same.object");
  object->end = 50;
  dialogs.aliasAnswers = {{L"same", L"Label"}, {L"other", L""}};
  Edit::EditCommand::saveObjectAlias();
  EXPECT_EQ(dialogs.confirms, std::vector<std::wstring>{L"同名のエイリアスが存在しています\n上書きしますか？"});
  EXPECT_EQ(dialogs.aliasDialogNames.back(), L"same") << "asked again with the name kept";
  EXPECT_EQ(aliasText("same.object"), before);
  EXPECT_TRUE(fs::exists(aliasFolder() / "other.object"));

  dialogs.aliasAnswers = {{L"same", L""}};
  dialogs.confirmAnswers = {true};
  Edit::EditCommand::saveObjectAlias();
  EXPECT_NE(aliasText("same.object"), before);
  const auto& aliases = registry().aliases;
  EXPECT_EQ(std::count_if(aliases.begin(), aliases.end(), [](const auto& alias) { return alias->name == L"same"; }), 1);
}

TEST_F(AliasTest, ANameStaysInsideTheAliasFolder) {
  scene().focusObject = place(Figure::kName, 0, 10, 40);
  dialogs.aliasAnswers = {{L"../escape", L"Mine"}};
  Edit::EditCommand::saveObjectAlias();
  EXPECT_FALSE(fs::exists(appData() / "escape.object"));
  EXPECT_TRUE(fs::exists(aliasFolder() / ".._escape.object"));
  const auto& aliases = registry().aliases;
  ASSERT_EQ(aliases.size(), 1u);
  EXPECT_EQ(aliases[0]->label, L"Mine") << "the label reaches the alias named after the file";
}

TEST_F(AliasTest, AFailedSaveIsShownAndTheListStillRebuilt) {
  fs::remove_all(aliasFolder());
  write(aliasFolder(), "not a folder");
  saveAsAlias(place(Figure::kName, 0, 10, 40), L"lost");
  // Naming the file and the reason.
  EXPECT_EQ(errors(), std::vector<std::wstring>{L"エイリアスの保存に失敗しました\n" +
                                                aliasPath("lost.object") +
                                                L"\nThe system cannot find the path specified."});
  EXPECT_EQ(fs::file_size(aliasFolder()), 12u);
}

TEST_F(AliasTest, NothingToReadPlacesNothingQuietly) {
  write(aliasFolder() / "empty.object", "[misc]\r\nkey=1\r\n");
  Edit::EditCommand::loadObjectAlias(aliasPath("empty.object"), 0, 0);
  Edit::EditCommand::loadObjectAlias(aliasPath("missing.object"), 0, 0);
  EXPECT_EQ(scene().lastFrame, 0);
  EXPECT_TRUE(errors().empty());

  write(aliasFolder() / "none.effect", "[misc]\r\nkey=1\r\n");
  Edit::EditCommand::loadObjectAlias(aliasPath("none.effect"), 0, 0);
  EXPECT_TRUE(framesOn(0).empty());
  EXPECT_EQ(errors(), std::vector<std::wstring>{refusal("none.effect", L"no effect defined.")});
}

TEST_F(AliasTest, TheRegistrysAliasEntriesRunTheCommands) {
  saveAsAlias(place(Figure::kName, 0, 10, 40), L"menu");
  const auto& aliases = registry().aliases;
  const auto entry = std::find_if(aliases.begin(), aliases.end(), [](const auto& alias) { return alias->name == L"menu"; });
  ASSERT_NE(entry, aliases.end());
  (*entry)->createObject(3, 200);
  EXPECT_EQ(framesOn(3), (Frames{{200, 230}}));
}

}  // namespace
}  // namespace EditTest
