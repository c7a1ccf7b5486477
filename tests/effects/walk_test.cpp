// The time and group controls met by the real scene walk: the frames the
// layers of a time control's scope are rendered at, with repeat and frame
// drop, and nested groups composed through the enclosing group that the
// walk hands over. Inputs and outputs are stand-ins that record what they
// were given.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effects/group_control.h"
#include "effects/outputs.h"
#include "effects/time_control.h"
#include "media/gpu_image.h"
#include "media_fixture.h"
#include "render/render_worker.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace {

std::mutex g_mutex;
std::vector<double> g_positions;  // frame positions the input saw, in order

template <typename T>
class StandIn : public Effect::EffectBase {
 public:
  StandIn(Effect::EffectKind kind) : EffectBase(T::kName, kind, Effect::kVideo) {}
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<T>(); }
};

struct Recorder : StandIn<Recorder> {
  static constexpr const wchar_t* kName = L"recorder";
  Recorder() : StandIn(Effect::kInput) {}
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_positions.push_back(context.framePosition);
    EXPECT_EQ(context.frame, static_cast<std::int32_t>(context.framePosition));
    return nullptr;
  }
};

struct Output : StandIn<Output> {
  static constexpr const wchar_t* kName = Effect::VideoOutput::kName;
  Output() : StandIn(Effect::kOutput) {}
};

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}
constexpr Effect::BuiltinEffect kRows[] = {row<Recorder>(), row<Output>(), row<Effect::TimeControl>(),
                                           row<Effect::GroupControl>()};
std::span<const Effect::BuiltinEffect> rows() { return kRows; }

void expectPositions(const std::vector<double>& seen, const std::vector<double>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-6) << i;
}

template <typename T>
T& first(const Edit::Object& object) {
  return dynamic_cast<T&>(*object.effects.front());
}

class WalkTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override {
    g_positions.clear();
    translate_.emplace();
    events_.emplace();
    installed_.install(Effect::neighbours().builtinEffects, &rows);
    registry_.emplace();
    undo_.emplace();
    edit_.emplace();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.getScene().width = 32;
      section.getScene().height = 16;
    }
    worker_.emplace();
  }
  void TearDown() override {
    worker_.reset();
    edit_.reset();
    undo_.reset();
    registry_.reset();
    installed_.remove();
    events_.reset();
    translate_.reset();
    MediaGpuTest::TearDown();
  }

  template <typename F>
  void build(F f) {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    f(section.getScene());
  }

  // Renders the frames and returns what the recorder saw.
  std::vector<double> render(std::initializer_list<std::int32_t> frames) {
    for (std::int32_t frame : frames) {
      auto done = std::make_shared<std::promise<void>>();
      auto result = done->get_future();
      worker_->requestRenderingFrame(Render::RenderTaskType::Other, frame,
                                     [done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done->set_value(); });
      if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) ADD_FAILURE() << "no frame " << frame;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_positions, {});
  }

  System::Installer installed_;
  std::optional<System::ServiceReference<Translate::TranslateService>> translate_;
  std::optional<System::ServiceReference<Event::EventService>> events_;
  std::optional<System::ServiceReference<Effect::EffectService>> registry_;
  std::optional<System::ServiceReference<Undo::UndoService>> undo_;
  std::optional<System::ServiceReference<Edit::EditService>> edit_;
  std::optional<Render::RenderVideoWorker> worker_;
};

TEST_F(WalkTest, TimeControlRemapsTheLayersOfItsScope) {
  std::shared_ptr<Edit::Object> time;
  build([&](Edit::Scene& scene) {
    time = scene.createObject(Effect::TimeControl::kName, 0, 0, 100);
    first<Effect::TimeControl>(*time).layerRange.value = 1;
    scene.createObject(Recorder::kName, 1, 0, 100);
    scene.createObject(Recorder::kName, 2, 0, 100);  // outside the range
  });
  // A new control starts on a straight line from 0 to 100 %, which shows
  // each frame as it is.
  expectPositions(render({0, 7, 60, 100}), {0, 0, 7, 7, 60, 60, 100, 100});
  auto& control = first<Effect::TimeControl>(*time);
  EXPECT_EQ(control.position.movement, Effect::defaultLinearSpeed);
  ASSERT_EQ(control.position.values.size(), 2u);
  EXPECT_EQ(control.position.getPointValue(0), 0);
  EXPECT_EQ(control.position.getPointValue(1), 100);

  control.repeat.value = 2;
  expectPositions(render({60}), {19, 60});  // 120 mod 101
  control.repeat.value = 1;
  control.frameDrop.value = 3;
  expectPositions(render({3, 4, 5, 6}), {3, 3, 3, 4, 3, 5, 6, 6});
}

TEST_F(WalkTest, NestedGroupsComposeThroughTheWalk) {
  std::shared_ptr<Edit::Object> outer, inner;
  build([&](Edit::Scene& scene) {
    outer = scene.createObject(Effect::GroupControl::kName, 0, 0, 100);
    first<Effect::GroupControl>(*outer).x.setValue(100, 0);
    first<Effect::GroupControl>(*outer).zoom.setValue(200, 0);
    inner = scene.createObject(Effect::GroupControl::kName, 1, 0, 100);
    first<Effect::GroupControl>(*inner).x.setValue(-60, 0);
    scene.createObject(Recorder::kName, 2, 0, 100);
  });
  render({10});
  const auto& o = first<Effect::GroupControl>(*outer);
  const auto& i = first<Effect::GroupControl>(*inner);
  EXPECT_EQ(i.parentLayer, 0);
  const float origin[4] = {5, 0, 0, 1};
  float p[4];
  i.world.transform(origin, p);
  EXPECT_NEAR(p[0], (5 - 60) * 2 + 100, 1e-3);  // inner move, outer scale and move
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(i.viewProjection.m[r][c], o.viewProjection.m[r][c]);
  EXPECT_FALSE(i.translationOnly);  // the outer group scales
}

}  // namespace
