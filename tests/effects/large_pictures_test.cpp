// Large pictures and figures in rendered scenes: the device's images draw
// from the memory budget that decoded pictures draw from, so consecutive
// frames of pictures larger than the caches stay within it and a picture
// whose images do not fit is missing and named once; and a large figure
// gives way to an edit while it is drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "effects/builtin_effects.h"
#include "frame_fixture.h"
#include "input_fixture.h"
#include "media/direct3d_service.h"
#include "media/memory_budget.h"
#include "platform/d2d/d2d.h"
#include "system/memory_budget.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/text.h"

namespace EffectsTesting {
namespace {

namespace fs = std::filesystem;
using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::ImageLoad>(),
    builtinRow<Effect::FigureLoad>(),
    builtinRow<Effect::VideoOutput>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

constexpr const char* kRefused = "メモリの上限を超えるため読み込めません";

// The caches sized so that they keep none of these pictures, as they keep
// none of a huge one.
struct SmallCaches {
  SmallCaches() {
    cache().imageCache.setCacheSize(1);
    cache().vramCache.setCacheSize(1);
  }
  ~SmallCaches() {
    cache().imageCache.setCacheSize(768);
    cache().vramCache.setCacheSize(384);
  }
  static Cache::CacheService& cache() { return *Cache::CacheService::Get(); }
};

class LargePicturesTest : public InputSceneTest {
 protected:
  LargePicturesTest() : InputSceneTest(&effects) {}

  // An opaque PNG of the side whose red level is the number (give or take
  // ffmpeg's rounding).
  fs::path picture(int side, int number) const {
    const fs::path path = dir_.path() / ("picture" + std::to_string(number) + ".png");
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%02X0000", number);
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=" + std::to_string(side) + "x" +
                                                     std::to_string(side),
                            "-frames:v", "1", "-pix_fmt", "rgb24", path.string()});
    return path;
  }
  void placePicture(const fs::path& path, std::int32_t layer) {
    auto object = place(Effect::ImageLoad::kName, layer, 0, 99);
    Edit::UpdateSection section = edit().beginUpdate();
    effect<Effect::ImageLoad>(*object).file.path = path.wstring();
  }
  // The red level the centre of the frame shows; -1 for nothing.
  static int shownNumber(std::int32_t frame) {
    const Frame f = shown(frame);
    const float* p = f.at(8, 8);
    return p[3] < 0.5f ? -1 : static_cast<int>(std::lround(p[0] * 255));
  }
  std::vector<std::string> told(const char* text) const {
    std::vector<std::string> found;
    for (const auto& entry : log_.ofType("ERROR"))
      if (entry.tag == "Dialog::showError" && entry.message.find(text) != std::string::npos) found.push_back(entry.message);
    return found;
  }
  static Platform::Gpu::Device& device() { return *Media::Direct3DService::Get()->device; }

  TestSupport::TempDir dir_;
};

// Four pictures of different sizes (none of the device's images can be
// reused for another), none kept by the caches: frame after frame draws
// every picture within a budget of 96 MiB, what the device held before
// included, and what one frame released is given back before the next
// takes more.
TEST_F(LargePicturesTest, ConsecutiveFramesOfLargePicturesStayWithinTheBudget) {
  SmallCaches caches;
  constexpr int kSides[] = {1024, 1088, 1152, 1216};
  for (int i = 0; i < 4; ++i) placePicture(picture(kSides[i], 10 + i), i);
  device().reclaimMemory();
  const std::uint64_t limit = Media::MemoryBudget::getUsed() + 96 * kMiB;
  Budget budget(limit);
  for (std::int32_t frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_NEAR(shownNumber(frame), 13, 1);
    EXPECT_LE(device().memoryInUse(), limit);
  }
  EXPECT_TRUE(told(kRefused).empty()) << "every picture fits on its own";
}

// The budget held by others but for less than a picture's images take on
// the device (48 MiB at once: the upload and the working image of a
// picture whose decoded copy is let go): the picture is missing, the user
// is told once, and the frames go on, even with the whole budget held;
// once the budget is free again it is drawn.
TEST_F(LargePicturesTest, APictureWhoseDeviceImagesDoNotFitIsMissingAndToldOnce) {
  SmallCaches caches;
  // 16 MiB decoded, 16 uploaded, 32 in the working format: 80 on its way.
  const fs::path path = picture(2048, 20);
  placePicture(path, 0);
  device().reclaimMemory();
  Budget budget(Media::MemoryBudget::getUsed() + 96 * kMiB);
  std::optional<Media::MemoryBudget::Share> others = Media::MemoryBudget::take(56 * kMiB);
  ASSERT_TRUE(*others);
  EXPECT_EQ(shownNumber(0), -1);
  EXPECT_EQ(shownNumber(1), -1);
  {
    // With all of the budget held, the frames themselves are still drawn.
    device().reclaimMemory();
    const Media::MemoryBudget::Share rest =
        Media::MemoryBudget::take(System::MemoryBudget::getLimit() - Media::MemoryBudget::getUsed());
    ASSERT_TRUE(rest);
    EXPECT_EQ(shownNumber(2), -1);
  }
  const std::vector<std::string> refusals = told(kRefused);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_NE(refusals[0].find(path.string()), std::string::npos) << refusals[0];
  others.reset();
  EXPECT_NEAR(shownNumber(3), 20, 1);
}

// The picture cache or the texture cache sized far past the budget: the
// pictures or textures of earlier frames that it keeps idle are let go for
// the picture of the next frame, which is drawn, and no picture is refused.
TEST_F(LargePicturesTest, PicturesKeptIdleByALargeCacheMakeWayForTheNext) {
  constexpr int kPictures = 6;
  for (int i = 0; i < kPictures; ++i) {
    auto object = place(Effect::ImageLoad::kName, i, i, i);
    Edit::UpdateSection section = edit().beginUpdate();
    effect<Effect::ImageLoad>(*object).file.path = picture(2048, 30 + 10 * i).wstring();
  }
  for (const bool textures : {false, true}) {
    SCOPED_TRACE(textures ? "texture cache" : "picture cache");
    SmallCaches caches;
    if (textures) SmallCaches::cache().vramCache.setCacheSize(16384);
    else SmallCaches::cache().imageCache.setCacheSize(16384);
    device().reclaimMemory();
    // Room for one picture on its way and two kept, not for six kept.
    Budget budget(Media::MemoryBudget::getUsed() + 112 * kMiB);
    for (std::int32_t frame = 0; frame < kPictures; ++frame) {
      SCOPED_TRACE(frame);
      EXPECT_NEAR(shownNumber(frame), 30 + 10 * frame, 3);
    }
    EXPECT_TRUE(told(kRefused).empty());
  }
}

// A figure drawn from an SVG file that takes seconds to draw at its size
// (360 translucent circles over 4000 x 4000 pixels): an edit made while it
// is drawn (one that shrinks it) stops the drawing before its end, and the
// frame delivered is the one drawn whole after the edit.
TEST_F(LargePicturesTest, ALargeFigureGivesWayToAnEdit) {
  const fs::path svg = dir_.path() / "heavy.svg";
  {
    std::ofstream file(svg);
    file << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>";
    for (int i = 0; i < 360; ++i) {
      file << "<circle cx='50' cy='50' r='" << 70 - i % 20 << "' fill='" << (i % 2 ? "#ff0000" : "#0000ff")
           << "' opacity='0.5'/>";
    }
    file << "<rect width='100' height='100' fill='#000'/></svg>";
  }
  auto object = place(Effect::FigureLoad::kName, 0, 0, 99);
  auto& figure = effect<Effect::FigureLoad>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    figure.size.setValue(4000, 0);
    Effect::NotifyEvent dropped;
    dropped.code = Effect::kNotifyFileDropped;
    const std::wstring path = svg.wstring();
    dropped.path = path.c_str();
    ASSERT_TRUE(figure.notifyEvent(dropped));
  }
  // What the drawings of the figure report, in order.
  struct Drawings {
    std::mutex mutex;
    std::vector<Platform::D2d::SvgDrawing> seen;
    std::size_t count() {
      std::lock_guard lock(mutex);
      return seen.size();
    }
  };
  auto drawings = std::make_shared<Drawings>();
  Platform::D2d::setSvgDrawObserver([drawings](const Platform::D2d::SvgDrawing& drawing) {
    std::lock_guard lock(drawings->mutex);
    drawings->seen.push_back(drawing);
  });
  auto delivered = std::make_shared<std::promise<float>>();
  auto alpha = delivered->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 0, [delivered](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        delivered->set_value(pixels(*target.texture)[(8 * 16 + 8) * 4 + 3]);
      });
  // The edit comes once the figure is being drawn.
  const bool drawing = TestSupport::eventually([&] { return drawings->count() > 0; }, kBound);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    figure.size.setValue(100, 0);
  }
  const bool ready = alpha.wait_for(kBound) == std::future_status::ready;
  Platform::D2d::setSvgDrawObserver({});
  ASSERT_TRUE(drawing);
  ASSERT_TRUE(ready);
  EXPECT_NEAR(alpha.get(), 1, 0.01) << "the figure drawn whole";
  std::lock_guard lock(drawings->mutex);
  const auto& seen = drawings->seen;
  ASSERT_GE(seen.size(), 4u) << "drawn before the edit and after it";
  EXPECT_TRUE(seen[1].ended && seen[1].stopped) << "the drawing under way gave way";
  EXPECT_TRUE(seen.back().ended && !seen.back().stopped) << "the drawing after the edit is whole";
}

}  // namespace
}  // namespace EffectsTesting
