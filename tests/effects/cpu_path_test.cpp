// The CPU render path beside the device's: each pass with a CPU body gives
// the image its shader gives on images with sharp features, a frame's bytes
// do not depend on the number of threads, and a pass without a CPU body
// runs on the device amid the others, on the same images.
#include <gtest/gtest.h>

#include <cmath>

#include "cpu_path.h"
#include "effect/number_item.h"
#include "effects/blur_filter.h"
#include "effects/builtin_effects.h"
#include "effects/filter_passes.h"
#include "filter_fixture.h"
#include "kernels/kernels.h"
#include "media/gpu_surface.h"
#include "media/memory_budget.h"
#include "system/code_budget.h"
#include "system/memory_budget.h"

namespace EffectsTesting {
namespace {

using Mode = Effect::BokashiFilter::BlurMode;
using Path = Effect::BokashiFilter::BlurPath;

constexpr float kTolerance = kBodiesTolerance;

// A picture drawn unscaled at (x, y) and `alpha`.
Effect::OutputView at(float x, float y, float alpha) {
  Effect::OutputView v;
  v.x = x, v.y = y, v.alpha = alpha;
  return v;
}

// Each texel unlike its neighbours on both axes, with zeros beside larger
// values along each, in values the frame's half floats hold exactly: a
// pixel that takes a ten-thousandth of a neighbour shows it.
Picture distinctTexels(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [](std::int32_t x, std::int32_t y) {
    return Rgba4{static_cast<float>(x % 7) / 8, static_cast<float>(y % 5) / 8,
                 static_cast<float>((x + 3 * y) % 11) / 16, 1};
  });
}

// Counts a pixel of the two bodies' frames that does not show the texel:
// exactly on the CPU, within the device's precision there; tells the first
// few.
void countTexelMiss(const Picture& cpu, const Picture& gpu, std::int32_t px, std::int32_t py, const float* texel,
                    int& misses) {
  for (int k = 0; k < 4; ++k) {
    const bool cpuMiss = cpu.at(px, py)[k] != texel[k], gpuMiss = std::fabs(gpu.at(px, py)[k] - texel[k]) > kTolerance;
    if ((cpuMiss || gpuMiss) && ++misses <= 4)
      ADD_FAILURE() << px << "," << py << "[" << k << "]: cpu " << cpu.at(px, py)[k] << ", device " << gpu.at(px, py)[k]
                    << ", texel " << texel[k];
  }
}

class CpuPathTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }

  // Each picture drawn on one body against the same on the other.
  void expectPictures(const std::vector<Picture>& cpu, const std::vector<Picture>& gpu) {
    ASSERT_EQ(cpu.size(), gpu.size());
    for (std::size_t i = 0; i < cpu.size(); ++i) {
      SCOPED_TRACE(i);
      expectPicture(cpu[i], gpu[i], kTolerance);
    }
  }
};

// On every SIMD unit of the machine: their vectors hold different numbers
// of pixels and rows.
TEST_F(CpuPathTest, BlurPassesGiveTheirShadersImages) {
  const std::pair<const char*, Picture> pictures[] = {{"one pixel", onePixel(37, 23)},
                                                      {"edge", colourEdge(19, 30)},
                                                      {"margins", marginRectangle(41, 17)},
                                                      // Wider and taller than the tiles the chained passes run in.
                                                      {"wide", checkerboard(301, 9)},
                                                      {"tall", colourEdge(263, 290)}};
  for (const std::string& unit : Kernels::simdUnits()) {
    const Kernels::SimdUnit only(unit);
    for (const auto& [name, picture] : pictures) {
      for (Mode mode : {Mode::Expand, Mode::KeepTransparent, Mode::KeepClamp}) {
        for (Path path : {Path::Pixel, Path::Compute}) {
          for (float aspect : {0.0f, 0.6f, -0.4f}) {
            SCOPED_TRACE(testing::Message() << unit << " " << name << " mode " << static_cast<int>(mode) << " compute "
                                            << (path == Path::Compute) << " aspect " << aspect);
            Effect::blurPrototype().common->path = path;
            const char* shader = path == Path::Compute ? "blur_vertical_clamp_line" : "blur_vertical_clamp";
            if (mode == Mode::Expand)
              shader = path == Path::Compute ? "blur_vertical_expand_line" : "blur_vertical_expand";
            if (mode == Mode::KeepTransparent)
              shader = path == Path::Compute ? "blur_vertical_zero_line" : "blur_vertical_zero";
            const auto [cpu, gpu] = bothBodies(
                shader, [&] { return read(*Effect::blurPrototype().blur(upload(picture), 7, aspect, mode)); });
            expectPicture(cpu, gpu, kTolerance);
          }
        }
      }
    }
  }
  Effect::blurPrototype().common->path = Path::Automatic;
}

// Box passes wait for their target's use and then run as one chain; what
// is drawn into their images meanwhile must not reach them, and an image
// between two of them still reads as drawn.
TEST_F(CpuPathTest, WaitingBoxPassesKeepTheOrderOfDrawing) {
  namespace Passes = Effect::Passes;
  struct Constant {
    std::int32_t width, height, range;
    float divide;
  };
  Media::PixelShader vertical, horizontal;
  Passes::load(vertical, "blur_vertical_zero");
  Passes::load(horizontal, "blur_horizontal_clamp");
  const auto constant = Passes::makeConstant<Constant>();
  Passes::upload(constant, Constant{29, 21, 3, 1.0f / 7});
  const auto [cpu, gpu] = bothBodies("blur_vertical_zero", [&] {
    const auto lock = Passes::lock();
    auto source = upload(colourEdge(29, 21));
    auto once = Passes::drawNew(vertical, *source, 29, 21, &constant);
    auto twice = Passes::drawNew(horizontal, *once, 29, 21, &constant);
    auto thrice = Passes::drawNew(vertical, *twice, 29, 21, &constant);
    Passes::solidColor(*source, {1, 0, 0, 1}, 3);
    std::vector<Picture> drawn{read(*thrice), read(*once)};
    Passes::solidColor(*twice, {0, 0, 1, 0.5f}, 0);
    drawn.push_back(read(*twice));
    auto fromRed = Passes::drawNew(horizontal, *source, 29, 21, &constant);
    drawn.push_back(read(*fromRed));
    return drawn;
  });
  expectPictures(cpu, gpu);
}

// Chains of box passes too long, or of radii too wide, for one reader's
// rows to stay within its bound run in pieces, or pass by pass: the image
// is the box passes' all the same.
TEST_F(CpuPathTest, ChainsTooLongToRunAsOneRunInPieces) {
  struct Case {
    const char* name;
    int blurs;
    std::int32_t range;
    Mode mode;
  };
  for (const Case& c : {Case{"eight wide blurs", 8, 120, Mode::KeepClamp}, Case{"one wider", 1, 1000, Mode::KeepTransparent},
                        Case{"seventeen growing", 17, 3, Mode::Expand}}) {
    SCOPED_TRACE(c.name);
    Picture expected = colourEdge(301, 60);
    auto image = upload(expected);
    for (int i = 0; i < c.blurs; ++i) {
      image = Effect::blurPrototype().blur(std::move(image), c.range, 0, c.mode);
      expected = referenceBlur(expected, c.range, c.range, c.mode);
    }
    expectPicture(read(*image), expected, kTolerance);
  }
}

// The chains above drawn again with the budget full: their images come
// back from those the device keeps for reuse, but what the chained passes'
// readers keep finds no room. They run as one all the same, on one thread,
// and give the bytes they give with room.
TEST_F(CpuPathTest, AChainGivesTheSameBytesWithTheBudgetFreeOrFull) {
  struct Case {
    const char* name;
    int blurs;
    std::int32_t range;
    Mode mode;
  };
  for (const Case& c : {Case{"eight wide blurs", 8, 120, Mode::KeepClamp}, Case{"seventeen growing", 17, 3, Mode::Expand}}) {
    SCOPED_TRACE(c.name);
    const auto blurred = [&] {
      auto image = upload(colourEdge(301, 60));
      for (int i = 0; i < c.blurs; ++i) image = Effect::blurPrototype().blur(std::move(image), c.range, 0, c.mode);
      return read(*image);
    };
    const Picture withRoom = blurred();
    Picture full;
    {
      const Media::MemoryBudget::RefusableImages refusable;
      System::MemoryBudget::setLimit(Media::MemoryBudget::getUsed());
      full = blurred();
      System::MemoryBudget::setLimit(0);
    }
    ASSERT_EQ(full.rgba.size(), withRoom.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < full.rgba.size(); ++i) differing += full.rgba[i] != withRoom.rgba[i];
    EXPECT_EQ(differing, 0u) << "of " << full.rgba.size() << " values";
  }
}

// Blurs whose box passes wait, read inside a render that an edit asked to
// give way: the chain that render recorded gives way part-way, while the
// chain recorded before it, by work that gives way to no one (a picture a
// cache may keep), runs whole, and reads as blurred.
TEST_F(CpuPathTest, WaitingPassesGiveWayOnlyForTheWorkThatRecordedThem) {
  const Picture picture = colourEdge(301, 60);
  auto others = Effect::blurPrototype().blur(upload(picture), 7, 0, Mode::Expand);
  Platform::Gpu::Context& context = *Media::Direct3DService::Get()->context;
  context.resetPassCounts();
  const auto render = std::make_shared<System::CodeBudget>(true);
  const System::CodeBudgetScope inside(render);
  auto own = Effect::blurPrototype().blur(upload(picture), 7, 0, Mode::Expand);
  render->interrupt();
  read(*own);
  EXPECT_GE(context.passCounts()["blur_vertical_expand"].gaveWay, 1u) << "the render's own chain ran whole";
  context.resetPassCounts();
  expectPicture(read(*others), referenceBlur(picture, 7, 7, Mode::Expand), kTolerance);
  EXPECT_EQ(context.passCounts()["blur_vertical_expand"].gaveWay, 0u);
}

// A blurred or copied picture that waits to be made is drawn straight from
// the passes that make it (or from the copy's source); it still reads as
// made afterwards, and a later change of its source does not reach it.
TEST_F(CpuPathTest, WaitingPicturesDrawnStraightIntoTheFrame) {
  // Wider and taller than a tile of the frame; partly outside it.
  const Picture image = checkerboard(300, 150);
  const Picture below = makePicture(290, 140, [](std::int32_t x, std::int32_t y) {
    const float a = (x + y) % 5 == 0 ? 0.0f : 0.2f + 0.004f * static_cast<float>(x % 150);
    return Rgba4{a * 0.3f, a * 0.9f, a * 0.5f, a};
  });
  for (const std::string& unit : Kernels::simdUnits()) {
    const Kernels::SimdUnit only(unit);
    for (const Effect::OutputView& view : {at(0, 0, 1), at(-7, 3, 0.45f), at(40, -15, 0.8f)}) {
      SCOPED_TRACE(testing::Message() << unit << " " << view.x << "," << view.y << " alpha " << view.alpha);
      std::uint64_t streamed = 0;
      const auto [cpu, gpu] = bothBodies("object_uv_plain", [&] {
        Platform::Gpu::Context& context = *Media::Direct3DService::Get()->context;
        auto target = upload(below);
        auto source = upload(image);
        auto blurred = Effect::blurPrototype().blur(source->clone(), 5, 0, Mode::Expand);
        auto copy = source->clone();
        Effect::OutputShaderEffect().drawToBuffer(view, *target, *blurred, nullptr);
        Effect::OutputShaderEffect().drawToBuffer(view, *target, *copy, nullptr);
        Effect::Passes::solidColor(*source, {1, 0, 0, 1}, 0);
        std::vector<Picture> drawn{read(*target), read(*blurred), read(*copy)};
        streamed += context.passCounts()["object_uv_plain"].streamed;
        return drawn;
      });
      EXPECT_GT(streamed, 0u) << "no draw took its picture from the waiting passes";
      expectPictures(cpu, gpu);
    }
  }
}

// Draws on one frame wait and then run together, with the clear before
// them; each draws what it read when it was drawn: the frame drawn
// elsewhere shows the layers before it, and a picture overwritten after its
// draw shows its old pixels there and its new ones in the draws after.
TEST_F(CpuPathTest, DrawsWaitingOnOneFrameKeepTheOrderOfDrawing) {
  const Picture frameBelow = makePicture(290, 36, [](std::int32_t x, std::int32_t y) {
    const float a = (x * 3 + y) % 7 == 0 ? 0.0f : 0.5f;
    return Rgba4{a * 0.2f, a * 0.4f, a, a};
  });
  const auto [cpu, gpu] = bothBodies("object_uv_plain", [&] {
    auto frame = upload(frameBelow);
    auto other = upload(frameBelow);
    auto picture = upload(checkerboard(280, 30));
    auto blurred = Effect::blurPrototype().blur(upload(colourEdge(270, 20)), 4, 0, Mode::Expand);
    Effect::OutputShaderEffect draw;
    draw.drawToBuffer(at(0, 0, 0.7f), *frame, *picture, nullptr);
    draw.drawToBuffer(at(5, -3, 0.5f), *frame, *blurred, nullptr);
    Effect::Passes::solidColor(*picture, {1, 0, 0, 1}, 0);
    draw.drawToBuffer(at(-4, 2, 1), *other, *frame, nullptr);
    draw.drawToBuffer(at(3, 3, 0.6f), *frame, *picture, nullptr);
    draw.drawToBuffer(at(0, 1, 0.5f), *frame, *blurred, nullptr);
    // Cleared, then drawn from a picture first or from waiting passes
    // first; cleared and read as it is.
    std::vector<Picture> drawn{read(*frame), read(*other)};
    const Platform::D2d::ColorF grey{0.2f, 0.3f, 0.4f, 0.5f};
    for (bool passesFirst : {false, true}) {
      auto cleared = upload(frameBelow);
      Media::clearImage(*cleared, grey);
      Media::ResourceBuffer* layers[] = {picture.get(), blurred.get()};
      if (passesFirst) std::swap(layers[0], layers[1]);
      draw.drawToBuffer(at(2, 0, 0.8f), *cleared, *layers[0], nullptr);
      draw.drawToBuffer(at(-3, 1, 0.6f), *cleared, *layers[1], nullptr);
      drawn.push_back(read(*cleared));
    }
    Media::clearImage(*other, grey);
    drawn.push_back(read(*other));
    return drawn;
  });
  expectPictures(cpu, gpu);
}

TEST_F(CpuPathTest, ObjectDrawsGiveTheShadersImage) {
  struct Case {
    const char* name;
    Effect::OutputView view;
  };
  const auto placed = [](float x, float y, float scale, float rz, float rx, float ry) {
    Effect::OutputView v;
    v.x = x, v.y = y, v.scaleX = v.scaleY = scale, v.rotationZ = rz, v.rotationX = rx, v.rotationY = ry;
    return v;
  };
  std::vector<Case> cases = {
      {"whole pixels", placed(3, -2, 1, 0, 0, 0)},        {"half pixels", placed(0.5f, 0.25f, 1, 0, 0, 0)},
      {"shrunk", placed(1, 0, 0.37f, 0, 0, 0)},           {"grown", placed(0, 1, 2.6f, 0, 0, 0)},
      {"turned", placed(-1, 2, 1.3f, 33, 0, 0)},          {"tilted about x", placed(0, 0, 1, 0, 50, 0)},
      {"tilted about y", placed(2, 0, 0.8f, 10, 0, -35)}, {"translucent", placed(0, 0, 1, 15, 0, 0)},
  };
  cases.back().view.alpha = 0.4f;
  for (std::int32_t mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23}) {
    Effect::OutputView v = placed(1.5f, 0, 0.9f, 20, 0, 0);
    v.blend = mode;
    cases.push_back({"blend", v});
  }
  for (std::size_t entry : {1, 2, 3, 5}) {  // clamp, wrap, mirror, nearest
    Effect::OutputView v = placed(0.3f, 0.6f, 1.7f, 40, 0, 0);
    v.sampler = samplers().get(entry).get();
    cases.push_back({"sampler", v});
  }
  const Picture image = checkerboard(23, 17);
  const Picture below = makePicture(48, 40, [](std::int32_t x, std::int32_t y) {
    const float a = (x + y) % 5 == 0 ? 0.0f : 0.2f + 0.02f * static_cast<float>(x % 30);
    return Rgba4{a * 0.3f, a * 0.9f, a * 0.5f, a};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " blend " << c.view.blend);
    const auto [cpu, gpu] = bothBodies("object_uv_plain", [&] {
      auto target = upload(below);
      auto source = upload(image);
      Effect::OutputShaderEffect().drawToBuffer(c.view, *target, *source, nullptr);
      return read(*target);
    });
    expectPicture(cpu, gpu, kTolerance);
  }
}

// A picture wider than the frame, as a blur leaves it, moved by whole
// pixels: its coordinates, made from single floats, miss the texel centres
// by a ten-thousandth of a texel, which the device's sub-texel precision
// does not see. Each pixel shows its texel alone: exactly on the CPU, and
// within the device's precision there.
TEST_F(CpuPathTest, APictureMovedByWholePixelsShowsItsTexelsAlone) {
  const Picture image = distinctTexels(1938, 12);
  const Picture clear = makePicture(1920, 8, [](std::int32_t, std::int32_t) { return Rgba4{0, 0, 0, 0}; });
  // The picture covers the frame at every move: its corner lands at
  // (-9 + x, -2 + y).
  for (const auto& [x, y] : {std::pair{0, 0}, {8, 1}, {-7, -2}, {3, 2}, {9, -1}, {-9, 1}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const auto [cpu, gpu] = bothBodies("object_uv_plain", [&] {
      auto target = upload(clear);
      auto source = upload(image);
      Effect::OutputShaderEffect().drawToBuffer(at(static_cast<float>(x), static_cast<float>(y), 1), *target,
                                                *source, nullptr);
      return read(*target);
    });
    int misses = 0;
    for (std::int32_t py = 0; py < clear.height; ++py)
      for (std::int32_t px = 0; px < clear.width; ++px) {
        countTexelMiss(cpu, gpu, px, py, image.at(px + 9 - x, py + 2 - y), misses);
      }
    EXPECT_EQ(misses, 0);
  }
}

// A filter whose shader is compiled at run time: it has no CPU body.
class InvertFilter : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"invert filter";
  InvertFilter() : EffectBase(kName, Effect::kFilter, Effect::kVideo) {}
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<InvertFilter>(); }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    if (!shader.shader) {
      shader.compile("invert", R"(
Texture2D<float4> source : register(t0);
float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  return float4(c.a - c.rgb, c.a);
})",
                     "main");
    }
    auto out = std::make_unique<Media::ResourceBuffer>(image->width, image->height);
    shader.drawInput(*out, *image);
    return out;
  }

 private:
  // The filter's own, so that it goes with the scene, before the device
  // service that made it.
  Media::PixelShader shader;
};

class CpuPathFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    resetScene(160, 120);
  }

  // Translucent pictures, blurred, one turned; the first layer's object.
  std::shared_ptr<Edit::Object> blurredLayers() {
    std::shared_ptr<Edit::Object> first;
    for (std::int32_t layer = 0; layer < 3; ++layer) {
      // The first wider than a strip of the chained passes.
      const Picture picture = makePicture(150 - 40 * layer, 70, [&](std::int32_t x, std::int32_t y) {
        const float a = 0.3f + 0.2f * static_cast<float>(layer) + ((x / 7 + y / 5) % 2 ? 0.2f : 0.0f);
        return Rgba4{a * 0.9f, a * (0.2f + 0.3f * static_cast<float>(layer)), a * 0.4f, a};
      });
      auto object = addPicture(picture, layer);
      auto blur = Effect::EffectService::Get()->createEffect(Effect::BokashiFilter::kName);
      setNumber(*blur, L"範囲", 4 + 3 * layer);
      // The chain: input, output, then the filters.
      if (layer == 1) setNumber(*object->effects.at(1), L"Z軸回転", 21);
      object->effects.push_back(blur);
      if (layer == 0) first = object;
    }
    return first;
  }
};

TEST_F(CpuPathFrameTest, AFramesBytesAreTheSameOnOneThreadAndOnEight) {
  blurredLayers();
  Picture one, eight;
  {
    Kernels::ThreadLimit limit(1);
    one = render();
  }
  {
    Kernels::ThreadLimit limit(8);
    eight = render();
  }
  ASSERT_EQ(one.rgba.size(), eight.rgba.size());
  EXPECT_EQ(one.rgba, eight.rgba);
  float sum = 0;
  for (float v : one.rgba) sum += v;
  EXPECT_GT(sum, 100);  // something was drawn
}

// A picture turned by quarter and half turns, or over, by the standard
// drawing: not a copy of its rows, so each pixel is sampled, at texture
// coordinates that, made from the single floats of its corners, miss the
// texel centres by a ten-thousandth of a texel, which a device's 8 bits of
// sub-texel precision do not see. Each pixel shows its texel alone: exactly
// on the CPU, and within the device's precision there.
TEST_F(CpuPathFrameTest, APictureTurnedByQuarterTurnsShowsItsTexelsAlone) {
  constexpr std::int32_t kWidth = 640, kHeight = 360, kPictureWidth = 320, kPictureHeight = 180;
  const Picture image = distinctTexels(kPictureWidth, kPictureHeight);
  // The turn's item and value, and where it takes a pixel: the offset from
  // the picture's centre to the texel's is `toTexel` times the offset from
  // the frame's centre to the pixel's.
  const struct {
    const char* name;
    const wchar_t* item;
    double degrees;
    std::int32_t toTexel[2][2];
  } turns[] = {
      {"a quarter turn", L"Z軸回転", 90, {{0, 1}, {-1, 0}}},
      {"a half turn", L"Z軸回転", 180, {{-1, 0}, {0, -1}}},
      {"a quarter turn back", L"Z軸回転", -90, {{0, -1}, {1, 0}}},
      {"turned over top to bottom", L"X軸回転", 180, {{1, 0}, {0, -1}}},
      {"turned over side to side", L"Y軸回転", 180, {{-1, 0}, {0, 1}}},
  };
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.name);
    resetScene(kWidth, kHeight);
    setNumber(*addPicture(image, 0)->effects.at(1), turn.item, turn.degrees);
    const auto [cpu, gpu] = bothBodies("object_uv_plain", [&] { return render(); });
    ASSERT_EQ(cpu.rgba.size(), gpu.rgba.size());
    int shown = 0, misses = 0;
    for (std::int32_t py = 0; py < kHeight; ++py)
      for (std::int32_t px = 0; px < kWidth; ++px) {
        // In half pixels from the centres: odd, so the sums below halve exactly.
        const std::int32_t fx = 2 * px + 1 - kWidth, fy = 2 * py + 1 - kHeight;
        const std::int32_t tx = (turn.toTexel[0][0] * fx + turn.toTexel[0][1] * fy + kPictureWidth - 1) / 2,
                           ty = (turn.toTexel[1][0] * fx + turn.toTexel[1][1] * fy + kPictureHeight - 1) / 2;
        if (tx < 0 || ty < 0 || tx >= kPictureWidth || ty >= kPictureHeight) continue;
        ++shown;
        countTexelMiss(cpu, gpu, px, py, image.at(tx, ty), misses);
      }
    EXPECT_EQ(shown, kPictureWidth * kPictureHeight);
    EXPECT_EQ(misses, 0);
  }
}

TEST_F(CpuPathFrameTest, APassWithoutACpuBodyRunsOnTheDeviceAmidTheOthers) {
  auto first = blurredLayers();
  first->effects.push_back(std::make_shared<InvertFilter>());
  const auto [cpu, gpu] = [&] {
    Platform::Gpu::Context& context = *Media::Direct3DService::Get()->context;
    context.resetPassCounts();
    Picture mixed = render();
    auto counts = context.passCounts();
    EXPECT_GT(counts[""].device, 0u);  // the run-time shader
    EXPECT_GT(counts["blur_vertical_expand"].host, 0u);
    EXPECT_GT(counts["object_uv_plain"].host, 0u);
    Media::Direct3DService::Get()->device->setHostKernels(false);
    Picture device = render();
    Media::Direct3DService::Get()->device->setHostKernels(true);
    return std::pair{std::move(mixed), std::move(device)};
  }();
  ASSERT_EQ(cpu.rgba.size(), gpu.rgba.size());
  std::size_t misses = 0;
  for (std::size_t i = 0; i < cpu.rgba.size(); ++i) misses += std::fabs(cpu.rgba[i] - gpu.rgba[i]) > kTolerance;
  EXPECT_EQ(misses, 0u);
}

}  // namespace
}  // namespace EffectsTesting
