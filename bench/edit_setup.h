#pragma once
// What the benchmarks that render scenes share: the edit services in
// start-up order on the device of MediaSetup (translation, events, the
// shared pipeline lists, the effect registry with the given built-in
// effects, undo and the edit service); for scenes of media files, the file
// services too, a temporary folder and a 1080p movie made there, and the
// reference of its frames: FFmpeg's decoding.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "frame_check.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "plugin/input_service.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "plugin/trust_module_service.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

struct EditSetup : DrawingSetup {
  using Builtins = std::span<const Effect::BuiltinEffect> (*)();
  explicit EditSetup(Builtins effects) {
    installed.install(Effect::neighbours().builtinEffects, effects);
    registry.emplace();
    undo.emplace();
    edit.emplace();
  }

  // Module trust, the input service, the output service when there is a
  // save dialog to answer it, and the caches.
  void startFileServices(Plugin::OutputUi* saveDialog = nullptr) {
    trust.emplace();
    input.emplace();
    if (saveDialog != nullptr) {
      installed.install(Plugin::neighbours().outputUi, saveDialog);
      output.emplace();
    }
    caches.emplace();
  }

  // A 1920 x 1080 MJPEG movie of the given length at 30 frames per second,
  // made by ffmpeg in the temporary folder.
  std::filesystem::path makeMovie(const std::string& name, int seconds) const {
    const std::filesystem::path path = dir.path() / name;
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds), "-c:v",
                            "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p", path.string()});
    return path;
  }

  // A frame of a file as FFmpeg decodes it, as raw bytes of the pixel
  // format ("yuv444p", "rgb24", ...).
  std::string decodeFrame(const std::filesystem::path& path, int index, const std::string& pixelFormat) const {
    const std::filesystem::path raw = dir.path() / "decoded.raw";
    TestSupport::runFfmpeg({"-i", path.string(), "-vf", "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", pixelFormat, raw.string()});
    return TestSupport::readFile(raw);
  }

  // A frame of a movie of makeMovie at points of a grid where FFmpeg's
  // decoding is the same 3 pixels around (so that no upsampling of the
  // chroma matters): the colour of its bytes in BT.709, limited range, as
  // frames of 1080 lines are decoded (not clamped: the test picture's
  // full-range bytes reach past 0 and 1 read so).
  std::vector<FrameCheck::Sample> movieSamples(const std::filesystem::path& path, int index) const {
    constexpr std::size_t kW = 1920, kH = 1080;
    const std::string yuv = decodeFrame(path, index, "yuv444p");
    std::vector<FrameCheck::Sample> samples;
    if (yuv.size() != kW * kH * 3) return samples;
    const auto at = [&](std::size_t plane, std::size_t x, std::size_t y) {
      return static_cast<std::uint8_t>(yuv[plane * kW * kH + y * kW + x]);
    };
    for (std::size_t y = 9; y + 9 < kH; y += 53)
      for (std::size_t x = 11; x + 11 < kW; x += 67) {
        bool flat = true;
        for (std::size_t p = 0; p < 3; ++p)
          for (std::size_t ny = y - 3; ny <= y + 3; ny += 3)
            for (std::size_t nx = x - 3; nx <= x + 3; nx += 3) flat = flat && at(p, nx, ny) == at(p, x, y);
        if (flat)
          samples.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                             FrameCheck::bt709(at(0, x, y), at(1, x, y), at(2, x, y))});
      }
    return samples;
  }

  // Places a movie object over the first frames of a 1920 x 1080 scene.
  static void placeMovie(Edit::Scene& scene, const std::filesystem::path& path, std::int32_t frames) {
    scene.width = 1920;
    scene.height = 1080;
    auto object = scene.createObject(Effect::MovieLoad::kName, 0, 0, frames - 1);
    dynamic_cast<Effect::MovieLoad&>(*object->effects.at(0)).file.path = path.wstring();
  }

  TestSupport::TempDir dir;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::InputService>> input;
  std::optional<System::ServiceReference<Plugin::OutputService>> output;
  std::optional<System::ServiceReference<Cache::CacheService>> caches;
};
