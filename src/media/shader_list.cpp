#include "media/shader_list.h"

#include "system/exception.h"

namespace Resource {
namespace {

template <typename Shader>
void load(Shader& shader, const char* name) {
  shader.loadBuiltin(name);
}

}  // namespace

const std::shared_ptr<Platform::Gpu::Buffer>& ShaderList::Constant16::upload() {
  Media::Direct3DService::Get()->context->updateSubresource(*buffer, nullptr, data, 0, 0);
  return buffer;
}

ShaderList::ShaderList() {
  static const float kQuadPos[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  // The texture's top row maps to the top of the target.
  static const float kQuadPosUv[4][7] = {
      {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}};
  Media::VertexBufferCommon::create(quadPos, kQuadPos, 4, sizeof kQuadPos[0]);
  Media::VertexBufferCommon::create(quadPosUv, kQuadPosUv, 4, sizeof kQuadPosUv[0]);
  Media::ConstantBufferCommon::create(&constant16.buffer, nullptr, sizeof constant16.data);
  Media::ConstantBufferCommon::create(&pixelConstant, nullptr, sizeof(PutPixelConstant));
  quadUv.cpuCopy.assign(4 * 28, 0);
  quadUv.stride = 28;
  quadUvNormal.cpuCopy.assign(4 * 40, 0);
  quadUvNormal.stride = 40;
  Media::ConstantBufferCommon::create(&objectConstant, nullptr, sizeof(ObjectConstant));
  Media::ConstantBufferCommon::create(&lightConstant, nullptr, (sizeof(LightConstant) + 15) / 16 * 16);

  load(objectUvPlainVertex, "object_uv_plain_vertex");
  load(objectUvPlain, "object_uv_plain");
  load(objectUvDepthVertex, "object_uv_depth_vertex");
  load(objectUvDepth, "object_uv_depth");
  load(objectUvLightingVertex, "object_uv_lighting_vertex");
  load(objectUvLighting, "object_uv_lighting");
  load(objectColorPlainVertex, "object_color_plain_vertex");
  load(objectColorPlain, "object_color_plain");
  load(objectColorDepthVertex, "object_color_depth_vertex");
  load(objectColorDepth, "object_color_depth");
  load(objectColorLightingVertex, "object_color_lighting_vertex");
  load(objectColorLighting, "object_color_lighting");
  load(lightingPassVertex, "lighting_pass_vertex");
  load(lightingPass, "lighting_pass");
  load(transparentComposite, "transparent_composite");

  load(yuvToRgb, "yuv_to_rgb");
  load(rgbToYuv, "rgb_to_yuv");
  load(copy, "copy");
  load(solidColor, "solid_color");
  load(solidWhite, "solid_white");
  load(copyOffset, "copy_offset");
  load(copyOffsetClamp, "copy_offset_clamp");
  load(copyPair, "copy_pair");
  load(maskColor, "mask_color");
  load(copyAlpha, "copy_alpha");
  load(copyOffsetAlpha, "copy_offset_alpha");
  load(sampleUv, "sample_uv");
  load(premultiply, "premultiply");
  load(unpremultiply, "unpremultiply");
  load(opaque, "opaque");
  load(clampPremultiplied, "clamp_premultiplied");
  load(saturate, "saturate");
  load(shrinkHorizontal, "shrink_horizontal");
  load(shrinkVertical, "shrink_vertical");
  load(resize, "resize");
  load(extractLight, "extract_light");
  load(expEncode, "exp_encode");
  load(logDecode, "log_decode");
  load(luminanceMask, "luminance_mask");
  load(blendCompose, "blend_compose");
  load(blendComposeOffset, "blend_compose_offset");
  load(quadPosVertexShader, "quad_pos");
  load(quadPosUvVertexShader, "quad_pos_uv");
  load(putPixel, "put_pixel");
  load(copyPixelWithin, "copy_pixel_within");
  load(copyPixel, "copy_pixel");
}

}  // namespace Resource
