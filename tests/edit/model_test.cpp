// Scenes, layers and objects of the edit model.
#include <gtest/gtest.h>

#include "edit/fixture.h"
#include "edit/neighbours.h"
#include "system/file.h"

namespace EditTest {
namespace {

using Edit::Object;

class ModelTest : public EditFixture {
 protected:
  // Objects on one layer with these frames, each with a figure input.
  std::vector<std::shared_ptr<Object>> row(std::int32_t layer,
                                           std::initializer_list<std::pair<std::int32_t, std::int32_t>> frames) {
    std::vector<std::shared_ptr<Object>> objects;
    for (const auto& [start, end] : frames) objects.push_back(place(Figure::kName, layer, start, end));
    return objects;
  }
  std::vector<std::int32_t> layerOf(const std::vector<std::shared_ptr<Object>>& objects) {
    std::vector<std::int32_t> layers;
    for (const auto& object : objects) layers.push_back(object->layer);
    return layers;
  }
};

TEST_F(ModelTest, NewScenesStartEmptyWithDefaultNamesAndOrders) {
  Edit::Scene& root = scene();
  EXPECT_EQ(root.id, 0);
  EXPECT_EQ(root.name, L"Root");
  EXPECT_EQ(root.layers.size(), 1u);
  EXPECT_EQ(root.lastLayer, 0);
  EXPECT_EQ(root.lastFrame, 0);
  EXPECT_EQ(root.zoom.value, 10000);
  EXPECT_EQ(root.selectStartFrame, -1);
  EXPECT_EQ(root.selectEndFrame, -1);

  Edit::Project& project = edit().project;
  EXPECT_EQ(project.getOrCreateScene(1)->displayOrder, 1);
  project.getOrCreateScene(1)->displayOrder = 4;
  const auto seventh = project.getOrCreateScene(7);
  EXPECT_EQ(seventh->name, L"Scene7");
  EXPECT_EQ(seventh->displayOrder, 5);
  EXPECT_EQ(project.getOrCreateScene(7), seventh);
  EXPECT_EQ(project.getScene(8), nullptr);
}

TEST_F(ModelTest, NewScenesTakeTheProjectDefaultsAndTranslatedNames) {
  write(appData() / "Language" / "Deutsch.tvl2", "[Name]\nRoot=Wurzel\nScene=Szene\nLayer=Ebene\n");
  restart(
      "[Edit]\nProjectWidth=640\nProjectHeight=360\nProjectVideoRate=24000\nProjectVideoScale=1001\n"
      "ProjectAudioRate=22050\nGridX=8,-8,abc\nGridY=\nGridWidth=50\nGridStep=12.5\nTempoBeatPerMinute=90\n"
      "TempoBeatTime=3\n[Translate]\nLanguage=Deutsch\n");
  const Edit::Scene& root = scene();
  EXPECT_EQ(root.name, L"Wurzel");
  EXPECT_EQ(edit().project.getOrCreateScene(3)->name, L"Szene3");
  EXPECT_EQ(root.width, 640);
  EXPECT_EQ(root.height, 360);
  EXPECT_EQ(root.rate, 24000);
  EXPECT_EQ(root.scale, 1001);
  EXPECT_EQ(root.audioRate, 22050);
  EXPECT_EQ(root.gridX, (std::vector<std::int32_t>{8, -8}));
  EXPECT_TRUE(root.gridY.empty());
  EXPECT_EQ(root.gridWidth, 50);
  EXPECT_FLOAT_EQ(root.gridStep, 12.5f);
  EXPECT_FLOAT_EQ(root.tempoBeatPerMinute, 90.0f);
  EXPECT_EQ(root.tempoBeatTime, 3);
  EXPECT_EQ(edit().getLayerName(0), L"Ebene1");
}

TEST_F(ModelTest, ZoomKeepsOnlyTheTimelinesSteps) {
  Edit::FrameZoom zoom;
  zoom.set(20000);
  EXPECT_EQ(zoom.value, 10000) << "no timeline: no steps";

  System::Installer timeline(Edit::neighbours().isZoomStep,
                             [](std::int32_t value) { return value == 20000 || value == 10000; });
  Edit::FrameZoom stepped;
  stepped.set(20000);
  EXPECT_EQ(stepped.value, 20000);
  stepped.set(12345);
  EXPECT_EQ(stepped.value, 10000);
}

TEST_F(ModelTest, MovedObjectStaysListedOnItsOldLayerUntilTheUpdate) {
  const auto moved = place(Figure::kName, 2, 50, 60);
  const auto later = place(Figure::kName, 5, 100, 110);
  const auto earlier = place(Figure::kName, 5, 0, 10);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.getScene().insertObject(moved, 5);
    EXPECT_EQ(scene().getLayerObjectList(2).objects.size(), 1u);
    EXPECT_EQ(scene().getLayerObjectList(5).objects.size(), 3u);
    section.layersChanged = true;
  }
  EXPECT_TRUE(scene().getLayerObjectList(2).objects.empty());
  EXPECT_EQ(scene().getLayerObjectList(5).objects, (std::vector<std::shared_ptr<Object>>{earlier, moved, later}));
  EXPECT_EQ(scene().lastLayer, 5);
  EXPECT_EQ(scene().lastFrame, 110);
}

TEST_F(ModelTest, PlacingAnObjectTwiceOnOneLayerListsItOnce) {
  const auto object = place(Figure::kName, 1, 0, 10);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().unplaceObject(*object);
    section.getScene().insertObject(object, 1);
  }
  EXPECT_EQ(scene().getLayerObjectList(1).objects, (std::vector<std::shared_ptr<Object>>{object}));
  EXPECT_EQ(object->layer, 1);
}

TEST_F(ModelTest, FindObjectTakesTheNearestToTheMiddle) {
  const auto objects = row(0, {{0, 9}, {12, 13}, {19, 30}});
  const Edit::LayerObjectList& layer = scene().getLayerObjectList(0);
  EXPECT_EQ(layer.findObject(10, 20), objects[1]);
  EXPECT_EQ(layer.findObject(25, 25), objects[2]);
  EXPECT_EQ(layer.findObject(11, 11), nullptr);
  EXPECT_EQ(layer.findObjectAtFrame(13), objects[1]);
  EXPECT_EQ(layer.findObjectAtFrame(14), nullptr);
  EXPECT_EQ((*layer.lowerBoundByEnd(10))->start, 12);
  EXPECT_EQ(layer.upperBoundByStart(30), layer.objects.end());
  // Out of range: the shared empty record.
  EXPECT_TRUE(scene().getLayerObjectList(-1).isDefault());
  EXPECT_TRUE(scene().getLayerObjectList(99).objects.empty());
  EXPECT_EQ(scene().getLayerObjectList(99).findObject(0, 100), nullptr);
}

TEST_F(ModelTest, ObjectsNeverGoToTheSharedRecord) {
  EXPECT_EQ(TestSupport::exceptionText([&] { place(Figure::kName, -1, 0, 10); }).find("invalid layer index."), 0u);
  EXPECT_TRUE(Edit::LayerObjectList::defaultRecord().objects.empty());
}

TEST_F(ModelTest, UnknownEffectTakesTheNewObjectOffItsLayer) {
  const std::string text = TestSupport::exceptionText([&] { place(L"存在しない", 0, 0, 10); });
  EXPECT_EQ(text.find("not found effect."), 0u) << text;
  EXPECT_TRUE(scene().getLayerObjectList(0).objects.empty());
}

TEST_F(ModelTest, ControlRangesOfTheLayersAbove) {
  const auto all = place(GroupControl::kName, 0, 0, 99);
  const auto two = place(GroupControl::kName, 1, 50, 80);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    effectAt<GroupControl>(*two, 0).range.value = 2;
    section.getScene().getLayerObjectList(1).markControlChanged();
  }
  EXPECT_EQ(scene().getLayerObjectList(0).controlRanges.front().layerCount, Edit::kAllLayers);
  EXPECT_EQ(scene().getLayerObjectList(1).controlRanges.front().layerCount, 2);

  struct Call {
    std::int32_t start, end;
    bool exact;
    bool operator==(const Call&) const = default;
  };
  const auto ranges = [&](std::int32_t target, std::int32_t first, std::int32_t last) {
    std::vector<Call> calls;
    scene().enumControlRange(target, first, last,
                             [&](std::int32_t s, std::int32_t e, bool exact) { calls.push_back({s, e, exact}); });
    return calls;
  };
  EXPECT_EQ(ranges(3, 0, 200), (std::vector<Call>{{0, 99, false}, {50, 80, true}}));
  EXPECT_EQ(ranges(4, 0, 200), (std::vector<Call>{{0, 99, false}}));
  EXPECT_EQ(ranges(3, 81, 200), (std::vector<Call>{{0, 99, false}}));
  EXPECT_EQ(ranges(1, 100, 200), std::vector<Call>{});
}

TEST_F(ModelTest, MovingALayerCarriesItsObjectsAndSettings) {
  std::vector<std::shared_ptr<Object>> objects;
  std::vector<std::shared_ptr<Edit::Layer>> settings;
  for (std::int32_t i = 0; i < 4; ++i) {
    objects.push_back(place(Figure::kName, i, 0, 10));
    settings.push_back(scene().getLayerObjectList(i).layer);
  }
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  Edit::Scene& s = section.getScene();
  EXPECT_FALSE(s.moveLayer(2, 2));
  EXPECT_FALSE(s.moveLayer(0, 9));
  ASSERT_TRUE(s.moveLayer(3, 0));
  EXPECT_EQ(layerOf(objects), (std::vector<std::int32_t>{1, 2, 3, 0}));
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(settings[i]->layerIndex, objects[i]->layer);
  EXPECT_EQ(s.getLayerObjectList(0).layer, settings[3]);
}

TEST_F(ModelTest, ClearingALayerUnplacesItsObjectsAndMovesTheRestUp) {
  const auto top = place(Figure::kName, 0, 0, 10);
  const auto cleared = place(Figure::kName, 1, 0, 10);
  const auto below = place(Figure::kName, 2, 0, 10);
  const auto oldSettings = scene().getLayerObjectList(1).layer;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    const auto fresh = section.getScene().clearLayer(1);
    EXPECT_TRUE(fresh->isPlain());
    EXPECT_EQ(fresh->layerIndex, 2);
  }
  EXPECT_EQ(cleared->layer, -1);
  EXPECT_EQ(oldSettings->layerIndex, -1);
  EXPECT_EQ(layerOf({top, below}), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(scene().lastLayer, 1);

  // An empty layer below the last one moves nothing.
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().extendLayer(5);
    section.getScene().clearLayer(4);
  }
  EXPECT_EQ(layerOf({top, below}), (std::vector<std::int32_t>{0, 1}));
}

TEST_F(ModelTest, InsertingALayerMovesTheLayersBelowDown) {
  const auto top = place(Figure::kName, 0, 0, 10);
  const auto below = place(Figure::kName, 1, 0, 10);
  auto named = std::make_shared<Edit::Layer>();
  named->name = L"Back";
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    EXPECT_EQ(section.getScene().insertLayer(1, named), named);
    EXPECT_TRUE(section.getScene().insertLayer(0, nullptr)->isPlain());
  }
  EXPECT_EQ(layerOf({top, below}), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(named->layerIndex, 2);
  EXPECT_EQ(scene().getLayerObjectList(2).layer, named);
  EXPECT_EQ(edit().getLayerName(2), L"Back");
  EXPECT_EQ(edit().getLayerName(0), L"Layer1");
  EXPECT_EQ(edit().getLayerName(9), L"Layer10");
}

TEST_F(ModelTest, EmptyLayersWithSettingsMoveWithInsertionAndRemoval) {
  const auto top = place(Figure::kName, 0, 0, 10);
  const auto settingsOf = [&](std::int32_t i) { return scene().getLayerObjectList(i).layer; };
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().extendLayer(3);
  }
  const auto locked = settingsOf(2);
  locked->lock = 1;
  const auto named = settingsOf(3);
  named->name = L"Empty";
  named->hide = 1;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    EXPECT_TRUE(section.getScene().insertLayer(1, nullptr)->isPlain());
  }
  EXPECT_EQ(layerOf({top}), std::vector<std::int32_t>{0});
  EXPECT_EQ(settingsOf(3), locked);
  EXPECT_EQ(settingsOf(4), named);
  EXPECT_EQ(named->layerIndex, 4);
  EXPECT_EQ(edit().getLayerName(4), L"Empty");
  EXPECT_TRUE(settingsOf(1)->isPlain());

  // Removing the layer again brings them back up, settings and all.
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearLayer(1);
  }
  EXPECT_EQ(settingsOf(2), locked);
  EXPECT_EQ(settingsOf(3), named);
  EXPECT_EQ(named->layerIndex, 3);
  EXPECT_EQ(named->hide, 1);
}

TEST_F(ModelTest, ClearAllLeavesOneEmptyLayer) {
  const auto object = place(Figure::kName, 3, 0, 10);
  Edit::UpdateSection section = edit().beginUpdate();
  section.getScene().clearAll();
  EXPECT_EQ(object->layer, -1);
  EXPECT_EQ(section.getScene().layers.size(), 1u);
  EXPECT_EQ(section.getScene().lastLayer, 0);
  EXPECT_EQ(section.getScene().lastFrame, 0);
}

TEST_F(ModelTest, CameraText) {
  Edit::SceneDisplayCamera camera;
  EXPECT_EQ(camera.toString(), "");
  camera.fromString("1,2,3,4,5");
  EXPECT_EQ(camera.toString(), "");
  camera.fromString("1,2,3,4,x,6");
  EXPECT_EQ(camera.toString(), "");
  camera.fromString("1,2.5,-3,4,5,6");
  EXPECT_EQ(camera.toString(), "1.000000,2.500000,-3.000000,4.000000,5.000000,6.000000");
  EXPECT_FLOAT_EQ(camera.up[1], 1.0f);
  EXPECT_FLOAT_EQ(camera.focal, 1024.0f);
}

TEST_F(ModelTest, GridListText) {
  std::vector<std::int32_t> list{7};
  Edit::stringToIntList(L"10,20,x,30", list);
  EXPECT_EQ(list, (std::vector<std::int32_t>{10, 20}));
  Edit::stringToIntList(L"", list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Edit::intListToString({16, -16}), L"16,-16");
  EXPECT_EQ(Edit::intListToString({}), L"");
}

TEST_F(ModelTest, LayerSettingsLines) {
  TestSupport::TempDir dir;
  const std::filesystem::path path = dir / "layer.ini";
  Edit::Layer layer;
  layer.name = L"背景";
  layer.lock = true;
  {
    System::File file;
    file.open(path.wstring(), System::File::kWrite);
    layer.saveIniSection(file, 2, 4);
    Edit::Layer().saveIniSection(file, 0, 5);
  }
  EXPECT_EQ(TestSupport::readFile(path), "layer=4\r\nscene=2\r\nname=背景\r\nlock=1\r\nlayer=5\r\n");

  TestSupport::writeFile(path, "[layer.0]\nname=前景\nhide=3\n[layer.1]\nlock=x\n");
  System::IniFile document;
  document.loadFile(path.wstring());
  Edit::Layer read;
  EXPECT_TRUE(read.loadIniSection(document.getSection("layer.0")));
  EXPECT_EQ(read.name, L"前景");
  EXPECT_EQ(read.lock, 0);
  EXPECT_EQ(read.hide, 1);
  EXPECT_EQ(TestSupport::exceptionText([&] { read.loadIniSection(document.getSection("layer.1")); })
                .find("ini file parameter invalid format(int)"),
            0u);
}

TEST_F(ModelTest, SceneCopyMakesNewObjectsInNewGroups) {
  Edit::Project& project = edit().project;
  const auto a = place(Figure::kName, 0, 0, 10);
  const auto b = place(Figure::kName, 1, 0, 10);
  const auto c = place(Figure::kName, 2, 0, 10);
  const auto alone = place(Figure::kName, 3, 5, 50);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    const auto first = std::make_shared<Edit::Group>();
    const auto second = std::make_shared<Edit::Group>();
    a->joinGroup(first);
    b->joinGroup(first);
    c->joinGroup(second);
    alone->boundaries = {10};
    effectAt<Figure>(*a, 0).x.setValue(12.5, 0);
    a->selected = true;
    section.getScene().selection.objects.push_back(a);
    section.getScene().focusObject = a;
    section.getScene().currentFrame = 7;
  }
  const auto copy = project.getOrCreateScene(1);
  copy->copyFrom(scene());
  EXPECT_EQ(copy->name, L"Scene1");
  EXPECT_EQ(copy->currentFrame, 7);
  EXPECT_EQ(copy->focusObject, nullptr);
  EXPECT_TRUE(copy->selection.objects.empty());
  EXPECT_EQ(a->selected, 1) << "the source keeps its selection";
  EXPECT_EQ(copy->lastLayer, 3);
  EXPECT_EQ(copy->lastFrame, 50);

  const auto at = [&](std::int32_t layer) { return copy->getLayerObjectList(layer).objects.at(0); };
  EXPECT_NE(at(0), a);
  EXPECT_EQ(at(0)->selected, 0);
  EXPECT_EQ(at(0)->group, at(1)->group);
  EXPECT_NE(at(0)->group, a->group);
  EXPECT_NE(at(2)->group, at(0)->group);
  EXPECT_EQ(at(0)->group->members.size(), 2u);
  EXPECT_EQ(at(3)->group, nullptr);
  EXPECT_EQ(at(3)->boundaries, (std::vector<std::int32_t>{10}));
  EXPECT_DOUBLE_EQ(effectAt<Figure>(*at(0), 0).x.getPointValue(0), 12.5);
  effectAt<Figure>(*at(0), 0).x.setValue(1, 0);
  EXPECT_DOUBLE_EQ(effectAt<Figure>(*a, 0).x.getPointValue(0), 12.5);
  EXPECT_EQ(Edit::Group::getObjectList(at(0)->group, *copy).size(), 2u);
}

TEST_F(ModelTest, GroupListsOnlyPlacedMembersAndForgetsFreedOnes) {
  auto group = std::make_shared<Edit::Group>();
  const auto kept = place(Figure::kName, 0, 0, 10);
  auto deleted = place(Figure::kName, 1, 0, 10);
  kept->joinGroup(group);
  deleted->joinGroup(group);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    section.getScene().unplaceObject(*deleted);
  }
  EXPECT_EQ(Edit::Group::getObjectList(group, scene()), (std::vector<std::shared_ptr<Object>>{kept}));
  deleted.reset();
  EXPECT_EQ(group->members.size(), 1u);
  EXPECT_TRUE(Edit::Group::getObjectList(nullptr, scene()).empty());
}

}  // namespace
}  // namespace EditTest
