#pragma once
// The built-in shaders, the shared full-target quads and the shared
// constant buffers.
#include <cstdint>
#include <cstring>
#include <memory>

#include "media/shader.h"
#include "media/vertex_buffer.h"

namespace Resource {

class ShaderList {
 public:
  ShaderList();
  ShaderList(const ShaderList&) = delete;
  ShaderList& operator=(const ShaderList&) = delete;

  // A small constant buffer with its CPU copy: fill `data`, then upload and
  // bind it at b0.
  struct Constant16 {
    std::shared_ptr<Platform::Gpu::Buffer> buffer;
    std::uint8_t data[16] = {};
    template <typename T>
    void set(const T& value) {
      static_assert(sizeof(T) <= sizeof data);
      std::memset(data, 0, sizeof data);
      std::memcpy(data, &value, sizeof(T));
    }
    // UpdateSubresource from the copy; the buffer to bind.
    const std::shared_ptr<Platform::Gpu::Buffer>& upload();
  };

  // Conversion and utility passes drawn over a full-target quad.
  Media::PixelShader yuvToRgb;
  Media::PixelShader rgbToYuv;
  Media::PixelShader copy;
  Media::PixelShader solidColor;
  Media::PixelShader solidWhite;
  Media::PixelShader copyOffset;
  Media::PixelShader copyOffsetClamp;
  Media::PixelShader copyPair;
  Media::PixelShader maskColor;
  Media::PixelShader copyAlpha;
  Media::PixelShader copyOffsetAlpha;
  Media::PixelShader sampleUv;
  Media::PixelShader premultiply;
  Media::PixelShader unpremultiply;
  Media::PixelShader opaque;
  Media::PixelShader clampPremultiplied;
  Media::PixelShader saturate;
  Media::PixelShader shrinkHorizontal;
  Media::PixelShader shrinkVertical;
  Media::PixelShader resize;
  Media::PixelShader extractLight;
  Media::PixelShader expEncode;
  Media::PixelShader logDecode;
  Media::PixelShader luminanceMask;
  Media::PixelShader blendCompose;
  Media::PixelShader blendComposeOffset;

  Media::VertexShader quadPosVertexShader;
  Media::VertexShader quadPosUvVertexShader;
  Media::VertexBufferCommon quadPos;    // 4 vertices of (x, y, z)
  Media::VertexBufferCommon quadPosUv;  // 4 vertices of (x, y, z, u, v, alpha, unused)
  Constant16 constant16;

  // Object drawing: vertex lists through the plain, depth and lighting
  // pipelines.
  Media::PixelShader objectUvPlain;
  Media::PixelShader objectUvDepth;
  Media::PixelShader objectUvLighting;
  Media::PixelShader lightingPass;
  Media::PixelShader transparentComposite;
  Media::PixelShader objectColorPlain;
  Media::PixelShader objectColorDepth;
  Media::PixelShader objectColorLighting;
  Media::VertexShader objectUvPlainVertex;
  Media::VertexShader objectUvDepthVertex;
  Media::VertexShader objectUvLightingVertex;
  Media::VertexShader objectColorPlainVertex;
  Media::VertexShader objectColorDepthVertex;
  Media::VertexShader objectColorLightingVertex;
  Media::VertexShader lightingPassVertex;
  Media::VertexBufferCommon quadUv;        // one quad of 28-byte vertices, with a CPU copy
  Media::VertexBufferCommon quadUvNormal;  // one quad of 40-byte vertices, with a CPU copy
  std::shared_ptr<Platform::Gpu::Buffer> objectConstant;  // 160 bytes at b0 of both stages
  std::shared_ptr<Platform::Gpu::Buffer> lightConstant;   // LightConstant

  // Script pixel operations: one dispatch of (1, 1, 1) per pixel, 32 bytes
  // of constants at b0.
  Media::ComputeShader putPixel;
  Media::ComputeShader copyPixelWithin;
  Media::ComputeShader copyPixel;
  std::shared_ptr<Platform::Gpu::Buffer> pixelConstant;  // PutPixelConstant or CopyPixelConstant
};

// The camera light block of the lighting pass (272 bytes at b0).
struct LightConstant {
  struct Source {
    std::int32_t type;
    float pos[3];
    float col[4];
  } source[8];
  std::int32_t lightNum;
  float ambient[3];
};
static_assert(sizeof(LightConstant) == 272);

// The object drawing constants (objectConstant).
struct ObjectConstant {
  float projection[4][4];  // transposed
  float alpha;
  std::int32_t blend;
  float depthScale;  // distance per unit of the depth images: focal / 1024
  float padding0;
  float normalWorld[4][4];
  float shine;
  float padding1[3];
};
static_assert(sizeof(ObjectConstant) == 160);

// The constants of the script pixel operations (32 bytes).
struct PutPixelConstant {
  float color[4];
  std::int32_t pos[2];
  std::int32_t blend;
  std::int32_t unused;
};
struct CopyPixelConstant {
  std::int32_t dstPos[2];
  std::int32_t srcPos[2];
  std::int32_t blend;
  std::int32_t unused[3];
};
static_assert(sizeof(PutPixelConstant) == 32 && sizeof(CopyPixelConstant) == 32);

// Blend modes: the select list of the drawing effects (0 to 12) and the
// script names, with the four alpha modes of drawing into buffers.
struct BlendModeName {
  const wchar_t* selectName;  // null for the script-only modes
  const char* scriptName;
  std::int32_t mode;
};
inline constexpr BlendModeName kBlendModes[] = {
    {L"通常", "none", 0},        {L"加算", "add", 1},           {L"減算", "sub", 2},
    {L"乗算", "mul", 3},         {L"スクリーン", "screen", 4},  {L"オーバーレイ", "overlay", 5},
    {L"比較(明)", "light", 6},   {L"比較(暗)", "dark", 7},      {L"輝度", "brightness", 8},
    {L"色差", "chroma", 9},      {L"陰影", "shadow", 10},       {L"明暗", "light_dark", 11},
    {L"差分", "diff", 12},       {nullptr, "alpha_add", 20},    {nullptr, "alpha_add2", 21},
    {nullptr, "alpha_max", 22},  {nullptr, "alpha_sub", 23},
};

}  // namespace Resource
