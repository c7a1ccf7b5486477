// The legacy object file: a timeline imported as a new scene.
#include <gtest/gtest.h>

#include "edit/file_fixture.h"
#include "edit/project_convert.h"
#include "system/text.h"

namespace EditTest {
namespace {

using Edit::ProjectConvert::convertTrackValue;
using Frames = std::vector<std::pair<std::int32_t, std::int32_t>>;

constexpr const wchar_t* kPartlyFailed = L"一部のオブジェクトの読み込みに失敗しました";
constexpr const char* kHeader = "[montax]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n";

std::string legacyObject(int n, const std::string& keys, const std::string& effect = "図形") {
  const std::string name = std::to_string(n);
  return "[" + name + "]\r\n" + keys + "[" + name + ".0]\r\n_name=" + effect + "\r\n";
}

class LegacyImportTest : public FileFixture {
 protected:
  LegacyImportTest() {
    write(appData().parent_path() / "effect.conf",
          "[OldScript]\r\n旧ぼかし=ぼかし\r\n"
          "[OldScript.アニメーション効果]\r\n3=グロー\r\n"
          "[OldScript.trackmode]\r\n1=直線移動\r\n2=移動無し\r\nSingleSection=2\r\n");
    restart("");
    events().onChangeScene.add([this](int id) { sceneEvents.push_back(id); });
  }
  // Imports the text (UTF-8 here; the reader takes CP932) as a file.
  bool import(const std::string& text, const std::string& file = "clip.mto") {
    TestSupport::writeFile(folder / file, System::wideToAnsi(System::toWide(text)));
    return edit().createSceneFromMto(pathOf(file));
  }
  Frames framesOn(std::int32_t layer) {
    Frames frames;
    for (const auto& object : scene().getLayerObjectList(layer).objects) frames.emplace_back(object->start, object->end);
    return frames;
  }

  std::vector<int> sceneEvents;
};

TEST_F(LegacyImportTest, ObjectsLandOneBelowTheirNumbersInANewCurrentScene) {
  ASSERT_TRUE(import(std::string(kHeader) + legacyObject(0, "layer=1\r\nstart=1\r\nend=30\r\ncamera=0\r\n") +
                         "テキスト=ありがとう\r\n",
                     "clip.final.mto"));
  EXPECT_EQ(scene().id, 1);
  EXPECT_EQ(scene().name, L"clip.final");
  EXPECT_EQ(scene().width, 640);
  EXPECT_EQ(scene().audioRate, 48000);
  EXPECT_EQ(sceneEvents, std::vector<int>{1});
  ASSERT_EQ(framesOn(0), (Frames{{0, 29}}));
  const auto object = scene().getLayerObjectList(0).objects[0];
  EXPECT_EQ(object->camera, 0);
  EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{Figure::kName, VideoOutput::kName}));
  EXPECT_EQ(effectAt<Figure>(*object, 0).text.value, L"ありがとう") << "read in the ANSI code page";
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(undo().modified) << "the new scene is unsaved work";
}

TEST_F(LegacyImportTest, ChainedObjectsJoinTheFirstOfTheirRun) {
  ASSERT_TRUE(import(std::string(kHeader) + legacyObject(0, "layer=2\r\nstart=1\r\nend=30\r\n") +
                     legacyObject(1, "layer=2\r\nstart=31\r\nend=60\r\nchain=1\r\n") +
                     legacyObject(2, "layer=2\r\nstart=61\r\nend=90\r\nchain=1\r\n") +
                     legacyObject(3, "layer=2\r\nstart=93\r\nend=99\r\nchain=1\r\n") +
                     legacyObject(4, "layer=3\r\nstart=100\r\nend=110\r\nchain=1\r\n") +
                     legacyObject(5, "layer=4\r\nstart=1\r\nend=9\r\nchain=1\r\n")));
  ASSERT_EQ(framesOn(1), (Frames{{0, 89}, {92, 98}})) << "a gap keeps the chained object apart";
  EXPECT_EQ(scene().getLayerObjectList(1).objects[0]->boundaries, (std::vector<std::int32_t>{30, 60}));
  EXPECT_EQ(framesOn(2), (Frames{{99, 109}})) << "another layer keeps it apart";
  EXPECT_EQ(framesOn(3), (Frames{{0, 8}}));
}

TEST_F(LegacyImportTest, FaultyObjectsAreDroppedAndReportedOnce) {
  ASSERT_TRUE(import(std::string(kHeader) + legacyObject(0, "layer=1\r\nstart=1\r\nend=10\r\n") +
                     legacyObject(1, "layer=1\r\nstart=30\r\nend=20\r\n") +
                     legacyObject(2, "layer=1\r\nstart=11\r\nend=20\r\nchain=1\r\n") +
                     legacyObject(3, "layer=2\r\nstart=1\r\nend=10\r\n", "ぼかし") +
                     legacyObject(4, "layer=3\r\nstart=1\r\nend=10\r\noverlay=1\r\n", "ぼかし") +
                     legacyObject(5, "layer=4\r\nstart=1\r\nend=10\r\n", "カメラ効果\r\nname=カメラ効果") +
                     legacyObject(6, "layer=0\r\nstart=1\r\nend=10\r\n") +
                     legacyObject(7, "layer=5\r\nstart=1\r\nend=10\r\n", "無い効果") +
                     legacyObject(8, "layer=6\r\nstart=0\r\nend=10\r\n") + "[9]\r\nlayer=7\r\nstart=1\r\nend=10\r\n" +
                     legacyObject(10, "layer=1\r\nstart=5\r\nend=12\r\n")));
  EXPECT_EQ(framesOn(0), (Frames{{0, 19}})) << "the failed object does not break the chain";
  EXPECT_TRUE(framesOn(1).empty()) << "a filter cannot start an object";
  EXPECT_EQ(framesOn(2), (Frames{{0, 9}})) << "unless the section allows it";
  EXPECT_EQ(framesOn(3), (Frames{{0, 9}})) << "camera and light effects may start one";
  EXPECT_TRUE(framesOn(4).empty());
  EXPECT_TRUE(framesOn(6).empty()) << "no effect section";
  EXPECT_TRUE(framesOn(5).empty()) << "frame 0 is before the timeline, where a project cannot hold it";
  EXPECT_EQ(scene().lastLayer, 3);
  EXPECT_EQ(errors(), std::vector<std::wstring>{kPartlyFailed});
}

TEST_F(LegacyImportTest, LegacyNamesMapToCurrentEffects) {
  ASSERT_TRUE(import(std::string(kHeader) + legacyObject(0, "layer=1\r\nstart=1\r\nend=10\r\n") +
                     "[0.1]\r\n_name=旧ぼかし\r\n[0.2]\r\n_name=アニメーション効果\r\nname=\r\ntype=3\r\n"
                     "[0.3]\r\n_name=アニメーション効果\r\nname=ぼかし\r\ntype=3\r\n"));
  EXPECT_EQ(chainNames(*scene().getLayerObjectList(0).objects.at(0)),
            (std::vector<std::wstring>{Figure::kName, VideoOutput::kName, Blur::kName, Glow::kName, Blur::kName}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(LegacyImportTest, TrackValuesBecomeTheCurrentTextForm) {
  ASSERT_TRUE(import(std::string(kHeader) + legacyObject(0, "layer=1\r\nstart=1\r\nend=10\r\n") +
                     "X=10,20,65\r\n"));
  const auto& x = effectAt<Figure>(*scene().getLayerObjectList(0).objects.at(0), 0).x;
  EXPECT_EQ(x.movement->name, std::wstring(L"直線移動"));
  EXPECT_EQ(x.flags, 1u);
  EXPECT_EQ(x.values, (std::vector<std::int32_t>{100, 200}));

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"10,20", "10,20"},
      {"1,2,65", "1,2,直線移動,1"},
      {"1,2,33", "1,2,直線移動,2"},
      {"1,2,2", "1,2,移動無し,4"},
      {"1,2,15@MyMove,3", "1,2,MyMove,0|3"},
      {"1,2,  1  @x,3,9", "1,2,直線移動,0|3"},
      {"1,2,7", "1,2,,0"},
  };
  for (const auto& [legacy, current] : cases) EXPECT_EQ(convertTrackValue(legacy), current) << legacy;
  EXPECT_EQ(TestSupport::exceptionText([] { convertTrackValue("1,2,x"); }), "invalid stoi argument");
  EXPECT_EQ(TestSupport::exceptionText([] { convertTrackValue("1,2,99999999999"); }), "stoi argument out of range");
}

TEST_F(LegacyImportTest, AnUnreadableFileLeavesNoScene) {
  // The posted refusal names the file and the reason.
  const auto refusal = [this](const char* file, const wchar_t* reason) {
    return std::vector<std::wstring>{L"シーンの読み込みに失敗しました\n" + pathOf(file) + L"\n" + reason};
  };
  const std::vector<std::pair<std::string, const wchar_t*>> texts = {
      {"[other]\r\nx=1\r\n", L"montax section not found"},
      {"[montax]\r\nwidth=640\r\nheight=480\r\nrate=30\r\n", L"ini file parameter undefined."},
      {"[montax]\r\nwidth=640\r\nheight=480\r\nrate=0\r\nscale=1\r\n", L"invalid scene parameter."},
  };
  for (const auto& [text, reason] : texts) {
    errors().clear();
    EXPECT_FALSE(import(text));
    EXPECT_FALSE(undo().modified);
    EXPECT_EQ(edit().project.scenes.size(), 1u);
    EXPECT_EQ(scene().id, 0);
    EXPECT_EQ(errors(), refusal("clip.mto", reason));
  }
  errors().clear();
  EXPECT_FALSE(edit().createSceneFromMto(pathOf("missing.mto")));
  EXPECT_EQ(errors(), refusal("missing.mto", L"montax section not found"));
}

}  // namespace
}  // namespace EditTest
