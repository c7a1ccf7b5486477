#pragma once
// The basic effects: position, scale, transparency and rotation change the
// placement that the context carries to the output and leave the image as
// it is; area expansion and invert make a new image on the GPU. The
// position filter also shows its X, Y, Z on the preview canvas, as one
// anchor for the whole object or one per section point while it moves.
#include <memory>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

// Anchors of an X, Y, Z triple that a filter adds to the object's
// position. The anchor's point is that position and its matrix takes
// positions to the canvas, so a drag changes the values by how far the
// pointer moved the object, whatever its rotation and scale.
class MoveXYZAnchorEffect : public AnchorEffectBase {
 public:
  using AnchorEffectBase::AnchorEffectBase;

  void drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                   std::int32_t height) override;
  void applyAnchorDrag(Anchor::AnchorEvent& event) override;
  void setCurrentAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t id,
                        std::uint32_t flags) override;
  void setSectionAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                        std::uint32_t flags) override;
  Anchor::Vector4 getAnchorPosition(Render::RenderObject& context, double position) override;

 private:
  struct Placed {
    Anchor::Vector4 point;  // the object's position with the values added
    Matrix4 matrix;         // from position space to clip space
  };
  // values (x, y, z) on the position the object has without them.
  Placed place(Render::RenderObject& context, const Anchor::Vector4& values);
  Anchor::Vector4 valuesAt(const Render::RenderObject& context, double position) const;
};

class BasicMove final : public BuiltinEffectBase<BasicMove, MoveXYZAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicMove;
  BasicMove() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") { anchorGroup = &group; }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
};

class BasicScale final : public BuiltinEffectBase<BasicScale> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicScale;
  BasicScale() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
  EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
  EffectItemNumber z{items, L"Z", 100, 0, 10000, 0.001};
};

class BasicAlpha final : public BuiltinEffectBase<BasicAlpha> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAlpha;
  BasicAlpha() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
};

class BasicAngle final : public BuiltinEffectBase<BasicAngle> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAngle;
  BasicAngle() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber x{items, L"X", 0, -3600, 3600, 0.01};
  EffectItemNumber y{items, L"Y", 0, -3600, 3600, 0.01};
  EffectItemNumber z{items, L"Z", 0, -3600, 3600, 0.01};
};

// Transparent (or, filled, the repeated edge) margins around the image.
// The margins are whole pixels; the drawing centre is left alone, so the
// larger image is centred on the object and unequal margins shift the
// picture by half their difference.
class BasicExpand final : public BuiltinEffectBase<BasicExpand> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicExpand;
  BasicExpand() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
  EffectItemCheck fill{items, L"塗りつぶし", false};
};

// Mirror, luminance and hue inversion, alpha inversion: one pass each, in
// that order, for the checks that are on.
class BasicInvert final : public BuiltinEffectBase<BasicInvert> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicInvert;
  BasicInvert() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // The three shaders, once per class; nothing without a device.
  void createResource() override;
  void shareResource(EffectBase& prototype) override;

  EffectItemCheck flipVertical{items, L"上下反転", false};
  EffectItemCheck flipHorizontal{items, L"左右反転", false};
  EffectItemCheck invertLuminance{items, L"輝度反転", false};
  EffectItemCheck invertHue{items, L"色相反転", false};
  EffectItemCheck invertAlpha{items, L"透明度反転", false};

  struct CommonResource {
    Media::PixelShader flip;
    Media::PixelShader luminanceHue;
    Media::PixelShader alpha;
  };
  std::shared_ptr<CommonResource> common;
};

}  // namespace Effect
