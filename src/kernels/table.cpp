// Which built-in shader has which kernel. The pixel and line (compute)
// forms of a pass share one body.
#include <array>

#include "kernels/blur.h"
#include "kernels/camera_passes.h"
#include "kernels/colour_filters.h"
#include "kernels/composites.h"
#include "kernels/conversions.h"
#include "kernels/filter_kernels.h"
#include "kernels/filters_2d.h"
#include "kernels/object_draw.h"
#include "kernels/pixel_ops.h"
#include "kernels/registry.h"
#include "kernels/resampling.h"

namespace Kernels {

std::span<const Entry> entries() {
  static const std::array kEntries = {
      Entry{"blur_vertical_expand", &blurVerticalExpand()},
      Entry{"blur_vertical_expand_line", &blurVerticalExpand()},
      Entry{"blur_horizontal_expand", &blurHorizontalExpand()},
      Entry{"blur_horizontal_expand_line", &blurHorizontalExpand()},
      Entry{"blur_vertical_zero", &blurVerticalZero()},
      Entry{"blur_vertical_zero_line", &blurVerticalZero()},
      Entry{"blur_horizontal_zero", &blurHorizontalZero()},
      Entry{"blur_horizontal_zero_line", &blurHorizontalZero()},
      Entry{"blur_vertical_clamp", &blurVerticalClamp()},
      Entry{"blur_vertical_clamp_line", &blurVerticalClamp()},
      Entry{"blur_horizontal_clamp", &blurHorizontalClamp()},
      Entry{"blur_horizontal_clamp_line", &blurHorizontalClamp()},
      Entry{"object_uv_plain", &objectTextured()},
      Entry{"object_color_plain", &objectColoured()},
      // Drawing under a camera: the depth merge and the lights.
      Entry{"object_uv_depth", &objectTexturedDepth()},
      Entry{"object_color_depth", &objectColouredDepth()},
      Entry{"object_uv_lighting", &objectTexturedLighting()},
      Entry{"object_color_lighting", &objectColouredLighting()},
      Entry{"lighting_pass", &lightingPass()},
      // Colour filters and keys.
      Entry{"color_correction", &colorCorrection()},
      Entry{"color_shift", &colorShift()},
      Entry{"monochrome", &monochrome()},
      Entry{"gradation", &gradation()},
      Entry{"invert_luminance_hue", &invertLuminanceHue()},
      Entry{"invert_flip", &invertFlip()},
      Entry{"saturate", &saturatePass()},
      Entry{"luminance_mask", &luminanceMask()},
      Entry{"color_change", &colorChange()},
      Entry{"color_change_erode", &colorChangeErode()},
      Entry{"color_key_mask", &colorKeyMask()},
      Entry{"color_key_erode", &colorKeyErode()},
      Entry{"chroma_key_map", &chromaKeyMap()},
      Entry{"chroma_key_combine", &chromaKeyCombine()},
      Entry{"chroma_key_combine_erode", &chromaKeyCombineErode()},
      Entry{"luminance_key", &luminanceKey()},
      // Filters built on the blur, and the other image filters.
      Entry{"light_horizontal", &lightHorizontal()},
      Entry{"light_horizontal_expand", &lightHorizontalExpand()},
      Entry{"light_vertical_alpha", &lightVerticalAlpha()},
      Entry{"light_vertical_expand_alpha", &lightVerticalExpandAlpha()},
      Entry{"light_vertical_inverse_alpha", &lightVerticalInverseAlpha()},
      Entry{"border_blur_horizontal", &borderBlurHorizontal()},
      Entry{"border_blur_vertical", &borderBlurVertical()},
      Entry{"border_blur_fade", &borderBlurFade()},
      Entry{"border_blur_combine", &borderBlurCombine()},
      Entry{"extract_light", &extractLight()},
      Entry{"diffusion", &diffusion()},
      Entry{"glow_ray", &glowRay()},
      Entry{"direction_blur", &directionBlur()},
      Entry{"border_direct_color", &borderDirectColor()},
      Entry{"border_direct_pattern", &borderDirectPattern()},
      Entry{"border_sampled_color", &borderSampledColor()},
      Entry{"border_sampled_pattern", &borderSampledPattern()},
      Entry{"bevel", &bevel()},
      Entry{"edge_alpha", &edgeAlpha()},
      Entry{"edge_color", &edgeColor()},
      Entry{"edge_luminance", &edgeLuminance()},
      Entry{"sharpen", &sharpen()},
      Entry{"noise", &noise()},
      Entry{"noise_reduction", &noiseReduction()},
      Entry{"mosaic_block", &mosaicBlock()},
      Entry{"deinterlace", &deinterlace()},
      Entry{"radial_blur", &radialBlur()},
      // One texel per pixel: conversions, copies, fills.
      Entry{"yuv_to_rgb", &yuvToRgbPass()},
      Entry{"rgb_to_yuv", &rgbToYuvPass()},
      Entry{"premultiply", &premultiplyPass()},
      Entry{"unpremultiply", &unpremultiplyPass()},
      Entry{"opaque", &opaquePass()},
      Entry{"copy", &copyPass()},
      Entry{"copy_alpha", &copyAlphaPass()},
      Entry{"copy_offset", &copyOffsetPass()},
      Entry{"copy_offset_alpha", &copyOffsetAlphaPass()},
      Entry{"copy_offset_clamp", &copyOffsetClampPass()},
      Entry{"clamp_premultiplied", &clampPremultipliedPass()},
      Entry{"invert_alpha", &invertAlphaPass()},
      Entry{"exp_encode", &expEncodePass()},
      Entry{"log_decode", &logDecodePass()},
      Entry{"solid_color", &solidColorPass()},
      Entry{"solid_white", &solidWhitePass()},
      Entry{"mask_color", &maskColorPass()},
      // Composites against the frame, masks.
      Entry{"blend_compose", &blendComposePass()},
      Entry{"blend_compose_offset", &blendComposeOffsetPass()},
      Entry{"copy_pair", &copyPairPass()},
      Entry{"part_mask", &partMaskPass()},
      Entry{"mask_luminance", &maskLuminancePass()},
      // Grids of texels per pixel.
      Entry{"resize", &resizePass()},
      Entry{"sample_uv", &sampleUvPass()},
      Entry{"shrink_horizontal", &shrinkHorizontalPass()},
      Entry{"shrink_vertical", &shrinkVerticalPass()},
      Entry{"box_sum_horizontal", &boxSumHorizontalPass()},
      Entry{"box_sum_vertical", &boxSumVerticalPass()},
      // The scripts' single pixels.
      Entry{"put_pixel", &putPixelPass()},
      Entry{"copy_pixel", &copyPixelPass()},
      Entry{"copy_pixel_within", &copyPixelWithinPass()},
      // The 2-D filters that cut, move or redraw the image.
      Entry{"line_clip_edge", &lineClipEdge()},
      Entry{"line_clip_band", &lineClipBand()},
      Entry{"angle_clip_narrow", &angleClipNarrow()},
      Entry{"angle_clip_wide", &angleClipWide()},
      Entry{"displacement_move", &displacementMove()},
      Entry{"displacement_rotate", &displacementRotate()},
      Entry{"ripple", &ripple()},
      Entry{"polar", &polar()},
      Entry{"raster_horizontal", &rasterHorizontal()},
      Entry{"raster_horizontal_random", &rasterHorizontalRandom()},
      Entry{"raster_vertical", &rasterVertical()},
      Entry{"raster_vertical_random", &rasterVerticalRandom()},
      Entry{"scene_change_offset", &sceneChangeOffset()},
      Entry{"scene_change_slice", &sceneChangeSlice()},
      Entry{"scene_change_random_line", &sceneChangeRandomLine()},
      Entry{"wave_bars", &waveBars()},
      Entry{"wave_mirror_bars", &waveMirrorBars()},
      Entry{"wave_line", &waveLine()},
      Entry{"bokeh_gather_zero", &bokehGatherZero()},
      Entry{"bokeh_gather_clamp", &bokehGatherClamp()},
      Entry{"bokeh_gather_sampled", &bokehGatherSampled()},
      Entry{"transparent_composite", &transparentComposite()},
  };
  return kEntries;
}

}  // namespace Kernels
