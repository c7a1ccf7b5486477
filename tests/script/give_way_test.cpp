// Every render gives way to an edit that waits for it: the code it runs
// stops, its waits for pictures being decoded end, and it is drawn again
// after the edit. What an interrupted render made is no frame: it reaches
// neither its caller nor any cache.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "edit/scene.h"
#include "effects/scene_model_inputs.h"
#include "effects/simple_inputs.h"
#include "media/image_buffer.h"
#include "media/image_service.h"
#include "plugin/neighbours.h"
#include "script_frame_fixture.h"
#include "system/code_budget.h"
#include "system/event_service.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

namespace fs = std::filesystem;

using Rgba = std::array<std::uint8_t, 4>;

// The frames a request delivered: the RGBA bytes of their centres.
struct Delivered {
  std::mutex mutex;
  std::vector<Rgba> centres;

  void add(const Rgba& centre) {
    std::lock_guard lock(mutex);
    centres.push_back(centre);
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return centres.size();
  }
};

constexpr std::uint32_t kRgba8 = 28;
constexpr Rgba kWhite{255, 255, 255, 255};

// One frame delivered, of the colour (within the rounding of a decoder's
// colour conversion).
void expectOneFrameOf(Delivered& delivered, const Rgba& colour) {
  std::lock_guard lock(delivered.mutex);
  ASSERT_EQ(delivered.centres.size(), 1u) << "the interrupted frame is not delivered";
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(delivered.centres[0][c], colour[c], 2) << "channel " << c;
}

class GiveWayTest : public ScriptFrameTest {
 protected:
  // Pictures are decoded by the imaging service.
  static void SetUpTestSuite() {
    System::acquire<Media::ImageService>();
    ScriptFrameTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    ScriptFrameTest::TearDownTestSuite();
    System::release<Media::ImageService>();
  }

  // A custom object whose first run never ends, until an edit stops it,
  // and whose later runs draw a white 16 x 16 square. Its marker file says
  // that it has run. A frame that does not give way to the edit runs it to
  // its time limit (10 s): a script error, and no square.
  void startWithStubbornSquare() {
    const std::string marker = this->marker().string();
    start({{"stubborn.obj2", "local f = io.open('" + marker + "', 'r')\n"
                             "if f then f:close() else io.open('" + marker + "', 'w'):close() while true do end end\n"
                             "obj.load('plane', 16, 16, 0xffffff)\n"}});
  }
  fs::path marker() const { return dir_.path() / "ran"; }

  // Asks for frame 0 as a file output asks for its frames.
  static void requestOutputFrame(const std::shared_ptr<Delivered>& delivered,
                                 Plugin::OutputRender::Stopped stopped = nullptr) {
    Plugin::neighbours().outputRender->requestFrame(
        0, kRgba8, false,
        [delivered](std::shared_ptr<Media::ImageBuffer> image) {
          const std::uint8_t* p = image->row(image->height / 2) + image->width / 2 * 4;
          delivered->add({p[0], p[1], p[2], p[3]});
        },
        std::move(stopped));
  }
  // Asks for frame 0 as the preview, the clipboard copy (type 3) or the
  // player does.
  void requestFrame(Render::RenderTaskType type, const std::shared_ptr<Delivered>& delivered) {
    render().videoWorker.requestRenderingFrame(
        type, 0, [this, delivered](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
          const std::vector<float> all = pixels(*target.texture);
          const auto centre = at(all, size_ / 2, size_ / 2);
          Rgba bytes{};
          for (int c = 0; c < 4; ++c) bytes[c] = static_cast<std::uint8_t>(std::lround(centre[c] * 255));
          delivered->add(bytes);
        });
  }
  // An edit of the root scene.
  static void edit() {
    Edit::UpdateSection section = ScriptFrameTest::edit().beginUpdate();
    section.layersChanged = 1;
  }
  // Waits for the request to deliver and for nothing more to be queued.
  void settle(Delivered& delivered, std::chrono::seconds bound = std::chrono::seconds(60)) {
    ASSERT_TRUE(TestSupport::eventually([&] { return delivered.count() > 0; }, bound));
    render().videoWorker.getRequestThread().flush();
  }

  TestSupport::TempDir dir_;
};

// A scene shown in another holds the looping object. The edit interrupts
// the preview while the nested scene's code runs: the scene's frame of
// that moment (without its square) reaches no cache, and the frame drawn
// after the edit, like every later one, shows the scene whole.
TEST_P(GiveWayTest, ANestedScenesInterruptedFrameIsNotCached) {
  startWithStubbornSquare();
  {
    Edit::UpdateSection section = ScriptFrameTest::edit().beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& inner = *ScriptFrameTest::edit().project.getOrCreateScene(1);
    inner.clearAll();
    inner.width = inner.height = size_;
    inner.rate = 30, inner.scale = 1, inner.audioRate = 48000;
    inner.createObject(L"stubborn", 0, 0, 99);
    inner.updateLayers();
    auto shown = section.getScene().createObject(Effect::SceneLoad::kName, 0, 0, 99);
    auto& scene = dynamic_cast<Effect::SceneLoad&>(*shown->effects.at(0));
    scene.scene.value = 1;
    scene.position.setValue(0, 0);
    scene.speed.setValue(100, 0);
  }
  auto preview = std::make_shared<Delivered>();
  requestFrame(Render::RenderTaskType::Preview, preview);
  ASSERT_TRUE(TestSupport::eventually([&] { return fs::exists(marker()); }, std::chrono::seconds(60)));
  edit();
  settle(*preview);
  expectOneFrameOf(*preview, kWhite);
  EXPECT_TRUE(log_.ofType("SCRIPT").empty()) << "giving way is no script error";
  const std::vector<float> later = renderFrame(0);
  expectColor(at(later, size_ / 2, size_ / 2), {1, 1, 1, 1}, "a later frame");
}

// A frame that is not a preview (a file output's, a frame asked for, the
// clipboard's copy) gives way as a preview does, and what it delivers is
// the frame drawn after the edit, never the interrupted one.
TEST_P(GiveWayTest, AFrameOfItsOwnGivesWayAndDeliversTheFrameDrawnAfterTheEdit) {
  startWithStubbornSquare();
  addObject(L"stubborn", 0);
  struct Case {
    const char* what;
    std::function<void(const std::shared_ptr<Delivered>&)> request;
  };
  const Case cases[] = {
      {"a file output's frame", [](const auto& d) { requestOutputFrame(d); }},
      {"a frame of its own", [this](const auto& d) { requestFrame(Render::RenderTaskType::Other, d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(marker());
    auto delivered = std::make_shared<Delivered>();
    c.request(delivered);
    ASSERT_TRUE(TestSupport::eventually([&] { return fs::exists(marker()); }, std::chrono::seconds(60)));
    edit();
    settle(*delivered);
    expectOneFrameOf(*delivered, kWhite);
  }
  EXPECT_TRUE(log_.ofType("SCRIPT").empty()) << "giving way is no script error";
}

// A custom object that keeps a red square as a temporary image and then
// loops, until an edit stops it; run again, it shows the kept image, or a
// white square when there is none. The frame drawn again after the edit
// starts from no image that the walk which gave way made.
TEST_P(GiveWayTest, AFrameDrawnAgainKeepsNoTemporaryImageOfTheWalkThatGaveWay) {
  const std::string marker = this->marker().string();
  start({{"keeper.obj2", "if not obj.copybuffer('obj', 'cache:kept') then\n"
                         "  local f = io.open('" + marker + "', 'r')\n"
                         "  if f then f:close() obj.load('plane', 16, 16, 0xffffff) else\n"
                         "    obj.load('plane', 16, 16, 0xff0000) obj.copybuffer('cache:kept', 'obj')\n"
                         "    io.open('" + marker + "', 'w'):close() while true do end\n"
                         "  end\n"
                         "end\n"}});
  addObject(L"keeper", 0);
  auto delivered = std::make_shared<Delivered>();
  requestFrame(Render::RenderTaskType::Other, delivered);
  ASSERT_TRUE(TestSupport::eventually([&] { return fs::exists(this->marker()); }, std::chrono::seconds(60)));
  edit();
  settle(*delivered);
  expectOneFrameOf(*delivered, kWhite);
}

// A file output's frame whose output stops while the frame's code runs,
// and the renders are then interrupted, as the user's stop does: the code
// ends at once (no time limit), the frame is neither delivered nor drawn
// again, and a frame that output asks for after its stop is not drawn.
TEST_P(GiveWayTest, AStoppedOutputsFramesAreGivenUp) {
  startWithStubbornSquare();
  addObject(L"stubborn", 0);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  const Plugin::OutputRender::Stopped stopped = [stop] { return stop->load(); };
  auto running = std::make_shared<Delivered>();
  requestOutputFrame(running, stopped);
  ASSERT_TRUE(TestSupport::eventually([&] { return fs::exists(marker()); }, std::chrono::seconds(60)));
  *stop = true;
  System::CodeBudget::interruptAll();
  auto later = std::make_shared<Delivered>();
  requestOutputFrame(later, stopped);
  render().videoWorker.getRequestThread().flush();
  EXPECT_EQ(running->count(), 0u);
  EXPECT_EQ(later->count(), 0u);
  EXPECT_TRUE(log_.ofType("SCRIPT").empty()) << "a stop is no script error";
  const std::vector<float> after = renderFrame(0);
  expectColor(at(after, size_ / 2, size_ / 2), {1, 1, 1, 1}, "a frame asked for afterwards");
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, GiveWayTest, ::testing::Values("lua", "luaJIT"));

// Pictures run no code: one library will do.
class PictureGiveWayTest : public GiveWayTest {};

// Pictures that take seconds to decode: an edit made while a file output's
// frame waits for them does not wait for the decoding, which goes on
// meanwhile (the top picture, decoded last, is not decoded when the edit
// is done); the frame drawn after the edit shows every picture, the top one
// included.
TEST_P(PictureGiveWayTest, AnEditDoesNotWaitForPicturesToDecode) {
  start({});
  // Seven names of one 4000 x 4000 picture of noise, each decoded on its
  // own (about a second of work each), and a green one on top.
  const fs::path noise = dir_.path() / "noise.png";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x336699:s=4000x4000,noise=alls=100:allf=t", "-frames:v",
                          "1", "-pix_fmt", "rgb24", "-compression_level", "1", noise.string()});
  const fs::path green = dir_.path() / "green.png";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x00ff00:s=4000x4000", "-frames:v", "1", "-pix_fmt", "rgb24",
                          green.string()});
  constexpr int kNoisy = 7;
  for (int i = 0; i <= kNoisy; ++i) {
    fs::path path = green;
    if (i < kNoisy) {
      path = dir_.path() / ("noise" + std::to_string(i) + ".png");
      fs::create_hard_link(noise, path);
    }
    auto object = addObject(Effect::ImageLoad::kName, i);
    Edit::UpdateSection section = ScriptFrameTest::edit().beginUpdate();
    dynamic_cast<Effect::ImageLoad&>(*object->effects.at(0)).file.path = path.wstring();
  }
  auto delivered = std::make_shared<Delivered>();
  requestOutputFrame(delivered);
  Cache::ImageCache::Store& images = Cache::CacheService::Get()->imageCache.cache();
  const std::wstring first = (dir_.path() / "noise0.png").wstring();
  ASSERT_TRUE(TestSupport::eventually([&] { return images.isPending({first, 0}); }, std::chrono::seconds(60)));
  edit();
  EXPECT_EQ(images.peek({green.wstring(), 0}), nullptr) << "the edit waited for the pictures";
  settle(*delivered, std::chrono::seconds(180));
  expectOneFrameOf(*delivered, {0, 255, 0, 255});
}

INSTANTIATE_TEST_SUITE_P(DefaultLanguage, PictureGiveWayTest, ::testing::Values("luaJIT"));

}  // namespace
}  // namespace ScriptTest
