// Whole frames rendered by the video worker on the software device: the
// scene walk's order, scopes and nested walks, seen through stand-in effects
// that draw solid squares by copying them into the frame.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "media/gpu_image.h"
#include "media_fixture.h"
#include "render/render_operations.h"
#include "render/render_services.h"
#include "render/render_worker.h"
#include "render/resource_cache.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"

namespace {

using Colour = std::array<float, 4>;
constexpr Colour kNone{0, 0, 0, 0};
constexpr Colour kRed{1, 0, 0, 1};
constexpr Colour kGreen{0, 1, 0, 1};
constexpr Colour kBlue{0, 0, 1, 1};
constexpr Colour kYellow{1, 1, 0, 1};

constexpr std::int32_t kWidth = 32;
constexpr std::int32_t kHeight = 16;
constexpr auto kBound = std::chrono::seconds(60);

// What the effects saw, in the order the object thread ran them.
struct Seen {
  std::string label;
  std::int32_t frame;
  double position;
  std::int32_t frameOffset = 0;
  bool operator==(const Seen&) const = default;
};
std::mutex g_seenMutex;
std::vector<Seen> g_seen;
Render::RenderVideoWorker* g_worker = nullptr;

void see(const std::string& label, const Render::RenderObject& context) {
  std::lock_guard<std::mutex> lock(g_seenMutex);
  g_seen.push_back({label, context.frame, context.framePosition, context.frameOffset});
}

std::vector<std::string> seenLabels() {
  std::lock_guard<std::mutex> lock(g_seenMutex);
  std::vector<std::string> labels;
  for (const Seen& seen : g_seen) labels.push_back(seen.label);
  return labels;
}

using TestSupport::StandInEffect;

// An 8 x 8 square of one colour.
struct Solid : StandInEffect<Solid> {
  static constexpr const wchar_t* kName = L"solid";
  Solid() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    see(label, context);
    auto image = std::make_unique<Media::ResourceBuffer>(8, 8);
    image->clear(colour.data());
    return image;
  }
  std::string label;
  Colour colour = kNone;
};

// The frame of a nested walk of the scene being rendered: the layers above
// this one (a range walk), as they were just before the object began when
// `before` is set (as a scene change asks), or the whole scene as a scene
// object showing its own scene would ask for it.
struct Nested : StandInEffect<Nested> {
  static constexpr const wchar_t* kName = L"nested";
  Nested() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  void prepareVideo(Render::RenderObject& context) override {
    Edit::Scene& scene = Render::getScene(context);
    if (!wholeScene) {
      const std::int32_t frame = before ? context.currentObject->start - 1 : context.frame;
      context.preInputBuffer =
          g_worker->createPreInputBuffer(scene, frame, context.frame - frame, context.layer - 1);
      return;
    }
    auto buffer = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>();
    cache = std::make_shared<Render::ResourceCache>(INT64_MAX);
    g_worker->renderScene(scene, context.frame, buffer->target.get(), cache.get(), nullptr, 0, INT_MAX, false);
    context.preInputBuffer = buffer;
  }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    auto& frame = *static_cast<Render::RenderVideoWorker::RenderingBuffer&>(*context.preInputBuffer).target;
    auto image = std::make_unique<Media::ResourceBuffer>(frame.width, frame.height);
    frame.service->context->copyResource(*image->texture, *frame.texture);
    return image;
  }
  bool wholeScene = false;
  bool before = false;
  std::shared_ptr<Render::ResourceCache> cache;
};

// Copies the image to (x, y) of the frame, filters' offsets added; in a
// preview its object's outline is an anchor, as the standard drawing's is.
struct Place : Effect::MoveEffect {
  static constexpr const wchar_t* kName = Effect::VideoOutput::kName;
  Place() : MoveEffect(kName, Effect::kOutput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<Place>(); }
  Effect::OutputView getOutputView(Render::RenderObject& context) override {
    Effect::OutputView view;
    view.x = x + context.ox, view.y = y + context.oy, view.z = z;
    view.alpha = alpha * context.alpha;
    return view;
  }
  void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image) override {
    const Effect::OutputView view = getOutputView(context);
    target.service->context->copySubresourceRegion(*target.texture, static_cast<std::uint32_t>(view.x),
                                                   static_cast<std::uint32_t>(view.y), 0, *image.texture, nullptr);
  }
  float x = 0, y = 0, z = 0, alpha = 1;
};

// Moves the object right.
struct Shift : StandInEffect<Shift> {
  static constexpr const wchar_t* kName = L"shift";
  Shift() : StandInEffect(Effect::kFilter, Effect::kVideo, 1) {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    context.ox += dx;
    return image;
  }
  float dx = 0;
};

struct Camera : StandInEffect<Camera> {
  static constexpr const wchar_t* kName = Effect::CameraControl::kName;
  Camera() : StandInEffect(Effect::kControl, Effect::kVideo, 4) {}
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  void controlVideo(Render::RenderObject& context) override { see("camera", context); }
  Effect::EffectItemLayerRange range{items, L"layers", 0, 0, 100};
};

// Shows the frame `to` (and half a frame more) on the layers in range.
struct Time : StandInEffect<Time> {
  static constexpr const wchar_t* kName = Effect::TimeControl::kName;
  Time() : StandInEffect(Effect::kControl, Effect::kVideoAudio, 5) {}
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  void prepareVideo(Render::RenderObject& context) override {
    context.frame = to;
    context.framePosition = to + 0.5;
  }
  Effect::EffectItemLayerRange range{items, L"layers", 0, 0, 100};
  std::int32_t to = 0;
};

using TestSupport::builtinRow;

// The group control is the real one: the walk keeps its parent layer.
constexpr Effect::BuiltinEffect kStandIns[] = {
    builtinRow<Solid>(), builtinRow<Nested>(), builtinRow<Place>(),
    builtinRow<Shift>(), builtinRow<Camera>(), builtinRow<Time>(),
    builtinRow<Effect::GroupControl>(),
};

template <typename T>
T& effectAt(const Edit::Object& object, std::size_t index) {
  return dynamic_cast<T&>(*object.effects.at(index));
}

std::span<const Effect::BuiltinEffect> standIns() { return kStandIns; }

class FrameRenderTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_seenMutex);
      g_seen.clear();
    }
    services_.emplace(&standIns);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.getScene().width = kWidth;
      section.getScene().height = kHeight;
    }
    g_worker = &services_->startWorker();
  }

  void TearDown() override {
    g_worker = nullptr;
    services_.reset();
    // A task that throws is logged by its worker and leaves its frame unfinished.
    for (const auto& entry : log_.ofType("ERROR")) {
      if (entry.tag == "Worker::WorkerThread::processTask") ADD_FAILURE() << entry.message;
    }
    MediaGpuTest::TearDown();
  }

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  Render::RenderVideoWorker& worker() { return services_->worker(); }

  // Builds the scene in one update section.
  template <typename F>
  void build(F f) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    f(section.getScene());
  }

  static std::shared_ptr<Edit::Object> solid(Edit::Scene& scene, const std::string& label, const Colour& colour,
                                             std::int32_t layer, float x, float y, std::int32_t start = 0,
                                             std::int32_t end = 99) {
    auto object = scene.createObject(Solid::kName, layer, start, end);
    effectAt<Solid>(*object, 0).label = label;
    effectAt<Solid>(*object, 0).colour = colour;
    effectAt<Place>(*object, 1).x = x;
    effectAt<Place>(*object, 1).y = y;
    return object;
  }

  static void shift(Edit::Object& object, float dx) {
    dynamic_cast<Shift&>(Edit::EffectManager::addEffectByName(object, Shift::kName, nullptr)).dx = dx;
  }

  // A whole frame through a request, as a file output asks for it.
  std::vector<float> render(std::int32_t frame) {
    auto done = std::make_shared<std::promise<std::vector<float>>>();
    auto result = done->get_future();
    worker().requestRenderingFrame(Render::RenderTaskType::Other, frame,
                                   [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                     done->set_value(pixels(*target.texture));
                                   });
    return wait(result);
  }

  // The anchors of a preview frame: each item's object and id.
  std::vector<std::pair<const Edit::Object*, std::int32_t>> previewAnchors(std::int32_t frame,
                                                                          const Anchor::AnchorIcon** icon = nullptr) {
    using Anchors = std::vector<std::pair<const Edit::Object*, std::int32_t>>;
    auto done = std::make_shared<std::promise<Anchors>>();
    auto result = done->get_future();
    worker().requestRenderingFrame(Render::RenderTaskType::Preview, frame,
                                   [done, icon](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList& list) {
                                     Anchors anchors;
                                     for (const auto& item : list.items) {
                                       anchors.emplace_back(item->object.get(), item->id);
                                       if (icon != nullptr && item->id == Anchor::kClippingObjectId) *icon = item->icon;
                                     }
                                     done->set_value(std::move(anchors));
                                   });
    if (result.wait_for(kBound) != std::future_status::ready) {
      ADD_FAILURE() << "no frame";
      return {};
    }
    return result.get();
  }

  // A walk of layers 0 to lastLayer run on the request thread directly.
  std::vector<float> walk(std::int32_t frame, std::int32_t lastLayer) {
    auto done = std::make_shared<std::promise<std::vector<float>>>();
    auto result = done->get_future();
    worker().getRequestThread().pushTask(0, [this, done, frame, lastLayer] {
      try {
        Render::RenderVideoWorker::RenderingBuffer buffer;
        Render::ResourceCache cache(INT64_MAX);
        {
          Edit::ReadSection read = edit().beginRead();
          worker().clearSceneKeys();
          worker().renderScene(read.getScene(), frame, buffer.target.get(), &cache, nullptr, 0, lastLayer, false);
          worker().getObjectThread().flush();
        }
        done->set_value(pixels(*buffer.target->texture));
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    });
    return wait(result);
  }

  static Colour at(const std::vector<float>& frame, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    if (frame.size() < i + 4) return {-1, -1, -1, -1};
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
  }

  TestSupport::LogCapture log_;

 private:
  static std::vector<float> wait(std::future<std::vector<float>>& result) {
    if (result.wait_for(kBound) != std::future_status::ready) {
      ADD_FAILURE() << "no frame";
      return {};
    }
    return result.get();
  }

  std::optional<RenderTesting::RenderServices> services_;
};

TEST_F(FrameRenderTest, LayersDrawInOrderWithFiltersBelowThem) {
  build([](Edit::Scene& scene) {
    solid(scene, "red", kRed, 0, 0, 0);
    solid(scene, "green", kGreen, 1, 4, 0);
    solid(scene, "hidden", kBlue, 2, 16, 0);
    scene.getLayerObjectList(2).layer->hide = 1;
    solid(scene, "yellow", kYellow, 3, 0, 8);
    // A filter object applies to the object above it, past the hidden layer.
    auto filter = scene.createObject(Shift::kName, 4, 0, 99);
    effectAt<Shift>(*filter, 0).dx = 16;
  });
  const auto frame = render(10);
  EXPECT_EQ(seenLabels(), (std::vector<std::string>{"red", "green", "yellow"}));
  EXPECT_EQ(at(frame, 2, 2), kRed);
  EXPECT_EQ(at(frame, 6, 2), kGreen);  // the later layer covers the earlier one
  EXPECT_EQ(at(frame, 18, 2), kNone);
  EXPECT_EQ(at(frame, 2, 10), kNone);
  EXPECT_EQ(at(frame, 18, 10), kYellow);
  EXPECT_EQ(at(frame, 30, 14), kNone);
}

TEST_F(FrameRenderTest, ObjectsOutsideTheFrameAreNotDrawn) {
  build([](Edit::Scene& scene) {
    solid(scene, "early", kRed, 0, 0, 0, 0, 9);
    solid(scene, "late", kGreen, 0, 0, 0, 20, 29);
  });
  const auto frame = render(15);
  EXPECT_TRUE(seenLabels().empty());
  EXPECT_EQ(at(frame, 2, 2), kNone);
  EXPECT_EQ(at(render(20), 2, 2), kGreen);
}

TEST_F(FrameRenderTest, NestedGroupsApplyTheirFiltersFromTheInnermostOut) {
  struct Case {
    bool innerFilter;
    std::int32_t x;  // where the square lands
  };
  for (const Case& c : {Case{true, 12}, Case{false, 8}}) {
    SCOPED_TRACE(c.innerFilter);
    std::shared_ptr<Edit::Object> inner;
    build([&](Edit::Scene& scene) {
      scene.clearAll();
      auto outer = scene.createObject(Effect::GroupControl::kName, 0, 0, 99);
      shift(*outer, 8);
      inner = scene.createObject(Effect::GroupControl::kName, 1, 0, 99);
      if (c.innerFilter) shift(*inner, 4);
      solid(scene, "red", kRed, 2, 0, 0);
    });
    const auto frame = render(0);
    EXPECT_EQ(effectAt<Effect::GroupControl>(*inner, 0).parentLayer, 0);
    EXPECT_EQ(at(frame, c.x + 2, 2), kRed);
    EXPECT_EQ(at(frame, c.x - 2, 2), kNone);
  }
}

TEST_F(FrameRenderTest, CameraScopeDrawsFarToNearThenTranslucentThenTheRest) {
  build([](Edit::Scene& scene) {
    scene.createObject(Camera::kName, 0, 0, 99);
    const auto camera = [&](const std::string& label, const Colour& colour, std::int32_t layer, float z,
                            float alpha) {
      auto object = solid(scene, label, colour, layer, 0, 0);
      object->camera = 1;
      effectAt<Place>(*object, 1).z = z;
      effectAt<Place>(*object, 1).alpha = alpha;
    };
    camera("near", kRed, 1, 800, 1);
    camera("far", kGreen, 2, 1200, 1);
    camera("translucent", kBlue, 3, 2000, 0.5f);
    solid(scene, "plain", kYellow, 4, 16, 0)->camera = 0;
  });
  const auto frame = render(0);
  EXPECT_EQ(seenLabels(),
            (std::vector<std::string>{"camera", "far", "near", "translucent", "camera", "plain"}));
  EXPECT_EQ(at(frame, 2, 2), kBlue);
  EXPECT_EQ(at(frame, 18, 2), kYellow);
}

TEST_F(FrameRenderTest, TimeControlShowsAnotherFrameOnTheLayersInItsRange) {
  build([](Edit::Scene& scene) {
    auto time = scene.createObject(Time::kName, 0, 0, 99);
    effectAt<Time>(*time, 0).to = 50;
    effectAt<Time>(*time, 0).range.value = 1;
    solid(scene, "now", kRed, 1, 0, 0, 0, 9);
    solid(scene, "then", kGreen, 1, 0, 0, 40, 59);
    // Looked up at the changed frame, then drawn at the requested one.
    solid(scene, "below", kBlue, 2, 8, 0, 40, 99);
  });
  const auto frame = render(5);
  {
    std::lock_guard<std::mutex> lock(g_seenMutex);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"then", 50, 50.5}, {"below", 5, 5}}));
  }
  EXPECT_EQ(at(frame, 2, 2), kGreen);
  EXPECT_EQ(at(frame, 10, 2), kBlue);
}

TEST_F(FrameRenderTest, AWalkStopsAtItsLastLayer) {
  build([](Edit::Scene& scene) {
    solid(scene, "red", kRed, 0, 0, 0);
    solid(scene, "green", kGreen, 1, 8, 0);
  });
  struct Case {
    std::int32_t lastLayer;
    Colour first, second;
  };
  for (const Case& c : {Case{-1, kNone, kNone}, Case{0, kRed, kNone}, Case{INT_MAX, kRed, kGreen}}) {
    SCOPED_TRACE(c.lastLayer);
    const auto frame = walk(0, c.lastLayer);
    EXPECT_EQ(at(frame, 2, 2), c.first);
    EXPECT_EQ(at(frame, 10, 2), c.second);
  }
}

TEST_F(FrameRenderTest, NestedWalksOfTheSameScene) {
  struct Case {
    bool wholeScene;
    Colour nested;  // what the nested frame shows of the red square
    std::size_t warnings;
  };
  for (const Case& c : {Case{false, kRed, 0}, Case{true, kNone, 1}}) {
    SCOPED_TRACE(c.wholeScene);
    log_.clear();
    build([&](Edit::Scene& scene) {
      scene.clearAll();
      solid(scene, "red", kRed, 0, 0, 0);
      auto nested = scene.createObject(Nested::kName, 1, 0, 99);
      effectAt<Nested>(*nested, 0).wholeScene = c.wholeScene;
      effectAt<Place>(*nested, 1).x = 16;
    });
    const auto frame = render(0);
    EXPECT_EQ(at(frame, 2, 2), kRed);
    EXPECT_EQ(at(frame, 18, 2), c.nested);
    const auto warnings = log_.ofType("WARN");
    ASSERT_EQ(warnings.size(), c.warnings);
    if (c.warnings != 0) {
      EXPECT_EQ(warnings[0].message, "recursive scene. index=0 num=1");
    }
  }
}

TEST_F(FrameRenderTest, ARangeWalkBeforeAnObjectShowsTheLayersAboveItAsTheyWere) {
  build([](Edit::Scene& scene) {
    solid(scene, "old", kRed, 0, 0, 0, 0, 99);
    solid(scene, "new", kGreen, 0, 0, 0, 100, 199);
    solid(scene, "above", kBlue, 4, 8, 0, 0, 199);
    auto nested = scene.createObject(Nested::kName, 5, 100, 199);
    effectAt<Nested>(*nested, 0).before = true;
    effectAt<Place>(*nested, 1).x = 16;
    solid(scene, "below", kYellow, 6, 0, 8, 0, 199);
  });
  const auto frame = render(103);
  EXPECT_EQ(at(frame, 2, 2), kGreen);
  // Layers 0 to 4 of frame 99, four frames back; not the layers below.
  EXPECT_EQ(at(frame, 18, 2), kRed);
  EXPECT_EQ(at(frame, 26, 2), kBlue);
  EXPECT_EQ(at(frame, 18, 10), kNone);
  std::lock_guard<std::mutex> lock(g_seenMutex);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{"new", 103, 103, 0}, {"above", 103, 103, 0}, {"old", 99, 99, 4},
                                       {"above", 99, 99, 4}, {"below", 103, 103, 0}}));
}

}  // namespace

TEST_F(FrameRenderTest, APreviewFrameCarriesItsObjectsAnchorsAndOneClippingIcon) {
  std::vector<std::shared_ptr<Edit::Object>> objects;
  build([&](Edit::Scene& scene) {
    objects.push_back(solid(scene, "plain", kRed, 0, 0, 0));
    objects.push_back(solid(scene, "clip 1", kGreen, 1, 4, 0));
    objects.push_back(solid(scene, "clip 2", kBlue, 2, 8, 0));
    objects.push_back(solid(scene, "after", kYellow, 3, 16, 0));
    objects[1]->clipping = objects[2]->clipping = 1;
  });
  using Anchor::kClippingObjectId;
  using Anchor::kWholeObjectId;
  const std::vector<std::pair<const Edit::Object*, std::int32_t>> expected{
      {objects[0].get(), kWholeObjectId},    {objects[1].get(), kClippingObjectId},
      {objects[1].get(), kWholeObjectId},    {objects[2].get(), kWholeObjectId},
      {objects[3].get(), kWholeObjectId},
  };
  const Anchor::AnchorIcon* icon = nullptr;
  EXPECT_EQ(previewAnchors(10, &icon), expected);
  EXPECT_EQ(icon, &Anchor::kClippingShownIcon);
  // Another frame starts from the first clipping object again; with the
  // clipping area not shown the icon is the grey one.
  worker().visibleClippingObject = 0;
  EXPECT_EQ(previewAnchors(11, &icon), expected);
  EXPECT_EQ(icon, &Anchor::kClippingHiddenIcon);
}
