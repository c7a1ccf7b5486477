// Consecutive frames of huge pictures: a 1920 x 1080 scene of image
// objects, each a PNG of side x side pixels, drawn as a file output draws
// its frames (two frames in a row), then a frame that an edit interrupts
// some seconds in and that is drawn again after the edit. Prints the
// process's peak resident memory (VmHWM) after each step, the bytes the
// memory budget's shares hold and the refusals the user was told of.
//
//   bench_huge_pictures [--side N] [--pictures K] [--edit-after S]
//                       [--rss-limit-gb G]
//
// Each frame's centre must show the picture's colour (0x336699); a frame
// that does not is named. Defaults: 16000, 3, 10 s, 12 GB. A watchdog ends the process when its
// resident memory passes the limit, so that a run never drives the machine
// out of memory. It builds as a benchmark but is run by hand: 16000 x 16000
// pictures take gigabytes.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "edit/edit_service.h"
#include "frame_check.h"
#include "edit_setup.h"
#include "effects/outputs.h"
#include "effects/simple_inputs.h"
#include "media/image_service.h"
#include "media/memory_budget.h"
#include "render/render_service.h"
#include "render_frame.h"
#include "system/memory_budget.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::ImageLoad>(), row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

// A field of /proc/self/status in kilobytes.
long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return 0;
}

// Without a user-interface thread a refusal is shown (logged) at once.
TestSupport::LogCapture* g_log = nullptr;

void report(const char* step, Clock::time_point since) {
  std::printf("%-34s %7.1f s  peak RSS %6.2f GB  RSS %6.2f GB  budget shares %6.2f GB\n", step,
              std::chrono::duration<double>(Clock::now() - since).count(), statusKb("VmHWM") / 1048576.0,
              statusKb("VmRSS") / 1048576.0, Media::MemoryBudget::getUsed() / 1073741824.0);
  // What a box shows (its log line says so first); the exceptions' own log
  // lines are the log's, not the user's.
  for (const auto& entry : g_log->ofType("ERROR")) {
    const std::size_t shown = entry.message.find(" dialog.\n");
    if (entry.message.rfind("show ", 0) == 0 && shown != std::string::npos)
      std::printf("  told: %s\n", entry.message.c_str() + shown + 9);
  }
  g_log->clear();
  std::fflush(stdout);
}

void watch(double limitGb) {
  std::thread([limitGb] {
    for (;;) {
      const double gb = statusKb("VmRSS") / 1048576.0;
      if (gb > limitGb) {
        std::printf("killed: resident memory %.2f GB passed the limit of %.1f GB\n", gb, limitGb);
        std::fflush(stdout);
        std::_Exit(3);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }).detach();
}

// Whether the frame's centre shows the picture, within rounding; printed.
bool checkCentre(const Media::ImageBuffer& frame) {
  const auto* texel = reinterpret_cast<const std::uint16_t*>(frame.row(frame.height / 2)) + std::size_t{frame.width / 2} * 4;
  const double expected[4] = {0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1};
  bool right = true;
  // Within ffmpeg's own rounding of the colour.
  for (int c = 0; c < 4; ++c) right &= std::abs(FrameCheck::fromHalf(texel[c]) - expected[c]) < 4 / 255.0;
  if (!right) {
    std::printf("  wrong frame: centre %.3f %.3f %.3f %.3f\n", FrameCheck::fromHalf(texel[0]),
                FrameCheck::fromHalf(texel[1]), FrameCheck::fromHalf(texel[2]), FrameCheck::fromHalf(texel[3]));
  }
  return right;
}

// A frame drawn as a file output asks for it, read back as its user reads it.
bool drawFrame(std::int32_t frame) {
  const auto image = renderFrameImage(Render::RenderService::Get()->videoWorker, frame);
  return image && checkCentre(*image);
}

}  // namespace

int main(int argc, char** argv) {
  int side = 16000, pictures = 3;
  double editAfter = 10, rssLimit = 12;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--side") side = std::atoi(argv[i + 1]);
    if (name == "--pictures") pictures = std::atoi(argv[i + 1]);
    if (name == "--edit-after") editAfter = std::atof(argv[i + 1]);
    if (name == "--rss-limit-gb") rssLimit = std::atof(argv[i + 1]);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  watch(rssLimit);
  std::printf("%d pictures of %d x %d, budget %.2f GB\n", pictures, side, side,
              System::MemoryBudget::getLimit() / 1073741824.0);

  EditSetup setup{&effects};
  System::ServiceReference<Media::ImageService> images;
  setup.startFileServices();
  // One picture under several names: each name is decoded on its own.
  const fs::path png = fs::temp_directory_path() / ("huge_picture_" + std::to_string(side) + ".png");
  if (!fs::exists(png)) {
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x336699:s=" + std::to_string(side) + "x" + std::to_string(side),
                            "-frames:v", "1", "-pix_fmt", "rgb24", "-compression_level", "1", png.string()});
  }
  {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = 1920, scene.height = 1080, scene.rate = 30, scene.scale = 1;
    for (int i = 0; i < pictures; ++i) {
      const fs::path name = setup.dir.path() / ("picture" + std::to_string(i) + ".png");
      fs::create_hard_link(png, name);
      auto object = scene.createObject(Effect::ImageLoad::kName, i, 0, 99);
      dynamic_cast<Effect::ImageLoad&>(*object->effects.at(0)).file.path = name.wstring();
    }
  }
  System::ServiceReference<Render::RenderService> render;
  TestSupport::LogCapture log;
  g_log = &log;
  report("started", Clock::now());

  bool right = true;
  auto begin = Clock::now();
  right &= drawFrame(0);
  report("frame 0", begin);
  begin = Clock::now();
  right &= drawFrame(1);
  report("frame 1 (consecutive)", begin);

  // Frame 2, with an edit some seconds in: the frame gives way and is
  // drawn again after the edit.
  begin = Clock::now();
  std::promise<std::shared_ptr<Media::ImageBuffer>> done;
  Render::RenderService::Get()->videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 2, [&done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        done.set_value(target.readImage());
      });
  auto finished = done.get_future();
  if (finished.wait_for(std::chrono::duration<double>(editAfter)) == std::future_status::timeout) {
    const auto editing = Clock::now();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
    }
    std::printf("the edit waited %.2f s\n", std::chrono::duration<double>(Clock::now() - editing).count());
  }
  const std::shared_ptr<Media::ImageBuffer> redrawn = finished.get();
  right &= redrawn && checkCentre(*redrawn);
  report("frame 2 (redrawn after an edit)", begin);
  std::printf("%s\n", right ? "every frame right" : "a frame was wrong");
  std::fflush(stdout);
  std::_Exit(right ? 0 : 1);
}
