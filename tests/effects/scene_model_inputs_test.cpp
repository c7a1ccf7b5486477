// The scene input shows and plays another scene rendered through the caches
// at the speed and position of its items; the model input draws an OBJ
// model's silhouette through the object's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <future>
#include <thread>

#include "effects/builtin_effects.h"
#include "media_render_fixture.h"
#include "system/event_service.h"

namespace EffectsTesting {
namespace {

constexpr std::int32_t kSize = 32;

using TestSupport::builtinRow;

// A picture whose red is its frame number ÷ 255.
class FrameNumber : public TestSupport::StandInEffect<FrameNumber> {
 public:
  static constexpr const wchar_t* kName = L"frame number";
  FrameNumber() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    auto image = std::make_unique<Media::ResourceBuffer>(kSize, kSize);
    const float rgba[4] = {context.frame / 255.0f, 0, 0, 1};
    image->clear(rgba);
    return image;
  }
};

// Sound: sample k of the object is k itself ÷ 1e6 on both channels.
class Ramp : public TestSupport::StandInEffect<Ramp> {
 public:
  static constexpr const wchar_t* kName = L"ramp";
  Ramp() : StandInEffect(Effect::kInput, Effect::kAudio, 2) {}
  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& a) override {
    auto audio = std::make_unique<Media::AudioBuffer>();
    audio->resize(static_cast<std::uint32_t>(a.sampleCount), 2);
    for (std::int32_t j = 0; j < a.sampleCount; ++j)
      audio->getChannel(0)[j] = audio->getChannel(1)[j] = static_cast<float>(a.sampleOffset + j) / 1e6f;
    return audio;
  }
};

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::SceneLoad>(),   builtinRow<Effect::ModelLoad>(), builtinRow<Effect::VideoOutput>(),
    builtinRow<Effect::AudioOutput>(), builtinRow<Effect::MovieOutput>(), builtinRow<FrameNumber>(),
    builtinRow<Ramp>(),                builtinRow<SoundMixOutput>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

class SceneModelInputsTest : public MediaRenderTest {
 protected:
  void SetUp() override { start(&effects, kSize); }

  template <typename F>
  static void build(std::int32_t id, std::int32_t rate, F f) {
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      Edit::Scene& scene = *edit().project.getOrCreateScene(id);
      scene.clearAll();
      scene.width = scene.height = kSize;
      scene.rate = rate, scene.scale = 1, scene.audioRate = 48000;
      f(scene);
      if (&scene != &section.getScene()) scene.updateLayers();
    }
    Event::EventService::Get()->onChangeScene(id);
  }

  // An object of the scene input over [0, end] of the root scene showing
  // scene 1 at the speed.
  static Effect::SceneLoad& placeScene(std::int32_t end, double speed) {
    Effect::SceneLoad* made = nullptr;
    build(0, 30, [&](Edit::Scene& scene) {
      auto object = scene.createObject(Effect::SceneLoad::kName, 0, 0, end);
      made = &dynamic_cast<Effect::SceneLoad&>(*object->effects.at(0));
      made->scene.value = 1;
      made->position.setValue(0, 0);
      made->speed.setValue(speed, 0);
    });
    return *made;
  }

  // The shapes of the anchors a preview of the frame shows.
  static std::vector<Anchor::AnchorShape> previewAnchors(std::int32_t frame) {
    auto done = std::make_shared<std::promise<std::vector<Anchor::AnchorShape>>>();
    auto result = done->get_future();
    render().videoWorker.requestRenderingFrame(
        Render::RenderTaskType::Preview, frame, [done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList& list) {
          std::vector<Anchor::AnchorShape> shapes;
          for (const auto& item : list.items) shapes.push_back(item->shape);
          done->set_value(shapes);
        });
    return wait(result);
  }

  static std::vector<float> at(const std::vector<float>& p, int x, int y) {
    const auto i = static_cast<std::ptrdiff_t>((y * kSize + x) * 4);
    return {p.begin() + i, p.begin() + i + 4};
  }
};

TEST_F(SceneModelInputsTest, ANestedSceneShowsTheInnerFrameAtItsOwnRate) {
  build(1, 60, [](Edit::Scene& scene) { scene.createObject(FrameNumber::kName, 0, 0, 119); });
  struct Case {
    double speed;
    std::vector<int> shown;  // on outer frames 0, 1, 2, 3
  };
  for (const Case& c : {Case{100, {0, 2, 4, 6}}, Case{50, {0, 1, 2, 3}}, Case{-100, {119, 118, 116, 114}}}) {
    SCOPED_TRACE(c.speed);
    placeScene(59, c.speed);
    std::vector<int> shown;
    for (std::int32_t x = 0; x < 4; ++x) shown.push_back(shownNumber(x));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(SceneModelInputsTest, ANestedScenesSoundIsHeardAtItsMediaTime) {
  build(1, 30, [](Edit::Scene& scene) {
    auto ramp = scene.createObject(Ramp::kName, 0, 0, 89);
    ramp->effects.at(1) = Effect::EffectService::Get()->createEffect(SoundMixOutput::kName);
  });
  Effect::SceneLoad& input = placeScene(89, 100);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    input.position.setValue(1, 0);  // one second in
    auto& object = *section.getScene().getLayerObjectList(0).findObjectAtFrame(0);
    object.effects.at(1) = Effect::EffectService::Get()->createEffect(SoundMixOutput::kName);
  }
  // Frame 15 is 0.5 s into the object: 1.5 s of the inner scene.
  const std::vector<float> samples = heard(15);
  ASSERT_EQ(samples.size(), 1600u);
  for (std::size_t j = 0; j < samples.size(); j += 97) ASSERT_NEAR(samples[j], (72000 + j) / 1e6, 1e-5) << j;
}

// Scene first + k shows scene first + k + 1 on its first layer, down to the
// last, which shows its frame number: a project file as a hostile one
// comes.
std::string nestedScenes(int depth, int first) {
  const auto id = [first](int k) { return std::to_string(first + k); };
  std::string text = "[project]\r\ndisplay.scene=" + id(0) + "\r\n";
  for (int k = 0; k <= depth; ++k) {
    text += "[scene." + std::to_string(k) + "]\r\nscene=" + id(k) + "\r\nvideo.width=" + std::to_string(kSize) +
            "\r\nvideo.height=" + std::to_string(kSize) + "\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  }
  for (int k = 0; k <= depth; ++k) {
    const std::string n = std::to_string(k);
    text += "[" + n + "]\r\nscene=" + id(k) + "\r\nlayer=0\r\nframe=0,99\r\n[" + n + ".0]\r\neffect.name=";
    text += k < depth ? "シーン\r\nシーン=" + id(k + 1) + "\r\n" : "frame number\r\n";
    text += "[" + n + ".1]\r\neffect.name=標準描画\r\n";
  }
  return text;
}

// Every nested scene is walked on the stack of the walk that met it: past
// the nesting limit a scene shows nothing, and the frame and its sound are
// still made.
TEST_F(SceneModelInputsTest, ScenesNestedPastTheLimitShowNothingThere) {
  TestSupport::TempDir dir;
  struct Case {
    int depth;
    int firstScene;
    int shown;
    bool warned;
  };
  for (const Case& c : {Case{Render::RenderWorkerBase::kMaxSceneNesting - 1, 0, 0, false}, Case{5000, 100, -1, true}}) {
    SCOPED_TRACE(c.depth);
    const auto path = dir / ("nested" + std::to_string(c.depth) + ".tvp2");
    TestSupport::writeFile(path, nestedScenes(c.depth, c.firstScene));
    // Opened as the user opens a project: the file is read and its scene shown.
    ASSERT_TRUE(edit().loadProject(path.wstring(), false, true));
    log_.clear();
    EXPECT_EQ(shownNumber(0), c.shown);
    EXPECT_EQ(heard(0), std::vector<float>(1600, 0.0f));
    bool warned = false;
    for (const auto& entry : log_.ofType("WARN"))
      warned = warned || entry.message.rfind("scene nesting limit exceeded.", 0) == 0;
    EXPECT_EQ(warned, c.warned);
  }
}

// Nested scenes are found by id: the frames cached of one project's scene 1
// are not another project's scene 1.
TEST_F(SceneModelInputsTest, AnotherProjectsSceneUnderTheSameIdShowsItsOwnFrames) {
  TestSupport::TempDir dir;
  const std::string first = nestedScenes(1, 0);
  // The same, but the inner scene's object starts at its frame 10.
  std::string second = first;
  second.replace(second.rfind("frame=0,99"), 10, "frame=10,99");
  for (const auto& [text, shown] : {std::pair{first, 0}, std::pair{second, -1}, std::pair{first, 0}}) {
    const auto path = dir / "nested.tvp2";
    TestSupport::writeFile(path, text);
    ASSERT_TRUE(edit().loadProject(path.wstring(), false, true));
    EXPECT_EQ(shownNumber(0), shown);
  }
}

// The video and the audio render of one object read its media information
// at the same time: neither may ever see the other's update half done.
TEST_F(SceneModelInputsTest, TheMediaLengthHoldsWhileTwoRendersReadItTogether) {
  build(1, 30, [](Edit::Scene& scene) { scene.createObject(FrameNumber::kName, 0, 0, 89); });
  Effect::SceneLoad& input = placeScene(89, 100);
  const Edit::ReadSection read = edit().beginRead();
  std::atomic<int> unset{0};
  const auto reader = [&] {
    for (int i = 0; i < 20000; ++i)
      if (!input.updateMediaInfo() || input.length != 3.0 || !input.hasAudioMedia) unset.fetch_add(1);
  };
  std::thread other(reader);
  reader();
  other.join();
  EXPECT_EQ(unset.load(), 0);
}

TEST_F(SceneModelInputsTest, ChoosingASceneFitsTheLengthAndTheRootSceneShowsNothing) {
  build(1, 60, [](Edit::Scene& scene) {
    scene.name = L"inner";
    scene.createObject(FrameNumber::kName, 0, 0, 599);  // ten seconds
  });
  Effect::SceneLoad& input = placeScene(9, 100);
  auto object = edit().getCurrentScene()->getLayerObjectList(0).findObjectAtFrame(0);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    Effect::NotifyEvent event;
    event.code = Effect::kNotifyItemChanged;
    event.section = &section;
    event.object = object.get();
    event.effect = object->effects.at(0);
    event.item = &input.scene;
    EXPECT_TRUE(input.notifyEvent(event));
  }
  EXPECT_EQ(object->end - object->start + 1, 300);
  EXPECT_EQ(input.getDisplayName(), L"inner");
  EXPECT_EQ(input.getTrackCount(0), 1);

  {
    Edit::UpdateSection section = edit().beginUpdate();
    input.scene.value = 0;
  }
  EXPECT_EQ(shownNumber(1), -1);
  for (float s : heard(1)) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(input.getDisplayName(), Effect::SceneLoad::kName);
}

// A square of ±0.1 model units (±10 pixels) facing the viewer, coloured by
// its material.
void writeSquare(const std::filesystem::path& folder) {
  TestSupport::writeFile(folder / "square.mtl", "newmtl red\nKd 1 0 0\n");
  TestSupport::writeFile(folder / "square.obj",
                         "mtllib square.mtl\n"
                         "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
                         "vn 0 0 -1\n"
                         "g square\nusemtl red\n"
                         "f 1//1 2//1 3//1\nf 1//1 3//1 4//1\n");
}

TEST_F(SceneModelInputsTest, AModelDrawsItsSilhouetteAndIsCachedPerAxisChoice) {
  TestSupport::TempDir dir;
  writeSquare(dir.path());
  const std::wstring path = (dir.path() / "square.obj").wstring();
  Effect::ModelLoad* model = nullptr;
  build(0, 30, [&](Edit::Scene& scene) {
    auto object = scene.createObject(Effect::ModelLoad::kName, 0, 0, 9);
    model = &dynamic_cast<Effect::ModelLoad&>(*object->effects.at(0));
    model->file.path = path;
  });
  const std::vector<float> p = renderFrame(0);
  for (const auto& [x, y] : {std::pair{16, 16}, std::pair{7, 7}, std::pair{24, 24}}) {
    const std::vector<float> inside = at(p, x, y);
    EXPECT_NEAR(inside[0], 1, 1e-3) << x << "," << y;
    EXPECT_NEAR(inside[3], 1, 1e-3) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{4, 16}, std::pair{16, 28}, std::pair{0, 0}})
    EXPECT_EQ(at(p, x, y)[3], 0.0f) << x << "," << y;

  {
    Edit::UpdateSection section = edit().beginUpdate();
    model->adjustAxes.value = true;
  }
  EXPECT_NEAR(at(renderFrame(0), 16, 16)[3], 1, 1e-3);
  Cache::ModelCache::Store& models = Cache::CacheService::Get()->modelCache.cache();
  EXPECT_EQ(models.getCount(), 2u);
  EXPECT_TRUE(models.peek({path, 0}));
  EXPECT_TRUE(models.peek({L"*" + path, 0}));
  EXPECT_EQ(model->getDisplayName(), L"square.obj");

  // A file that is no model draws nothing.
  TestSupport::writeFile(dir.path() / "broken.obj", "f 9 9 9\n");
  {
    Edit::UpdateSection section = edit().beginUpdate();
    model->file.path = (dir.path() / "broken.obj").wstring();
  }
  EXPECT_EQ(at(renderFrame(0), 16, 16)[3], 0.0f);
}

TEST_F(SceneModelInputsTest, AModelsAnchorsLeaveOutTheObjectsCentre) {
  TestSupport::TempDir dir;
  writeSquare(dir.path());
  struct Case {
    const char* name;
    const wchar_t* input;
    bool centre;
  };
  for (const Case& c : {Case{"a picture", FrameNumber::kName, true}, Case{"a model", Effect::ModelLoad::kName, false}}) {
    SCOPED_TRACE(c.name);
    build(0, 30, [&](Edit::Scene& scene) {
      auto object = scene.createObject(c.input, 0, 0, 9);
      if (auto* model = dynamic_cast<Effect::ModelLoad*>(object->effects.at(0).get()))
        model->file.path = (dir.path() / "square.obj").wstring();
      scene.focusObject = object;
    });
    const std::vector<Anchor::AnchorShape> shapes = previewAnchors(0);
    EXPECT_FALSE(shapes.empty()) << "the whole object's anchor";
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), Anchor::AnchorShape::Point), c.centre ? 1 : 0);
  }
}

}  // namespace
}  // namespace EffectsTesting
