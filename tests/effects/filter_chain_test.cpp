// Long filter chains on one object, drawn whole by the render service:
// what drawing the object holds does not grow with its chain, an object
// whose images pass the memory budget is left out of the frame and named
// once, as a picture past it is, and a frame gives way to an edit between
// two filters.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "edit/object.h"
#include "edit/shown_frames.h"
#include "effects/blur_filter.h"
#include "effects/border_filters.h"
#include "effects/builtin_effects.h"
#include "effects/glow_filters.h"
#include "effects/light_filters.h"
#include "effects/transforms.h"
#include "input_fixture.h"
#include "media/direct3d_service.h"
#include "media/memory_budget.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/code_budget.h"
#include "system/text.h"

namespace EffectsTesting {
namespace {

using TestSupport::builtinRow;

// A filter that passes its image on and notes what the budget's shares
// hold as it runs, in the order its runs come; a probe that waits for an
// edit does so on its first run, until the render is asked to give way, and
// one that signals says that it was reached on its first run.
class ProbeFilter : public TestSupport::StandInEffect<ProbeFilter> {
 public:
  static constexpr const wchar_t* kName = L"probe";
  ProbeFilter() : StandInEffect(Effect::kFilter, Effect::kVideo, Effect::kVideo) {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    const int run = runs++;
    used.push_back(Media::MemoryBudget::getUsed());
    if ((waitsForEdit || signals) && run == 0) reached.set_value();
    if (waitsForEdit && run == 0)
      gaveWay = TestSupport::eventually([] { return System::CodeBudget::currentInterrupted(); });
    return image;
  }

  bool waitsForEdit = false;
  bool signals = false;
  static inline std::atomic<int> runs{0};
  static inline std::vector<std::uint64_t> used;  // read once the frame is delivered
  static inline std::promise<void> reached;
  static inline std::atomic<bool> gaveWay{false};
};

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::FigureLoad>(),
    builtinRow<Effect::VideoOutput>(),
    builtinRow<Effect::BokashiFilter>(),
    builtinRow<Effect::BorderFilter>(),
    builtinRow<Effect::DropShadowFilter>(),
    builtinRow<Effect::GlowFilter>(),
    builtinRow<Effect::LightFilter>(),
    builtinRow<Effect::BasicExpand>(),
    builtinRow<ProbeFilter>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

class FilterChainTest : public InputSceneTest {
 protected:
  FilterChainTest() : InputSceneTest(&effects) {}
  void SetUp() override {
    InputSceneTest::SetUp();
    ProbeFilter::runs = 0;
    ProbeFilter::used.clear();
    ProbeFilter::reached = {};
    ProbeFilter::gaveWay = false;
  }

  // A white square of the side in the middle of the frame.
  std::shared_ptr<Edit::Object> placeSquare(std::int32_t side) {
    auto object = place(Effect::FigureLoad::kName, 0, 0, 99);
    Edit::UpdateSection section = edit().beginUpdate();
    auto& figure = effect<Effect::FigureLoad>(*object);
    figure.figure.choice = 2;  // "四角形", filled by its wide line
    figure.size.setValue(side, 0);
    return object;
  }
  // Filters added as the user adds them, after those the object has.
  template <typename T>
  static std::vector<T*> addFilters(Edit::Object& object, const wchar_t* name, int count) {
    Edit::UpdateSection section = edit().beginUpdate();
    std::vector<T*> added;
    for (int i = 0; i < count; ++i)
      added.push_back(&dynamic_cast<T&>(Edit::Object::addEffectByName(object, name, nullptr)));
    return added;
  }
  std::vector<std::string> told(const char* text) const {
    std::vector<std::string> found;
    for (const auto& entry : log_.ofType("ERROR"))
      if (entry.tag == "Dialog::showError" && entry.message.find(text) != std::string::npos) found.push_back(entry.message);
    return found;
  }
  static float alphaAtCentre(std::int32_t frame) { return shown(frame).at(8, 8)[3]; }
  // What the process has resident.
  static std::uint64_t resident() {
    std::uint64_t pages = 0, residentPages = 0;
    std::ifstream("/proc/self/statm") >> pages >> residentPages;
    return residentPages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  }
  static std::uint64_t peakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) << 10;
    return 0;
  }
};

// A square blurred by 1000 blurs at their defaults, each keeping its size
// (4000 images of 128 KiB): when the last filter runs, what the budget's
// shares hold beyond what they held before the chain is far less than the
// chain's images, and the square is drawn.
TEST_F(FilterChainTest, DrawingALongChainHoldsAFewOfItsImages) {
  constexpr int kBlurs = 1000;
  auto object = placeSquare(128);
  addFilters<ProbeFilter>(*object, ProbeFilter::kName, 1);
  for (Effect::BokashiFilter* blur : addFilters<Effect::BokashiFilter>(*object, Effect::BokashiFilter::kName, kBlurs))
    blur->fixedSize.value = true;
  addFilters<ProbeFilter>(*object, ProbeFilter::kName, 1);
  EXPECT_GT(alphaAtCentre(0), 0.5f);
  ASSERT_EQ(ProbeFilter::used.size(), 2u);
  const std::uint64_t images = std::uint64_t{4 * kBlurs} * 128 * 128 * 8;
  const std::uint64_t held = ProbeFilter::used[1] - std::min(ProbeFilter::used[1], ProbeFilter::used[0]);
  EXPECT_LT(held, images / 4) << held / kMiB << " MiB held of " << images / kMiB << " MiB made";
}

// A square whose blur grows it past what the budget has left: the object
// is missing from the frame, which is still drawn, and the user is told
// once, with the object and its frames; with the budget free again it is
// drawn.
TEST_F(FilterChainTest, AnObjectWhoseImagesPassTheBudgetIsLeftOutAndNamed) {
  auto object = placeSquare(64);
  // 2064 x 2064 pixels at its end, 33 MiB in the working format.
  addFilters<Effect::BokashiFilter>(*object, Effect::BokashiFilter::kName, 1).front()->range.setValue(1000, 0);
  Media::Direct3DService::Get()->device->reclaimMemory();
  {
    Budget budget(Media::MemoryBudget::getUsed() + 24 * kMiB);
    EXPECT_EQ(alphaAtCentre(0), 0);
    EXPECT_EQ(alphaAtCentre(1), 0);
  }
  const std::vector<std::string> refusals = told("メモリの上限を超えるため読み込めません");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_NE(refusals[0].find(System::toUtf8(Edit::shownObjectWithFrames(*object))), std::string::npos)
      << refusals[0];
  EXPECT_GT(alphaAtCentre(2), 0);
}

// A square widened past the largest side by its filters (three area
// expansions of 4000 a side) is drawn cut at that side, and the user is
// warned so once, with the object and its frames, however many frames draw
// it; the log names it too.
TEST_F(FilterChainTest, AnObjectWhoseImageIsCutAtTheLargestSideIsNamed) {
  auto object = placeSquare(64);
  for (Effect::BasicExpand* expand : addFilters<Effect::BasicExpand>(*object, Effect::BasicExpand::kName, 3)) {
    expand->left.setValue(4000, 0);
    expand->right.setValue(4000, 0);
  }
  for (std::int32_t frame = 0; frame < 3; ++frame) shown(frame);
  const char kCut[] = "画像が最大サイズ(16384x16384)を超えたため切り取られました";
  // In a warning box: the object is drawn.
  EXPECT_TRUE(told(kCut).empty());
  std::vector<std::string> boxes;
  for (const auto& entry : log_.ofType("WARN"))
    if (entry.tag == "System::Notice::showWarning" && entry.message.find(kCut) != std::string::npos)
      boxes.push_back(entry.message);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string name = System::toUtf8(Edit::shownObjectWithFrames(*object));
  EXPECT_NE(boxes[0].find(std::string(kCut) + "\n" + name), std::string::npos) << boxes[0];
  // The log tells it as drawn cut, once: nothing of it is left out.
  std::size_t cut = 0, leftOut = 0;
  for (const auto& entry : log_.ofType("WARN")) {
    cut += entry.message == "drawn cut: " + System::toUtf8(Edit::shownObjectName(*object)) + " : " + kCut;
    leftOut += entry.message.starts_with("left out: ");
  }
  EXPECT_EQ(cut, 1u);
  EXPECT_EQ(leftOut, 0u);
}

// Drop shadows make their image anew, wider each time, until the budget
// refuses the object; drawn again and again, what the process holds at
// most is what the budget allows and what the heap keeps for its next
// blocks, not the images each filter left behind (they stayed in the heap
// and grew with every frame). The device path draws such a chain too
// slowly for the suite; its heap is the same.
TEST_F(FilterChainTest, WideningFiltersHoldNoMoreThanTheBudget) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  if (!Media::Direct3DService::Get()->device->adapterInfo().hostRendering)
    GTEST_SKIP() << "the device path draws this chain too slowly";
  auto object = placeSquare(64);
  addFilters<Effect::EffectBase>(*object, Effect::DropShadowFilter::kName, 100);
  Media::Direct3DService::Get()->device->reclaimMemory();
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  const std::uint64_t before = resident();
  constexpr std::uint64_t kBudget = 256 * kMiB;
  {
    Budget budget(Media::MemoryBudget::getUsed() + kBudget);
    for (std::int32_t frame = 0; frame < 2; ++frame) EXPECT_EQ(alphaAtCentre(frame), 0);
  }
  EXPECT_EQ(told("メモリの上限を超えるため読み込めません").size(), 1u);
  const std::uint64_t peak = peakResident() - std::min(peakResident(), before);
  EXPECT_LT(peak, kBudget + 128 * kMiB) << peak / kMiB << " MiB more at the peak";
}

// An edit made while a filter of a long chain runs: the filters after it
// do not run for the frame that gives way, only for the one drawn again
// after the edit.
TEST_F(FilterChainTest, AFrameGivesWayBetweenTwoFilters) {
  auto object = placeSquare(32);
  addFilters<ProbeFilter>(*object, ProbeFilter::kName, 1).front()->waitsForEdit = true;
  addFilters<Effect::BokashiFilter>(*object, Effect::BokashiFilter::kName, 50);
  addFilters<ProbeFilter>(*object, ProbeFilter::kName, 1);
  auto delivered = std::make_shared<std::promise<void>>();
  auto frame = delivered->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 0,
      [delivered](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { delivered->set_value(); });
  ASSERT_EQ(ProbeFilter::reached.get_future().wait_for(kBound), std::future_status::ready);
  { Edit::UpdateSection section = edit().beginUpdate(); }
  ASSERT_EQ(frame.wait_for(kBound), std::future_status::ready);
  EXPECT_TRUE(ProbeFilter::gaveWay);
  // The first probe ran twice, the last once: after the edit.
  EXPECT_EQ(ProbeFilter::runs, 3);
}

// An edit made while one pass of a filter runs on a large image: a glow's
// ray of a thousand taps a pixel over 2500 x 2500 pixels, seconds of work
// on either path. The pass gives way part-way, so the edit has the data
// before any ray is drawn whole, and the frame delivered is the one drawn
// again after the edit, without rays.
TEST_F(FilterChainTest, AFrameGivesWayInsideOnePass) {
  auto object = placeSquare(1500);
  addFilters<ProbeFilter>(*object, ProbeFilter::kName, 1).front()->signals = true;
  Effect::GlowFilter& glow = *addFilters<Effect::GlowFilter>(*object, Effect::GlowFilter::kName, 1).front();
  glow.spread.setValue(500, 0);
  Platform::Gpu::Context& context = *Media::Direct3DService::Get()->context;
  context.resetPassCounts();
  auto delivered = std::make_shared<std::promise<float>>();
  auto alpha = delivered->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 0, [delivered](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        delivered->set_value(pixels(*target.texture)[(8 * 16 + 8) * 4 + 3]);
      });
  ASSERT_EQ(ProbeFilter::reached.get_future().wait_for(kBound), std::future_status::ready);
  // The edit comes once the glow holds its canvas, so after the render last
  // looked between filters: only the ray's own pass can give way to it.
  const std::uint64_t canvas = std::uint64_t{2500} * 2500 * 8, before = Media::MemoryBudget::getUsed();
  ASSERT_TRUE(TestSupport::eventually([&] { return Media::MemoryBudget::getUsed() >= before + canvas; }));
  Platform::Gpu::Context::PassCount rays;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    rays = context.passCounts()["glow_ray"];
    glow.spread.setValue(0, 0);
  }
  ASSERT_EQ(alpha.wait_for(kBound), std::future_status::ready);
  EXPECT_NEAR(alpha.get(), 1, 0.01) << "the square drawn whole";
  EXPECT_EQ(rays.host + rays.device, 0u) << "a ray was drawn whole before the edit had the data";
  EXPECT_GE(rays.gaveWay, 1u);
  EXPECT_EQ(context.passCounts()["glow_ray"].host + context.passCounts()["glow_ray"].device, 0u)
      << "the frame drawn again draws no ray";
}

}  // namespace
}  // namespace EffectsTesting
