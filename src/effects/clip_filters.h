#pragma once
// The clipping filters and the mask: the crop by four edges (with its edge
// anchors), the line and fan clips, which also draw the straight and clock
// wipes of the transition masks (applyClip on the registered prototypes),
// and the mask by the luminance of a figure, image, buffer or scene. All
// draw on the render thread that drives the immediate context.
#include <cstdint>
#include <memory>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

// The crop's anchors sit at the midpoints of the image's edges; dragging
// one moves its edge.
class ClipFilter final : public BuiltinEffectBase<ClipFilter, AnchorEffectBase> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kClipFilter;
  ClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}

  // The flag bit of each edge's anchor.
  static constexpr std::uint32_t kLeftEdge = 0x100, kTopEdge = 0x200, kRightEdge = 0x400, kBottomEdge = 0x800;

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // Only drags are answered.
  bool anchorEvent(Anchor::AnchorEvent& event, std::uint32_t modifiers) override;
  void drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                   std::int32_t height) override;
  void applyAnchorDrag(Anchor::AnchorEvent& event) override;
  Anchor::Vector4 getAnchorPosition(Render::RenderObject& context, double position) override;

  EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
  EffectItemCheck recenter{items, L"中心の位置を変更", false};
};

class LineClipFilter final : public BuiltinEffectBase<LineClipFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLineClipFilter;
  LineClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") { anchorGroup = &group; }

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader edge;
    Media::PixelShader band;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // Keeps the image on the side of the line through the centre (pixels
  // from the image centre) that the angle (degrees; 0: above) points to,
  // or a band of `width` pixels along it (a negative width removes the
  // band), with an edge blur + 1 pixels wide. In place.
  void applyClip(Media::ResourceBuffer& image, float angle, std::int32_t width, float centerX, float centerY,
                 std::int32_t blur);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&centerX, &centerY}, true};
  EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemNumber width{items, L"幅", 0, -2000, 2000, 1};
};

class AngleClipFilter final : public BuiltinEffectBase<AngleClipFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAngleClipFilter;
  AngleClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") { anchorGroup = &group; }

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader narrow;
    Media::PixelShader wide;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // Removes the fan with its apex at the centre (pixels from the image
  // centre) from the base angle (degrees; 0 points left) clockwise through
  // the range, or centred on the base; edges blur + 1 pixels wide. A range
  // of 360 or more clears the image. In place.
  void applyClip(Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX, float centerY,
                 std::int32_t blur, bool centerOnBase);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&centerX, &centerY}, true};
  EffectItemNumber baseAngle{items, L"基準角", 0, -3600, 3600, 0.01};
  EffectItemNumber rangeAngle{items, L"範囲角", 90, -360, 360, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemCheck centerOnBase{items, L"基準角を中央にする", false};
};

class MaskFilter final : public BuiltinEffectBase<MaskFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaskFilter;
  MaskFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") { anchorGroup = &group; }

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader mask;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };

  void prepareVideo(Render::RenderObject& context) override;
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  std::shared_ptr<CommonResource> common;

  EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
  EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&x, &y}, true};
  EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 0, 0, 1000, 1};
  EffectItemMaskSelect mask{items, L"マスクの種類", &fitToScene};
  EffectItemCheck fitToScene{items, L"シーンの長さを合わせる", false};
  EffectItemCheck invert{items, L"マスクの反転", false};
  EffectItemCheck fitToImage{items, L"元のサイズに合わせる", false};
};

}  // namespace Effect
