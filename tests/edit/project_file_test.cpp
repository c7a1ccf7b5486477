// The project file: what the writer puts where, what the reader makes of
// it, and what it does with broken files.
#include <gtest/gtest.h>

#include <csignal>

#include "edit/file_fixture.h"
#include "system/file.h"
#include "system/text.h"

namespace EditTest {
namespace {

using Edit::Object;

constexpr const wchar_t* kPartlyFailed = L"一部のオブジェクトの読み込みに失敗しました";

// A scene section with the required keys.
std::string sceneSection(int n, int id, const std::string& extra = "") {
  return "[scene." + std::to_string(n) + "]\r\nscene=" + std::to_string(id) +
         "\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\nvideo.scale=1\r\n" + extra;
}

// An object section with a figure input.
std::string objectSection(int n, const std::string& keys) {
  const std::string name = std::to_string(n);
  return "[" + name + "]\r\n" + keys + "[" + name + ".0]\r\neffect.name=図形\r\n";
}

class ProjectFileTest : public FileFixture {
 protected:
  std::vector<std::string> saveLines() {
    const std::wstring path = pathOf("out.tvp2");
    edit().project.saveProjectFile(path);
    return linesOf(read(path));
  }
  // The lines of one section, without its header.
  static std::vector<std::string> sectionOf(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> keys;
    bool inside = false;
    for (const auto& line : lines) {
      if (!line.empty() && line.front() == '[') {
        inside = line == "[" + name + "]";
        continue;
      }
      if (inside) keys.push_back(line);
    }
    return keys;
  }
  static std::vector<std::string> headers(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const auto& line : lines) {
      if (!line.empty() && line.front() == '[') found.push_back(line);
    }
    return found;
  }
  // The text of the exception that reading these bytes as a project raises.
  std::string readFailure(const std::string& bytes) {
    TestSupport::writeFile(folder / "bad.tvp2", bytes);
    Edit::UpdateSection section = edit().beginUpdate();
    edit().project.clear();
    return TestSupport::exceptionText([&] { edit().project.loadProjectFile(pathOf("bad.tvp2")); });
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> framesOnLayer(const Edit::Scene& s, std::int32_t layer) {
    std::vector<std::pair<std::int32_t, std::int32_t>> frames;
    for (const auto& object : s.getLayerObjectList(layer).objects) frames.emplace_back(object->start, object->end);
    return frames;
  }
};

TEST_F(ProjectFileTest, WritesTheDocumentedExampleLineForLine) {
  Edit::Scene& root = scene();
  edit().project.path = L"C:\\work\\demo.tvp2";
  root.name = L"Main";
  root.audioRate = 48000;
  const auto object = place(Figure::kName, 1, 0, 99);
  root.focusObject = object;
  root.getLayerObjectList(1).layer->lock = true;

  const std::vector<std::string> lines = saveLines();
  const std::vector<std::string> expected = {
      "[project]", "file=C:\\work\\demo.tvp2", "display.scene=0", "[scene.0]", "scene=0", "name=Main",
      "video.width=1920", "video.height=1080", "video.rate=30", "video.scale=1", "audio.rate=48000",
      "cursor.frame=0", "display.frame=0", "display.layer=0", "display.zoom=10000", "display.order=0",
      "display.camera=", "display.grid.x=16,-16", "display.grid.y=16,-16", "display.grid.width=200",
      "display.grid.height=200", "display.grid.step=200.000000", "display.grid.range=10000.000000",
      "display.tempo.bpm=120.000000", "display.tempo.beat=4", "display.tempo.offset=0.000000", "[layer.0]",
      "layer=1", "lock=1", "[0]", "layer=1", "focus=1", "frame=0,99", "[0.0]", "effect.name=図形"};
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_EQ(headers(lines).back(), "[0.1]");
  EXPECT_EQ(sectionOf(lines, "0.1").front(), "effect.name=標準描画");
  EXPECT_EQ(read(pathOf("out.tvp2")).find("\n\n"), std::string::npos);
}

TEST_F(ProjectFileTest, EmptySceneWritesTwentyOneKeysAndNoNameWhenUnnamed) {
  scene().name.clear();
  const std::vector<std::string> lines = saveLines();
  EXPECT_EQ(headers(lines), (std::vector<std::string>{"[project]", "[scene.0]"}));
  EXPECT_EQ(sectionOf(lines, "project").size(), 2u);
  EXPECT_EQ(sectionOf(lines, "scene.0").size(), 21u);
}

TEST_F(ProjectFileTest, SectionsNumberAcrossScenesInDisplayOrder) {
  Edit::Project& project = edit().project;
  const auto second = project.getOrCreateScene(2);
  second->displayOrder = 5;
  scene().displayOrder = 1;
  scene().getLayerObjectList(0).layer->hide = true;
  place(Figure::kName, 0, 0, 9);
  place(Figure::kName, 0, 10, 19);
  second->extendLayer(1);
  second->getLayerObjectList(1).layer->name = L"音";
  second->createObject(Figure::kName, 1, 5, 6);
  second->updateLayers();

  const std::vector<std::string> lines = saveLines();
  EXPECT_EQ(headers(lines), (std::vector<std::string>{"[project]", "[scene.0]", "[layer.0]", "[0]", "[0.0]",
                                                      "[0.1]", "[1]", "[1.0]", "[1.1]", "[scene.1]", "[layer.1]",
                                                      "[2]", "[2.0]", "[2.1]"}));
  EXPECT_EQ(sectionOf(lines, "scene.0").front(), "scene=0");
  EXPECT_EQ(sectionOf(lines, "scene.1").front(), "scene=2");
  EXPECT_EQ(sectionOf(lines, "layer.1"), (std::vector<std::string>{"layer=1", "scene=2", "name=音"}));
  EXPECT_EQ(sectionOf(lines, "2")[1], "scene=2");
}

TEST_F(ProjectFileTest, ObjectKeysCarrySectionsFlagsAndGroupNumbers) {
  const auto a = place(Figure::kName, 0, 10, 20);
  const auto b = place(Figure::kName, 0, 30, 40);
  const auto c = place(Figure::kName, 0, 50, 60);
  const auto plain = place(Figure::kName, 0, 70, 80);
  a->boundaries = {5, 8};
  b->camera = false;
  b->clipping = true;
  const auto groupA = std::make_shared<Edit::Group>();
  const auto groupB = std::make_shared<Edit::Group>();
  a->joinGroup(groupA);
  b->joinGroup(groupB);
  c->joinGroup(groupA);

  const std::vector<std::string> lines = saveLines();
  EXPECT_EQ(sectionOf(lines, "0"), (std::vector<std::string>{"layer=0", "frame=10,15,18,20", "group=1"}));
  EXPECT_EQ(sectionOf(lines, "1"), (std::vector<std::string>{"layer=0", "frame=30,40", "camera=0", "clipping=1",
                                                             "group=2"}));
  EXPECT_EQ(sectionOf(lines, "2").back(), "group=1");
  EXPECT_EQ(sectionOf(lines, "3"), (std::vector<std::string>{"layer=0", "frame=70,80"}));
}

TEST_F(ProjectFileTest, ReadsBackWhatItWrote) {
  Edit::Project& project = edit().project;
  project.path = L"/projects/a.tvp2";
  Edit::Scene& root = scene();
  root.tempoBeatPerMinute = 120;
  root.tempoOffsetTime = 1.5f;
  root.gridX = {};
  root.gridY = {4, 8};
  root.displayCamera.eye[0] = 10;
  root.currentFrame = 42;
  root.getLayerObjectList(0).layer->name = L"Backdrop";
  const auto a = place(Figure::kName, 2, 10, 40);
  const auto b = place(Figure::kName, 2, 50, 60);
  place(AudioFile::kName, 3, 0, 100);
  a->boundaries = {10};
  setMovement(*a, L"直線移動");
  effectAt<Figure>(*a, 0).x.values = {10, 20, 30};
  effectAt<Figure>(*a, 0).text.value = L"こんにちは\n世界";
  const auto group = std::make_shared<Edit::Group>();
  a->joinGroup(group);
  b->joinGroup(group);
  root.focusObject = b;
  const auto other = project.getOrCreateScene(4);
  other->name = L"Other";
  project.currentSceneId = 4;

  const std::wstring path = pathOf("round.tvp2");
  project.saveProjectFile(path);
  loadInto(path);

  EXPECT_EQ(project.path, L"/projects/a.tvp2");
  EXPECT_EQ(project.currentSceneId, 4);
  EXPECT_EQ(scene().name, L"Other");
  const std::shared_ptr<Edit::Scene> loaded = project.getScene(0);
  ASSERT_TRUE(loaded);
  EXPECT_FLOAT_EQ(loaded->tempoBeatPerMinute, 120.0f);
  EXPECT_FLOAT_EQ(loaded->tempoOffsetTime, 1.5f);
  EXPECT_EQ(loaded->gridX, (std::vector<std::int32_t>{16, -16})) << "an empty list reads as the setting";
  EXPECT_EQ(loaded->gridY, (std::vector<std::int32_t>{4, 8}));
  EXPECT_EQ(loaded->displayCamera.eye[0], 10.0f);
  EXPECT_EQ(loaded->currentFrame, 42);
  EXPECT_EQ(loaded->getLayerObjectList(0).layer->name, L"Backdrop");
  EXPECT_EQ(loaded->lastLayer, 3);
  EXPECT_EQ(framesOnLayer(*loaded, 2), (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 40}, {50, 60}}));
  const auto& objects = loaded->getLayerObjectList(2).objects;
  EXPECT_EQ(objects[0]->boundaries, (std::vector<std::int32_t>{10}));
  EXPECT_EQ(effectAt<Figure>(*objects[0], 0).x.values, (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(effectAt<Figure>(*objects[0], 0).text.value, L"こんにちは\n世界");
  EXPECT_EQ(chainNames(*objects[1]), (std::vector<std::wstring>{Figure::kName, VideoOutput::kName}));
  ASSERT_TRUE(objects[0]->group);
  EXPECT_EQ(objects[0]->group, objects[1]->group);
  EXPECT_NE(objects[0]->group, group);
  EXPECT_EQ(loaded->focusObject, objects[1]);
  EXPECT_EQ(chainNames(*loaded->getLayerObjectList(3).objects.at(0)),
            (std::vector<std::wstring>{AudioFile::kName, AudioOutput::kName}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(ProjectFileTest, AFaultyObjectIsDroppedAndReportedOnce) {
  struct Case {
    const char* what;
    std::string keys;
    bool withEffect = true;
    const char* effect = "図形";
  };
  const std::vector<Case> cases = {
      {"one frame", "layer=0\r\nframe=5\r\n"},
      {"end before start", "layer=0\r\nframe=20,10\r\n"},
      {"boundary on the start", "layer=0\r\nframe=10,10,20\r\n"},
      {"boundary on the end", "layer=0\r\nframe=10,20,20\r\n"},
      {"boundary twice", "layer=0\r\nframe=10,15,15,20\r\n"},
      {"frame not a number", "layer=0\r\nframe=10,x\r\n"},
      {"no frame", "layer=0\r\n"},
      {"no layer", "frame=10,20\r\n"},
      {"negative layer", "layer=-1\r\nframe=10,20\r\n"},
      {"absurd layer", "layer=2000000000\r\nframe=10,20\r\n"},
      {"no effect section", "layer=0\r\nframe=10,20\r\n", false},
      {"unregistered effect", "layer=0\r\nframe=10,20\r\n", true, "無い効果"},
      {"overlapping the first", "layer=0\r\nframe=0,5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors().clear();
    std::string text = sceneSection(0, 0) + objectSection(0, "layer=0\r\nframe=0,9\r\n") + "[1]\r\n" + c.keys;
    if (c.withEffect) text += "[1.0]\r\neffect.name=" + std::string(c.effect) + "\r\n";
    text += objectSection(2, "layer=1\r\nframe=0,9\r\n");
    loadText(text);
    EXPECT_EQ(framesOnLayer(scene(), 0), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 9}}));
    EXPECT_EQ(framesOnLayer(scene(), 1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 9}}));
    EXPECT_EQ(scene().layers.size(), 2u) << "no layer record for a dropped object";
    EXPECT_EQ(errors(), std::vector<std::wstring>{kPartlyFailed});
  }
}

TEST_F(ProjectFileTest, SequencesEndAtTheFirstGap) {
  loadText(sceneSection(0, 0) + sceneSection(2, 5) + objectSection(0, "layer=0\r\nframe=0,9\r\n") +
           objectSection(2, "layer=0\r\nframe=20,29\r\n"));
  EXPECT_EQ(edit().project.scenes.size(), 1u);
  EXPECT_EQ(framesOnLayer(scene(), 0), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 9}}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(ProjectFileTest, OddValuesFallBackToTheirDefaults) {
  loadText(sceneSection(0, 0,
                        "display.zoom=12345\r\ndisplay.camera=1,2,3,4,5\r\ndisplay.grid.x=16,abc,8\r\n"
                        "display.grid.y=\r\n") +
           objectSection(0, "scene=9\r\nlayer=0\r\nframe=0,9\r\n"));
  const Edit::Scene& root = scene();
  EXPECT_EQ(root.zoom.value, 10000);
  EXPECT_EQ(root.displayCamera.toString(), "");
  EXPECT_EQ(root.gridX, std::vector<std::int32_t>{16});
  EXPECT_EQ(root.gridY, (std::vector<std::int32_t>{16, -16}));
  EXPECT_EQ(root.audioRate, 48000);
  EXPECT_EQ(root.displayOrder, 0);
  EXPECT_EQ(edit().project.path, L"") << "no project section";

  const auto created = edit().project.getScene(9);
  ASSERT_TRUE(created) << "an object names a scene no section declared";
  EXPECT_EQ(created->name, L"Scene9");
  EXPECT_EQ(framesOnLayer(*created, 0), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 9}}));
}

TEST_F(ProjectFileTest, AnEmptyOrMissingFileIsAnEmptyProject) {
  loadText("");
  EXPECT_EQ(edit().project.scenes.size(), 1u);
  EXPECT_EQ(scene().lastFrame, 0);
  loadInto(pathOf("missing.tvp2"));
  EXPECT_EQ(edit().project.scenes.size(), 1u);
  EXPECT_TRUE(errors().empty());
}

TEST_F(ProjectFileTest, FaultsOutsideObjectsEndTheRead) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"ini file parameter undefined.", "[scene.0]\r\nscene=0\r\nvideo.height=1\r\nvideo.rate=1\r\nvideo.scale=1\r\n"},
      {"ini file parameter invalid format(int)", sceneSection(0, 0, "cursor.frame=x\r\n")},
      {"invalid layer index.", "[layer.0]\r\nlayer=2000000000\r\n"},
      {"invalid layer index.", "[layer.0]\r\nlayer=-3\r\n"},
      {"ini file parameter undefined.", "[layer.0]\r\nname=x\r\n"},
  };
  for (const auto& [message, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_NE(readFailure(text).find(message), std::string::npos);
  }
}

TEST_F(ProjectFileTest, AFileWithContentButNoProjectSectionIsBroken) {
  place(Figure::kName, 0, 0, 9);
  const std::string good = read([&] {
    const std::wstring path = pathOf("good.tvp2");
    edit().project.saveProjectFile(path);
    return path;
  }());
  std::string utf16 = "\xFF\xFE";
  for (const char c : good) utf16 += std::string{c, '\0'};
  std::string crOnly;
  for (const char c : good) {
    if (c != '\n') crOnly += c;
  }
  std::string random;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) random += static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>>{
           {"random bytes", random}, {"UTF-16", utf16}, {"CR line ends", crOnly}, {"no known section", "[x]\r\na=1\r\n"}}) {
    SCOPED_TRACE(name);
    EXPECT_NE(readFailure(bytes).find("invalid project file."), std::string::npos);
  }
}

TEST_F(ProjectFileTest, ASaveKilledMidwayLeavesOnlyThePreviousFile) {
  const std::wstring path = pathOf("keep.tvp2");
  edit().project.saveProjectFile(path);
  const std::string before = read(path);
  for (int i = 0; i < 200; ++i) place(Figure::kName, i, 0, 9);
  EXPECT_EQ(TestSupport::runKilledAtFileSize(before.size() + 100, [&] { edit().project.saveProjectFile(path); }),
            SIGXFSZ);
  EXPECT_EQ(read(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

TEST_F(ProjectFileTest, ScenesThatRenderingCannotUseAreRefused) {
  for (const char* keys : {"video.width=0\r\n", "video.height=16385\r\n", "video.scale=-1\r\n", "audio.rate=0\r\n"}) {
    SCOPED_TRACE(keys);
    std::string text = sceneSection(0, 0);
    const std::string key = std::string(keys).substr(0, std::string(keys).find('=') + 1);
    const std::size_t at = text.find(key);
    if (at != std::string::npos) text.erase(at, text.find("\r\n", at) + 2 - at);
    EXPECT_NE(readFailure(text + keys).find("invalid scene parameter."), std::string::npos);
  }
}

TEST_F(ProjectFileTest, AFailedSaveLeavesThePreviousFile) {
  const std::wstring path = pathOf("keep.tvp2");
  edit().project.saveProjectFile(path);
  const std::string before = read(path);
  for (int i = 0; i < 200; ++i) place(Figure::kName, i, 0, 9);
  {
    TestSupport::FileSizeLimit limit(before.size() + 100);
    EXPECT_NE(TestSupport::exceptionText([&] { edit().project.saveProjectFile(path); }), "(no exception)");
  }
  EXPECT_EQ(read(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

TEST_F(ProjectFileTest, EmptyLayersBelowTheLastObjectKeepTheirSettings) {
  place(Figure::kName, 0, 0, 9);
  scene().extendLayer(6);
  scene().getLayerObjectList(6).layer->name = L"Later";
  const std::wstring path = pathOf("layers.tvp2");
  edit().project.saveProjectFile(path);
  loadInto(path);
  EXPECT_EQ(scene().getLayerObjectList(6).layer->name, L"Later");
}

// An input with a file item, put into chains directly.
struct MediaInput : Effect::EffectBase {
  MediaInput() : EffectBase(L"メディア", Effect::kInput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<MediaInput>(); }
  Effect::EffectItemFile file{items, L"ファイル", L""};
};

TEST_F(ProjectFileTest, AMovedProjectRebasesMissingFilesOnceTheUserAgrees) {
  const std::string old = (folder / "old").string();
  const std::string moved = (folder / "new").string();
  write(folder / "old" / "here.png", "x");
  const auto withFile = [&](std::int32_t layer, const std::string& path) {
    auto object = place(Figure::kName, layer, 0, 9);
    auto media = std::make_shared<MediaInput>();
    media->file.path = System::toWide(path);
    object->effects.push_back(media);
    return media;
  };
  const auto missing = withFile(0, old + "/media/a.png");
  const auto present = withFile(1, old + "/here.png");
  const auto elsewhere = withFile(2, "/elsewhere/b.png");
  Edit::Project& project = edit().project;
  project.path = System::toWide(old + "/p.tvp2");

  project.updateEffectItemFilePath(System::toWide(moved + "/p.tvp2"));
  EXPECT_EQ(dialogs.confirms.size(), 1u);
  EXPECT_EQ(missing->file.path, System::toWide(old + "/media/a.png")) << "Cancel changes nothing";

  dialogs.confirmAnswers = {true};
  withFile(3, old + "/c.png");
  project.updateEffectItemFilePath(System::toWide(moved + "/p.tvp2"));
  EXPECT_EQ(dialogs.confirms.size(), 2u) << "asked once for both missing files";
  EXPECT_EQ(missing->file.path, System::toWide(moved + "/media/a.png"));
  EXPECT_EQ(present->file.path, System::toWide(old + "/here.png"));
  EXPECT_EQ(elsewhere->file.path, L"/elsewhere/b.png");

  // The folder is found without regard to case or separator, and only that
  // leading folder is replaced.
  std::string upper = old;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto otherCase = withFile(4, upper + "\\c.png");
  const auto repeated = withFile(5, old + "/copy" + old + "/d.png");
  dialogs.confirmAnswers = {true};
  project.updateEffectItemFilePath(System::toWide(moved + "/p.tvp2"));
  EXPECT_EQ(otherCase->file.path, System::toWide(moved + "/c.png"));
  EXPECT_EQ(repeated->file.path, System::toWide(moved + "/copy" + old + "/d.png"));
}

TEST_F(ProjectFileTest, ProjectOperations) {
  Edit::Project& project = edit().project;
  project.getOrCreateScene(1);
  project.getOrCreateScene(3);
  EXPECT_EQ(project.getFreeSceneId(), 2);
  project.getScene(3)->displayOrder = -5;
  const auto list = project.getSceneList();
  EXPECT_EQ(list.front()->id, 3) << "signed order";

  const auto object = project.getScene(3)->createObject(Figure::kName, 0, 0, 9);
  project.currentSceneId = 1;
  project.deleteScene(0);
  project.deleteScene(1);
  EXPECT_EQ(project.scenes.size(), 3u) << "neither scene 0 nor the current scene goes";
  project.deleteScene(3);
  EXPECT_EQ(project.scenes.size(), 2u);
  EXPECT_EQ(object->layer, -1);

  project.path = L"x";
  project.clear();
  EXPECT_TRUE(project.scenes.empty());
  EXPECT_EQ(project.currentSceneId, 0);
  EXPECT_TRUE(project.path.empty());
}

}  // namespace
}  // namespace EditTest
