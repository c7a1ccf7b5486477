#pragma once
// The blur, and the blur routine the other effects share: two box passes
// per axis (a triangular kernel), either growing the image by the radius
// or keeping its size with transparent or repeated edges. The routine runs
// on the registered prototype (blurPrototype), whose common resource holds
// the shaders and the constant buffer, on the render thread that drives
// the immediate context; it holds the context for its passes.
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"
#include "media/shader.h"

namespace Effect {

class BokashiFilter final : public BuiltinEffectBase<BokashiFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokashiFilter;
  BokashiFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  enum class BlurMode : std::uint8_t { Expand = 0, KeepTransparent = 1, KeepClamp = 2 };
  // How the passes of one blur run: by the radius rule, or forced (tests
  // and measurements).
  enum class BlurPath : std::uint8_t { Automatic, Pixel, Compute };

  struct CommonResource : DeviceResource {
    CommonResource();
    // By mode, then vertical (0) and horizontal (1).
    Media::PixelShader pixel[3][2];
    Media::ComputeShader compute[3][2];
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
    BlurPath path = BlurPath::Automatic;
    bool softwareDevice = false;
    bool takesCompute(std::int32_t radiusSum) const {
      return path == BlurPath::Automatic ? usesCompute(radiusSum, softwareDevice) : path == BlurPath::Compute;
    }
  };
  struct Constant {
    std::int32_t width;  // of the pass's output
    std::int32_t height;
    std::int32_t range;
    float divide;
  };

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  // The image blurred with the radius; aspect in -1 ... 1 shortens the
  // vertical (positive) or horizontal (negative) radius. Expand grows the
  // image by the radii on every side; the other modes keep its size.
  std::unique_ptr<Media::ResourceBuffer> blur(std::unique_ptr<Media::ResourceBuffer> image, std::int32_t range,
                                              float aspect, BlurMode mode);
  // One expanding box pass per axis with radius r: the image grows by r.
  std::unique_ptr<Media::ResourceBuffer> blurExpandOnce(std::unique_ptr<Media::ResourceBuffer> image,
                                                        std::int32_t radius);

  // Whether radii of rx + ry pixels take the compute path. A pixel pass
  // costs 2r + 1 loads per pixel, a compute pass two; on a GPU the pixel
  // passes win up to 200, on the software device (measured at 1920 x 1080)
  // from about 20 the compute passes are faster.
  static bool usesCompute(std::int32_t radiusSum, bool softwareDevice) {
    return radiusSum >= (softwareDevice ? 24 : 200);
  }

  std::shared_ptr<CommonResource> common;

  EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber light{items, L"光の強さ", 0, 0, 60, 0.1};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};

 private:
  enum Axis : std::uint8_t { kVertical = 0, kHorizontal = 1 };
  std::unique_ptr<Media::ResourceBuffer> pass(std::unique_ptr<Media::ResourceBuffer> source, std::int32_t r,
                                              Axis axis, BlurMode mode, bool compute);
};

// The registered "ぼかし" prototype; "default effect not found" when there
// is none.
BokashiFilter& blurPrototype();
// The horizontal and vertical radii of a range with an aspect in -1 ... 1.
struct BlurRadii {
  std::int32_t x;
  std::int32_t y;
};
BlurRadii blurRadii(std::int32_t range, float aspect);

}  // namespace Effect
