// Playback as a user sees it: the program itself (tavren2) on the X display
// that xvfb-run gives this benchmark, in its default 1280 x 720 window, with
// a 1920 x 1080 project at 30 frames per second of 4 full-frame pictures,
// each its own PNG file with detail and translucency (composition.h), each
// moving in X, 30 % transparent and blurred by "ぼかし" at range 5;
// Space plays it. A band through the middle of the preview's canvas is read
// back from the display every millisecond: "shown_per_second" counts the
// distinct pictures that reached it in 5 seconds of playback, the
// "due_per_second" of the scene's rate bounds it, and "shown_share" is the
// one over the other. The pictures seen must be a picture (not the empty
// canvas) and each unlike every other: a frame shown twice or a preview
// painted back over a played frame fails the benchmark.
#include <benchmark/benchmark.h>

#include <QCryptographicHash>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "picture_file.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 30;
constexpr int kLayers = 4;
constexpr auto kMeasured = 5s;
// The program's default window; its preview's canvas, as the docked layout
// places it there (the preview at 0.2 ... 0.8 of the docking area's width
// and above 0.7 of its height, less the level meter and the player bar).
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kCanvasX = 257, kCanvasWidth = 1021 - 257 - 32, kCanvasHeight = 485 - 40;
// 8 rows through the middle, clear of the picture's edges.
constexpr int kBandX = kCanvasX + kCanvasWidth / 5, kBandWidth = kCanvasWidth * 3 / 5;
constexpr int kBandY = kCanvasHeight / 2 - 4, kBandHeight = 8;

// The data folder with the default window at the top left, and the project.
fs::path writeProject(const TestSupport::TempDir& folder) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n";
  const fs::path project = folder / "Playback.tvp2";
  std::ofstream out(project, std::ios::binary);
  out << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=Playback\r\nvideo.width=1920\r\n"
      << "video.height=1080\r\nvideo.rate=" << kRate << "\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  for (int i = 0; i < kLayers; ++i) {
    const fs::path picture = folder / ("picture" + std::to_string(i) + ".png");
    writePng(Composition::picture(i, 1920, 1080), picture);
    // Every layer moves at its own speed, the odd ones to the left.
    const int reach = (i % 2 == 0 ? 1 : -1) * 150 * (i + 1);
    out << "[" << i << "]\r\nlayer=" << i << "\r\nframe=0," << 10 * kRate - 1 << "\r\n"
        << "[" << i << ".0]\r\neffect.name=画像ファイル\r\nファイル=" << picture.string() << "\r\n"
        << "[" << i << ".1]\r\neffect.name=ぼかし\r\n範囲=5\r\n"
        << "[" << i << ".2]\r\neffect.name=標準描画\r\nX=" << -reach << ".00," << reach << ".00,直線移動,0\r\n"
        << "透明度=30.00\r\n";
  }
  return project;
}

std::string digest(const QImage& picture) {
  return QCryptographicHash::hash(
             QByteArrayView(picture.constBits(), static_cast<qsizetype>(picture.sizeInBytes())),
             QCryptographicHash::Sha1)
      .toStdString();
}

bool uniform(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != picture.pixel(0, 0)) return false;
  return true;
}

void BM_PreviewPlayback1080p4Layers(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X display: run it under xvfb-run");
    return;
  }
  TestSupport::TempDir folder;
  const fs::path project = writeProject(folder);
  XDisplay::XServer x;
  XDisplay::Program program({project.string()}, folder / "share", TAVREN_PROGRAM);
  xcb_window_t window = XCB_WINDOW_NONE;
  if (!TestSupport::eventually([&] { return (window = x.findWindow("Playback.tvp2")) != XCB_WINDOW_NONE; }, 60s)) {
    state.SkipWithError("no main window");
    return;
  }
  // The client area lies below the menu bar.
  int top = 0;
  const auto band = [&] { return x.capture(window, kBandX, top + kBandY, kBandWidth, kBandHeight); };
  const bool framed = TestSupport::eventually(
      [&] {
        top = x.capture(window).height() - kHeight;
        return top > 0 && !uniform(band());
      },
      120s);
  if (!framed) {
    state.SkipWithError("no picture in the preview");
    return;
  }
  const QImage still = band();
  const std::string id = std::to_string(window);
  std::system(("xdotool windowfocus " + id).c_str());
  TestSupport::eventually([&] { return x.focused() == window; }, 10s);
  std::system("xdotool key space");

  // Playback starts with the first picture unlike the still one.
  std::vector<XDisplay::XServer::Seen> seen;
  const auto start = [&still](const std::vector<XDisplay::XServer::Seen>& pictures) {
    return std::find_if(pictures.begin(), pictures.end(), [&](const auto& s) { return s.picture != still; });
  };
  for (auto _ : state) {
    seen = x.watch(window, kBandX, top + kBandY, kBandWidth, kBandHeight, kMeasured + 15s, [&](const auto& pictures) {
      const auto first = start(pictures);
      return first != pictures.end() && Clock::now() - first->at > kMeasured + 1s;
    });
  }
  std::system("xdotool key space");
  x.requestClose(window);
  TestSupport::eventually([&] { return !program.running(); }, 30s);

  const auto first = start(seen);
  if (first == seen.end() || Clock::now() - first->at < kMeasured) {
    state.SkipWithError("playback did not start");
    return;
  }
  // From half a second in, once the look-ahead has filled.
  const auto from = first->at + 500ms, to = from + kMeasured;
  std::set<std::string> distinct{digest(still)};
  int shown = 0;
  for (auto s = first; s != seen.end(); ++s) {
    if (uniform(s->picture) || !distinct.insert(digest(s->picture)).second) {
      state.SkipWithError("a picture was empty or shown twice");
      return;
    }
    shown += s->at >= from && s->at < to ? 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(kMeasured).count();
  state.counters["shown_per_second"] = shown / seconds;
  state.counters["due_per_second"] = kRate;
  state.counters["shown_share"] = shown / seconds / kRate;
}
BENCHMARK(BM_PreviewPlayback1080p4Layers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
